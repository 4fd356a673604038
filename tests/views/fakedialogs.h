#pragma once

#include "views/shell/dialogs.h"

#include <QList>
#include <QUrl>

#include <deque>

// Dialogs that answer at once with what the test said they would, and keep
// what they were asked.
class FakeDialogs final : public Dialogs {
public:
    std::deque<QList<QUrl>> nextFiles;  // empty queue: cancelled
    std::deque<int> nextAnswers;  // empty queue: the cancel button
    QList<Question> questions;
    QList<QPair<QString, QString>> notices;  // title, text
    QList<QUrl> opened;
    int filePickers = 0;

    void pickFiles(QWidget *, std::function<void(QList<QUrl>)> done) override
    {
        ++filePickers;
        QList<QUrl> files;
        if (!nextFiles.empty()) {
            files = nextFiles.front();
            nextFiles.pop_front();
        }
        done(files);
    }
    void ask(QWidget *, const Question &question, std::function<void(int)> done) override
    {
        questions.append(question);
        int answer = question.cancelIndex;
        if (!nextAnswers.empty()) {
            answer = nextAnswers.front();
            nextAnswers.pop_front();
        }
        done(answer);
    }
    void inform(QWidget *, const QString &title, const QString &text) override { notices.append({title, text}); }
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
};
