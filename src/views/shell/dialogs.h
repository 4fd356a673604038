#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

// Everything the windows ask of the desktop that a test cannot do for real:
// file choosers, questions and notices, and opening an address in the
// browser. The program uses QtDialogs; tests give the next answers.
class Dialogs {
public:
    struct Question {
        QString title;
        QString text;
        QStringList buttons;  // in order
        int defaultIndex = 0;  // the button Return stands for
        int cancelIndex = -1;  // the button Escape stands for
        int destructiveIndex = -1;
    };

    virtual ~Dialogs() = default;

    // Lets the user choose files (several, no folders), window-modal on
    // `parent`; `done` gets the local files chosen, empty when cancelled.
    virtual void pickFiles(QWidget *parent, std::function<void(QList<QUrl>)> done) = 0;
    // Asks a question window-modal on `parent`; `done` gets the index of the
    // button chosen (the cancel index when the dialog is closed otherwise).
    virtual void ask(QWidget *parent, const Question &question, std::function<void(int)> done) = 0;
    // A notice with its one "확인" button.
    virtual void inform(QWidget *parent, const QString &title, const QString &text) = 0;
    // Opens `url` in the user's browser; false when that was not possible.
    virtual bool openUrl(const QUrl &url) = 0;
};
