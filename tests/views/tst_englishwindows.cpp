// Every window, sheet and menu on a desktop whose language is not Korean:
// built by the program's own assembly with the English catalogue installed,
// then read widget by widget. The board holds only ASCII data, so any Hangul
// found is a text of the program's that is not translated.
#include "shellfixture.h"

#include "common/language.h"
#include "views/cards/cardactions.h"
#include "views/cards/nodeeditform.h"
#include "views/cards/pinconfirmsheet.h"
#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/loginview.h"
#include "views/dashboard/nodelistmodel.h"
#include "views/dashboard/nodelistview.h"
#include "views/design/pinfield.h"
#include "views/shell/mainmenu.h"
#include "views/upload/textuploadwindow.h"
#include "views/upload/uploadsheet.h"
#include "views/viewer/qrcodewindow.h"
#include "views/viewer/viewerwindow.h"
#include "widgetlookup.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

bool hasHangul(const QString &text)
{
    static const QRegularExpression hangul(QStringLiteral("\\p{Hangul}"));
    return text.contains(hangul);
}

// What a user (or a screen reader) can read in `root` and the menus of its actions.
QStringList readable(QWidget *root)
{
    QStringList out;
    const auto add = [&out](const QObject *where, const QString &text) {
        if (!text.isEmpty())
            out << QString::fromLatin1(where->metaObject()->className()) + QStringLiteral(": ") + text;
    };
    const auto addActions = [&](const QWidget *w, auto &self) -> void {
        for (QAction *action : w->actions()) {
            add(action, action->text());
            add(action, action->toolTip());
            if (action->menu())
                self(action->menu(), self);
        }
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        add(w, w->windowTitle());
        add(w, w->toolTip());
        add(w, w->accessibleName());
        add(w, w->accessibleDescription());
        if (auto *label = qobject_cast<QLabel *>(w))
            add(w, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(w, button->text());
        if (auto *line = qobject_cast<QLineEdit *>(w))
            add(w, line->placeholderText());
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            add(w, plain->placeholderText());
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            // The rows' own texts, which the delegate paints.
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(); ++row)
                for (int role = 0; role < Qt::UserRole + 64; ++role) {
                    const QVariant value = model->data(model->index(row, 0), role);
                    if (value.typeId() == QMetaType::QString)
                        add(w, value.toString());
                }
        }
        addActions(w, addActions);
    }
    return out;
}

void expectEnglish(QWidget *root, const char *where)
{
    QApplication::processEvents();
    QStringList korean;
    for (const QString &text : readable(root))
        if (hasHangul(text))
            korean << text;
    QVERIFY2(korean.isEmpty(),
             qPrintable(QString::fromLatin1(where) + QStringLiteral(":\n  ") + korean.join(QStringLiteral("\n  "))));
}

QJsonObject card(const QString &id, const QString &type, const QString &title, qint64 ageSecs, qint64 lifeSecs)
{
    QJsonObject row = BoardFixtures::cardRow(id, type, ageSecs, lifeSecs);
    row[QStringLiteral("title")] = title;
    if (type == QLatin1String("text")) {
        row[QStringLiteral("content")] = QJsonObject {{"text", QStringLiteral("Meeting notes\n- ship it")}};
    } else {
        row[QStringLiteral("file_type")] = QStringLiteral("application/pdf");
        row[QStringLiteral("file_size")] = 1234567;
        row[QStringLiteral("content")] = QJsonObject {{"fileName", title}, {"fileType", "application/pdf"}};
    }
    return row;
}

QJsonObject withLink(QJsonObject row)
{
    row[QStringLiteral("file_url")] = QStringLiteral("https://corvane.example/files/report.pdf");
    return row;
}

