#pragma once

#include "board/nodeformatting.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The title and memo (file cards) or title and text (text cards) of one
// card, as the user edits them. The title never holds more than 20 UTF-16
// units, cut on a character boundary; "저장" hands over both values trimmed.
// Shown as a sheet over the dashboard, or filling the viewer window.
class NodeEditForm : public QWidget {
    Q_OBJECT
public:
    // A file card's title and memo, or a text card's title and body.
    enum class Content { File, Text };
    // Inside a sheet of its own, or filling the window it is shown in (the viewer).
    enum class Placement { Sheet, FillsWindow };

    NodeEditForm(Content content, Placement placement, const QString &title, const QString &text,
                 QWidget *parent = nullptr);

    // The title's field, which the viewer focuses when it shows the form.
    QLineEdit *titleField() const { return m_title; }

Q_SIGNALS:
    void saved(const QString &title, const QString &text);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    static constexpr int kTitleLimit = int(NodeFormatting::kTitleLimit);

    // The form's parts, top to bottom.
    void addHeading(QVBoxLayout *column);
    void addTitle(QVBoxLayout *column);
    void addEditor(QVBoxLayout *column, bool fillsWindow);
    QHBoxLayout *buildButtons();
    void connectParts();
    void nameParts();

    bool canSave() const;
    // "n/20" in UTF-16 units.
    QString counterText() const;
    void cutTitle();
    void refresh();

    bool m_fileMode;
    QLineEdit *m_title;
    QPlainTextEdit *m_text;
    QLabel *m_counter;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
