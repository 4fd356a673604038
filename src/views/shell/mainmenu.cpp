/*
 * Builds one QMenu, full or compact, wires its entries to the shell and preference commands, and
 * refreshes texts, enabled states, check marks and icons from the stores each time the menu or its
 * settings submenu is about to show. The constructor builds the parts in order, since the settings
 * part adds screenshot entries to actions the board part made, then connects hide-on-trigger and
 * does a first refresh. Entries that a missing object would make useless are hidden, not left out.
 */
#include "views/shell/mainmenu.h"

#include "views/capture/screenshotupload.h"
#include "views/design/palette.h"
#include "views/design/symbols.h"
#include "views/shell/desktoppreferences.h"
#include "views/shell/desktopshortcuts.h"
#include "views/shell/shellcontroller.h"

#include "board/displaytext.h"
#include "board/nodestore.h"
#include "session/sessionstore.h"
#include "transfers/uploadqueuemodel.h"

#include <QMenu>

namespace {

// A literal '&' in a menu text would become a mnemonic marker.
QString menuText(QString text)
{
    // For example "R&D" becomes "R&&D", which the menu shows as R&D.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

MainMenu::MainMenu(ShellController *shell, SessionStore *session, NodeStore *nodes, UploadQueueModel *uploads,
                   DesktopPreferences *preferences, ScreenshotUpload *screenshots, DesktopShortcuts *shortcuts,
                   Kind kind, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_nodes(nodes),
      m_uploads(uploads),
      m_preferences(preferences),
      m_screenshots(screenshots),
      m_shortcuts(shortcuts),
      m_kind(kind),
      m_trayAvailable(shell->trayAvailable()),
      m_menu(new QMenu)
{
    m_menu->setAccessibleName(QStringLiteral("Corvane"));
    if (kind == Kind::Full) {
        buildBoardItems();
        buildSettingsMenu();
        connectBoardItems(shell);
    }
    buildProgramItems(shell);
    connect(m_menu, &QMenu::aboutToShow, this, &MainMenu::refresh);
    // After the settings menu exists, so its entries get the hide connection too.
    closeWhenTriggered();
    // This first refresh also starts the board load for a full menu, before any showing.
    refresh();
}

void MainMenu::buildBoardItems()
{
    m_header = add(m_menu, "header", QString());
    // A label only: disabled so it cannot be chosen; refresh() sets its text.
    m_header->setEnabled(false);
    m_menu->addSeparator();
    m_dashboard = add(m_menu, "dashboard", tr("로그인…"));
    m_menu->addSeparator();
    m_pickFiles = add(m_menu, "pickFiles", tr("파일 업로드…"));
    m_clipboard = add(m_menu, "clipboard", tr("클립보드에서 업로드"));
    m_screenshot = add(m_menu, "screenshot", tr("스크린샷 업로드…"));
    m_textUpload = add(m_menu, "textUpload", tr("텍스트 업로드…"));
    m_menu->addSeparator();
    m_webPage = add(m_menu, "webPage", tr("웹에서 보기"));
}

void MainMenu::buildSettingsMenu()
{
    m_settingsMenu = new QMenu(tr("설정"), m_menu);
    m_settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    m_settingsMenu->setAccessibleName(tr("설정"));
    // addMenu() returns the QAction that stands for the submenu; it carries the settings icon.
    m_settings = m_menu->addMenu(m_settingsMenu);
    m_settings->setObjectName(QStringLiteral("settings"));
    m_launchAtLogin = add(m_settingsMenu, "launchAtLogin", tr("로그인 시 자동 시작"));
    m_showInTaskbar = add(m_settingsMenu, "showInTaskbar", tr("Dock에 표시"));
    m_betaUpdates = add(m_settingsMenu, "betaUpdates", tr("베타 업데이트 받기"));
    m_copyLinkAfterUpload = add(m_settingsMenu, "copyLinkAfterUpload", tr("업로드 후 링크 복사"));
    // Checkable so a check mark shows; the mark is reset from the preferences whenever the submenu
    // shows, so the store, not the action, decides what is shown.
    for (QAction *toggle : {m_launchAtLogin, m_showInTaskbar, m_betaUpdates, m_copyLinkAfterUpload}) {
        toggle->setCheckable(true);
    }
    // Needs m_screenshot from buildBoardItems(), which is why the constructor builds the board
    // items first.
    addScreenshotItems();
    connect(m_settingsMenu, &QMenu::aboutToShow, this, &MainMenu::refreshSettings);

    DesktopPreferences *preferences = m_preferences;
    connect(m_launchAtLogin, &QAction::triggered, preferences, &DesktopPreferences::toggleLaunchAtLogin);
    connect(m_showInTaskbar, &QAction::triggered, preferences, &DesktopPreferences::toggleShowInTaskbar);
    connect(m_betaUpdates, &QAction::triggered, preferences, &DesktopPreferences::toggleBetaUpdates);
    connect(m_copyLinkAfterUpload, &QAction::triggered, preferences, &DesktopPreferences::toggleCopyLinkAfterUpload);
}

void MainMenu::connectBoardItems(ShellController *shell)
{
    connect(m_dashboard, &QAction::triggered, shell, &ShellController::openDashboard);
    connect(m_pickFiles, &QAction::triggered, shell, &ShellController::pickFiles);
    connect(m_clipboard, &QAction::triggered, shell, &ShellController::uploadFromClipboard);
    connect(m_textUpload, &QAction::triggered, shell, [shell] { shell->openTextUpload(); });
    connect(m_webPage, &QAction::triggered, shell, &ShellController::openWebPage);
}

void MainMenu::buildProgramItems(ShellController *shell)
{
    m_checkUpdates = add(m_menu, "checkUpdates", tr("업데이트 확인"));
    m_menu->addSeparator();
    m_quit = add(m_menu, "quit", tr("Corvane 종료"));
    connect(m_checkUpdates, &QAction::triggered, shell, &ShellController::checkForUpdates);
    connect(m_quit, &QAction::triggered, shell, &ShellController::quit);
}

void MainMenu::closeWhenTriggered()
{
    // An item activated by an assistive tool triggers its action without
    // closing the menu, which would then never show again: close it here.
    for (QMenu *menu : {m_menu, m_settingsMenu}) {
        if (menu) {
            // Both connections hide the top-level menu.
            connect(menu, &QMenu::triggered, m_menu, &QMenu::hide);
        }
    }
}

MainMenu::~MainMenu()
{
    // The menu has no parent, so nothing else deletes it; the settings submenu is its child and
    // goes with it.
    delete m_menu;
}

QAction *MainMenu::add(QMenu *menu, const char *name, const QString &text)
{
    QAction *action = menu->addAction(menuText(text));
    action->setObjectName(QLatin1String(name));
    // Icons are shown in menus wherever the desktop shows them.
    action->setIconVisibleInMenu(true);
    return action;
}

QString MainMenu::headerText() const
{
    const SessionStore *session = m_session;
    const NodeStore *nodes = m_nodes;
    // Signed out: the fixed prompt, whatever the board says.
    if (!session->user()) {
        return tr("로그인이 필요합니다");
    }
    const QString username = DisplayText::line(session->user()->username);
    // Known user but no board id yet: the name alone, without a count.
    if (!nodes->boardId()) {
        return username;
    }
    // Isolated, so that a name written right to left keeps the count after it.
    return DisplayText::isolated(username) + QStringLiteral(" \u00B7 ") + QString::number(nodes->activeCount())
        + QLatin1Char('/') + QString::number(nodes->limits().maxActiveNodes);
}

void MainMenu::refresh()
{
    refreshIcons();
    if (m_kind == Kind::Full) {
        const bool signedIn = m_session->isSignedIn();
        // Uploading blocks only new file and clipboard uploads; text upload and the web page stay
        // usable while signed in.
        const bool uploading = m_uploads->phase() == UploadQueueModel::Phase::Uploading;
        m_header->setText(menuText(headerText()));
        m_dashboard->setText(signedIn ? tr("대시보드 열기") : tr("로그인…"));
        m_pickFiles->setEnabled(signedIn && !uploading);
        m_clipboard->setEnabled(signedIn && !uploading);
        // The screenshot entry follows the clipboard entry's state exactly.
        m_screenshot->setEnabled(m_clipboard->isEnabled());
        m_textUpload->setEnabled(signedIn);
        m_webPage->setEnabled(signedIn);
        refreshSettings();
        // Opening the menu is also what first loads the board.
        m_nodes->loadIfNotLoaded(m_session->user());
    }
}

void MainMenu::refreshSettings()
{
    const DesktopPreferences *preferences = m_preferences;
    m_launchAtLogin->setChecked(preferences->launchAtLogin());
    // Without a tray the windows always keep their entry: shown on and fixed.
    const bool trayAvailable = m_trayAvailable;
    m_showInTaskbar->setChecked(preferences->windowsInTaskbar(trayAvailable));
    // Disabled without a tray, since toggling there would change a setting windowsInTaskbar()
    // ignores.
    m_showInTaskbar->setEnabled(trayAvailable);
    m_betaUpdates->setChecked(preferences->betaUpdates());
    m_copyLinkAfterUpload->setChecked(preferences->copyLinkAfterUpload());
    refreshShortcuts();
}

void MainMenu::addScreenshotItems()
{
    // With no screenshot upload the entry stays in place but hidden, and has no connection.
    m_screenshot->setVisible(m_screenshots != nullptr);
    if (m_screenshots) {
        connect(m_screenshot, &QAction::triggered, m_screenshots, &ScreenshotUpload::start);
    }
    // The separator before the shortcut entries is hidden along with them.
    m_settingsMenu->addSeparator()->setVisible(m_shortcuts != nullptr);
    m_globalShortcuts = add(m_settingsMenu, "globalShortcuts", tr("전역 단축키 사용"));
    m_globalShortcuts->setCheckable(true);
    // Wired even when there are no shortcuts, in which case the entry stays hidden.
    connect(m_globalShortcuts, &QAction::triggered, m_preferences, &DesktopPreferences::toggleGlobalShortcuts);
    // What each shortcut is: lines to read, not to choose.
    m_clipboardChord = add(m_settingsMenu, "clipboardChord", QString());
    m_screenshotChord = add(m_settingsMenu, "screenshotChord", QString());
    // Their texts stay empty until refreshShortcuts() fills them.
    m_clipboardChord->setEnabled(false);
    m_screenshotChord->setEnabled(false);
    for (QAction *action : {m_globalShortcuts, m_clipboardChord, m_screenshotChord}) {
        action->setVisible(m_shortcuts != nullptr);
    }
}

void MainMenu::refreshShortcuts()
{
    const DesktopShortcuts *shortcuts = m_shortcuts;
    if (!shortcuts) {
        // Without shortcuts the three entries are hidden and nothing here applies.
        return;
    }
    m_globalShortcuts->setChecked(m_preferences->globalShortcuts());
    // The switch can only be flipped while canBind() says some binding way is left.
    m_globalShortcuts->setEnabled(shortcuts->canBind());
    // Without any way to bind them, one line says so. The other is hidden
    // and empty: assistive tools list a menu's hidden entries too, and would
    // read the same sentence twice.
    const bool unsupported = shortcuts->mode() == DesktopShortcuts::Mode::Unsupported;
    // In Unsupported mode this line carries the single sentence, which has no shortcut name in it.
    m_clipboardChord->setText(menuText(shortcuts->menuText(DesktopShortcuts::Action::Clipboard)));
    m_screenshotChord->setText(unsupported ? QString()
                                           : menuText(shortcuts->menuText(DesktopShortcuts::Action::Screenshot)));
    m_screenshotChord->setVisible(!unsupported);
}

void MainMenu::setDrawnByPanel(bool drawn)
{
    m_drawnByPanel = drawn;
    // Applied at once, not only on the next showing.
    refreshIcons();
}

void MainMenu::refreshIcons()
{
    // The tint comes from the menu's own palette, so drawn icons follow its text colour; panel
    // icons ignore it.
    const QColor tint = Palette::color(PaletteRole::PrimaryText, m_menu->palette());
    const bool panel = m_drawnByPanel;
    const auto icon
        = [tint, panel](Symbol symbol) { return panel ? Symbols::forPanel(symbol) : Symbols::icon(symbol, tint); };
    // A compact menu has only the update and quit entries, so only those two get icons.
    if (m_kind == Kind::Full) {
        m_dashboard->setIcon(icon(Symbol::Dashboard));
        m_pickFiles->setIcon(icon(Symbol::UploadFile));
        m_clipboard->setIcon(icon(Symbol::Clipboard));
        m_screenshot->setIcon(icon(Symbol::Photo));
        m_textUpload->setIcon(icon(Symbol::TextEdit));
        m_webPage->setIcon(icon(Symbol::Web));
        m_settings->setIcon(icon(Symbol::Settings));
    }
    m_checkUpdates->setIcon(icon(Symbol::Update));
    m_quit->setIcon(icon(Symbol::Quit));
}