QJsonArray board()
{
    QJsonObject expired
        = card(QStringLiteral("x1"), QStringLiteral("file"), QStringLiteral("contract.pdf"), 4 * 86400, -3600);
    expired[QStringLiteral("is_active")] = false;
    expired[QStringLiteral("archived_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addSecs(-3600));
    expired[QStringLiteral("permanent_delete_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addDays(3));
    return QJsonArray {
        card(QStringLiteral("t1"), QStringLiteral("text"), QStringLiteral("Notes"), 120, 3 * 3600),
        withLink(
            card(QStringLiteral("f1"), QStringLiteral("file"), QStringLiteral("report.pdf"), 2 * 86400, 6 * 86400)),
        card(QStringLiteral("u1"), QStringLiteral("text"), QString(), 8 * 86400, 30 * 60),
        expired,
    };
}

}  // namespace

class TestEnglishWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(Language::install(*QCoreApplication::instance(), QLocale(QLocale::English, QLocale::UnitedStates)),
                 QStringLiteral("en"));
    }

    void signedOut()
    {
        ShellFixture f(false);
        f.restoreSignedOut();
        f.shell->openDashboard();
        expectEnglish(f.shell->dashboard(), "sign-in");
        f.signInWithWrongPin();
        expectEnglish(f.shell->dashboard(), "sign-in, wrong PIN");
        const QStringList texts = readable(f.shell->dashboard());
        QVERIFY2(texts.filter(QStringLiteral("Wrong PIN")).size() > 0, qPrintable(texts.join(QLatin1Char('\n'))));
        std::unique_ptr<MainMenu> gear(f.shell->makeMenu(MainMenu::Kind::Full));
        expectEnglish(gear->menu(), "menu, signed out");
    }

    void signedIn()
    {
        ShellFixture f;
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, board()));
        f.signIn();
        f.shell->openDashboard();
        QTRY_VERIFY(!f.nodes.isLoading());
        expectEnglish(f.shell->dashboard(), "dashboard");
        NodeListView *list = child<DashboardView>(f.shell->dashboard(), "dashboardView")->listView();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            std::unique_ptr<QMenu> menu(list->menuFor(row));
            expectEnglish(menu.get(), "row menu");
        }
        MainMenu tray(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Full);
        Q_EMIT tray.menu()->aboutToShow();
        expectEnglish(tray.menu(), "tray menu, signed in");

        for (const QString &id : {QStringLiteral("t1"), QStringLiteral("f1"), QStringLiteral("u1"),
                                  QStringLiteral("x1"), QStringLiteral("gone")}) {
            f.shell->openViewer(id);
            expectEnglish(f.shell->viewer(), qPrintable(QStringLiteral("viewer ") + id));
        }
        f.shell->openViewer(QStringLiteral("f1"));
        child<QPushButton>(f.shell->viewer(), "qrButton")->click();
        auto *qr = f.shell->viewer()->findChild<QrCodeWindow *>();
        QVERIFY(qr);
        expectEnglish(qr, "QR code");

        PinConfirmSheet pin(f.session.auth(), f.shell->dashboard());
        pin.open();
        expectEnglish(&pin, "PIN sheet");
        NodeEditForm fileEdit(NodeEditForm::Content::File, NodeEditForm::Placement::Sheet, QStringLiteral("report.pdf"),
                              QString());
        expectEnglish(&fileEdit, "edit file");
        NodeEditForm textEdit(NodeEditForm::Content::Text, NodeEditForm::Placement::FillsWindow,
                              QStringLiteral("Notes"), QStringLiteral("text"));
        expectEnglish(&textEdit, "edit text");

        f.shell->openTextUpload(QStringLiteral("from the clipboard"));
        expectEnglish(f.shell->textUpload(), "text upload");
    }

    void uploadSheet()
    {
        ShellFixture f;
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QJsonArray {}));
        f.signIn();
        f.shell->openDashboard();
        f.up.storageStatuses = {403};
        f.shell->openFiles({f.up.file(QStringLiteral("a.txt"), "a").url});
        UploadSheet *sheet = child<UploadSheet>(f.shell->dashboard(), "uploadSheet");
        QTRY_VERIFY(f.uploads.canUpload());
        expectEnglish(sheet, "upload form");
        child<QPushButton>(sheet, "uploadButton")->click();
        QTRY_COMPARE(f.uploads.phase(), UploadQueueModel::Phase::Failed);
        expectEnglish(sheet, "upload failed");
        child<QPushButton>(sheet, "retryButton")->click();
        QTRY_COMPARE(f.uploads.phase(), UploadQueueModel::Phase::Done);
        expectEnglish(sheet, "upload done");
    }
};

QTEST_MAIN(TestEnglishWindows)
#include "tst_englishwindows.moc"
