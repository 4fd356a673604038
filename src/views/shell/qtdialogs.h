#pragma once

#include "views/shell/dialogs.h"

#include <QCoreApplication>

// The real dialogs: Qt's file dialog and message boxes, window-modal on the
// window they are asked from, and the desktop's URL handler.
class QtDialogs final : public Dialogs {
public:
    void pickFiles(QWidget *parent, std::function<void(QList<QUrl>)> done) override;
    void ask(QWidget *parent, const Question &question, std::function<void(int)> done) override;
    void inform(QWidget *parent, const QString &title, const QString &text) override;
    bool openUrl(const QUrl &url) override;

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(QtDialogs)
};
