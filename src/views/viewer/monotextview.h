#pragma once

#include <QPlainTextEdit>

// The viewer's read-only text: monospaced, selectable with the mouse and the
// keyboard, with a margin and no frame. Text notes and text files alike.
class MonoTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MonoTextView(QWidget *parent = nullptr);
};
