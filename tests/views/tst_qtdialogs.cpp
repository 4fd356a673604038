#include "views/shell/qtdialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>
#include <QtTest>

// The real message boxes show their title and text as written: a notice or a
// question may carry the server's words, which are never markup.
class TestQtDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messagesAreShownAsWritten()
    {
        const QString title = QStringLiteral("<b>x</b>");
        const QString text = QStringLiteral("<img src=\"/dev/zero\">zero");
        QWidget parent;
        parent.show();
        QtDialogs dialogs;
        dialogs.inform(&parent, title, text);
        Dialogs::Question question {title, text, {QStringLiteral("확인")}};
        dialogs.ask(&parent, question, [](int) {});
        const auto boxes = parent.findChildren<QMessageBox *>();
        QCOMPARE(boxes.size(), 2);
        for (QMessageBox *box : boxes) {
            int shown = 0;
            const auto labels = box->findChildren<QLabel *>();
            for (const QLabel *label : labels) {
                if (label->text() == title || label->text() == text) {
                    ++shown;
                    QCOMPARE(label->textFormat(), Qt::PlainText);
                }
            }
            QCOMPARE(shown, 2);
            box->close();
        }
    }
};

QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
