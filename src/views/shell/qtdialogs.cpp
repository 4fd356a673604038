/*
 * Implements the dialogs with Qt widgets. Each dialog is created on the heap, deletes itself when
 * it closes, and opens window-modal without blocking. The caller's answer arrives later through
 * its `done` callback, which the dialog's `finished` signal fires. Message boxes force their
 * labels to plain text, and `openUrl` passes a valid address to the desktop's handler.
 */
#include "views/shell/qtdialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Questions and notices may carry the server's words: the title and the
// informative text are shown as written, never as markup.
void showPlain(QMessageBox *box)
{
    box->setTextFormat(Qt::PlainText);
    // This finds only the labels that exist at the moment of the call, so it must run after the
    // texts are set.
    const auto labels = box->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        label->setTextFormat(Qt::PlainText);
    }
}

}  // namespace

void QtDialogs::pickFiles(QWidget *parent, std::function<void(QList<QUrl>)> done)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog is the connection's context, so the handler goes away with it. Any result other
    // than Accepted, such as cancel or closing the window, reaches `done` as an empty list.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        done(result == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>());
    });
    dialog->open();
}

void QtDialogs::ask(QWidget *parent, const Question &question, std::function<void(int)> done)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(question.title);
    box->setText(question.title);
    box->setInformativeText(question.text);
    // This is called after `setText` and `setInformativeText` so that the label holding the
    // informative text is among the children that `showPlain` reaches.
    showPlain(box);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < question.buttons.size(); ++i) {
        // If `cancelIndex` and `destructiveIndex` name the same button, the cancel role wins. For
        // example, with buttons {open, later} and `cancelIndex` 1, button 0 gets AcceptRole and
        // button 1 gets RejectRole.
        const QMessageBox::ButtonRole role = i == question.cancelIndex ? QMessageBox::RejectRole
            : i == question.destructiveIndex                           ? QMessageBox::DestructiveRole
                                                                       : QMessageBox::AcceptRole;
        QPushButton *button = box->addButton(question.buttons.at(i), role);
        button->setAccessibleName(question.buttons.at(i));
        buttons.append(button);
        if (i == question.defaultIndex) {
            box->setDefaultButton(button);
        }
        if (i == question.cancelIndex) {
            box->setEscapeButton(button);
        }
    }
    const int cancelIndex = question.cancelIndex;
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, cancelIndex, done = std::move(done)](int) {
        // The pointers are looked up in the list built in the question's order, so the index
        // matches `question.buttons`. When no listed button was clicked, `indexOf` gives -1 and
        // the answer falls back to `cancelIndex`.
        const int index = int(buttons.indexOf(box->clickedButton()));
        done(index >= 0 ? index : cancelIndex);
    });
    box->open();
}

void QtDialogs::inform(QWidget *parent, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With no parent there is no window to be modal on, so the box blocks the whole application
    // instead.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(text);
    showPlain(box);
    QPushButton *ok = box->addButton(tr("확인"), QMessageBox::AcceptRole);
    ok->setAccessibleName(tr("확인"));
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->open();
}

bool QtDialogs::openUrl(const QUrl &url)
{
    // An invalid URL returns false without reaching `QDesktopServices`.
    return url.isValid() && QDesktopServices::openUrl(url);
}
