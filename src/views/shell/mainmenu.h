#pragma once

#include <QObject>

class DesktopPreferences;
class DesktopShortcuts;
class NodeStore;
class QAction;
class QMenu;
class ScreenshotUpload;
class SessionStore;
class ShellController;
class UploadQueueModel;

// The program's menu, built once and brought up to date just before it
// shows (some panels break when a tray menu is replaced). The tray carries
// the full menu; the windows' gear carries the full menu when there is no
// tray, otherwise only the update check and quit. Each entry is named after
// what it does ("pickFiles", "settings", "quit", …).
class MainMenu : public QObject {
    Q_OBJECT
public:
    enum class Kind { Full, Compact };

    // The entries run `shell`'s commands and show the stores' state. Without
    // `screenshots` or `shortcuts` their entries are hidden.
    MainMenu(ShellController *shell, SessionStore *session, NodeStore *nodes, UploadQueueModel *uploads,
             DesktopPreferences *preferences, ScreenshotUpload *screenshots, DesktopShortcuts *shortcuts, Kind kind,
             QObject *parent = nullptr);
    ~MainMenu() override;

    QMenu *menu() const { return m_menu; }
    // The panel draws this menu (the tray's, handed over D-Bus): icons as
    // Symbols::forPanel() gives them.
    void setDrawnByPanel(bool drawn);

private:
    // The parts of the full menu, top to bottom, and the two entries every
    // menu has.
    void buildBoardItems();
    void buildSettingsMenu();
    void connectBoardItems(ShellController *shell);
    void buildProgramItems(ShellController *shell);
    // An entry chosen closes the menu, however it was chosen.
    void closeWhenTriggered();
    // An entry named `name` (tests find it by that name) showing `text`.
    QAction *add(QMenu *menu, const char *name, const QString &text);
    // Texts, enabled states and check marks from the stores as they are now;
    // starts the first board load when the board is still unknown.
    void refresh();
    // The header line: "로그인이 필요합니다", the username, or
    // "username · active/limit" once the board is known.
    QString headerText() const;
    void refreshIcons();
    void refreshSettings();
    void addScreenshotItems();
    void refreshShortcuts();

    SessionStore *m_session;
    NodeStore *m_nodes;
    UploadQueueModel *m_uploads;
    DesktopPreferences *m_preferences;
    ScreenshotUpload *m_screenshots;
    DesktopShortcuts *m_shortcuts;
    Kind m_kind;
    bool m_trayAvailable;
    bool m_drawnByPanel = false;
    QMenu *m_menu;
    QMenu *m_settingsMenu = nullptr;
    QAction *m_header = nullptr;
    QAction *m_dashboard = nullptr;
    QAction *m_pickFiles = nullptr;
    QAction *m_clipboard = nullptr;
    QAction *m_screenshot = nullptr;
    QAction *m_textUpload = nullptr;
    QAction *m_webPage = nullptr;
    QAction *m_settings = nullptr;
    QAction *m_launchAtLogin = nullptr;
    QAction *m_showInTaskbar = nullptr;
    QAction *m_betaUpdates = nullptr;
    QAction *m_copyLinkAfterUpload = nullptr;
    QAction *m_globalShortcuts = nullptr;
    QAction *m_clipboardChord = nullptr;
    QAction *m_screenshotChord = nullptr;
    QAction *m_checkUpdates = nullptr;
    QAction *m_quit = nullptr;
};
