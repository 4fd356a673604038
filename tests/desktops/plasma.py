#!/usr/bin/env python3
"""Drives the real program in a real Plasma session as the desktop and a user
would: the panel's tray reads its item and menu over D-Bus, the desktop's
shortcut service presses the global shortcuts, and the sign-in form and KDE's
screenshot dialog are worked over AT-SPI. Prints one line per step.
Usage: plasma.py USERNAME PIN | plasma.py --after-restart PID USERNAME"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

import desktop
from desktop import (application, bus, call, click, find, header_texts, menu_entries, name_owned, press, program,
                     prop, sign_in, step, tray_item, upload_queued, wait_for)

desktop.desktop = "plasma"
desktop.shown_apps = ("Corvane", "xdg-desktop-portal-kde")


def active_window_lightness():
    """Mean lightness (0-255) of the active window, as KWin captures it."""
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    index = fds.append(write_end)
    os.close(write_end)
    options = {"include-decoration": GLib.Variant("b", False), "native-resolution": GLib.Variant("b", True)}
    result, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureActiveWindow",
        GLib.Variant("(a{sv}h)", (options, index)), GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000,
        fds, None)
    fds = None  # our copy of the write end: the read ends only once it is closed
    meta = result.unpack()[0]
    data = bytearray()
    while chunk := os.read(read_end, 1 << 20):
        data += chunk
    os.close(read_end)
    width, height, stride = meta["width"], meta["height"], meta["stride"]
    total = count = 0
    for y in range(0, height, 4):
        row = data[y * stride:y * stride + width * 4]
        for x in range(0, width * 4, 16):
            total += row[x] + row[x + 1] + row[x + 2]
            count += 3
    return total / max(count, 1)


def colour_scheme(name):
    subprocess.run(["plasma-apply-colorscheme", name], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=30)


def shortcut(id_):
    call("org.kde.kglobalaccel", "/component/corvane_shortcuts", "org.kde.kglobalaccel.Component", "invokeShortcut",
         (id_,), "(s)")


META_SHIFT_P = 0x10000000 | 0x02000000 | 0x50


def set_screenshot_keys():
    action = ["corvane_shortcuts", "upload-screenshot", "corvane_shortcuts", "스크린샷 업로드"]
    call("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel", "setForeignShortcut",
         (action, [META_SHIFT_P]), "(asai)")


def session_in_wallet():
    """Whether KDE's wallet holds the program's session."""
    handle = call("org.kde.kwalletd5", "/modules/kwalletd5", "org.kde.KWallet", "open", ("kdewallet", 0, "plasma-test"),
                  "(sxs)")[0]
    entries = call("org.kde.kwalletd5", "/modules/kwalletd5", "org.kde.KWallet", "entryList",
                   (handle, "io.corvane.session", "plasma-test"), "(iss)")[0]
    return any(entry.endswith("-auth-token") for entry in entries)


def after_restart(pid, username):
    """The program started again (as process `pid`): the desktop kept the
    user's keys under the session's steady name, and the menu shows them; the
    user is signed in from the session kept in the wallet."""
    def new_item():
        item = tray_item()
        if item and call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", (item[0],), "(s)")[0] == pid:
            return item
        return None
    service, path = wait_for("the new program's tray item", new_item)
    menu = prop(service, path, "org.kde.StatusNotifierItem", "Menu")
    line = wait_for("the user's keys after a restart", lambda: next(
        (t for _, t, _ in menu_entries(service, menu) if t.startswith("단축키: Meta+Shift+P")), None))
    step(f"after a restart the menu shows {line!r}")
    # The session read back from the wallet; signing out takes it away.
    header = wait_for("the session restored from the wallet",
                      lambda: next((t for t in header_texts(service, menu) if t.startswith(username + " · ")), None))
    step(f"the session restored from KDE's wallet, menu header {header!r}")
    click(service, menu, "대시보드 열기")
    press(wait_for("the sign-out link", lambda: find(program(), "로그아웃", [pyatspi.ROLE_PUSH_BUTTON])))
    wait_for("the sign-in form", lambda: find(program(), "아이디", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]))
    wait_for("the wallet to let the session go", lambda: not session_in_wallet())
    step("signed out, the session gone from the wallet")
    click(service, menu, "Corvane 종료")


def main():
    if sys.argv[1] == "--after-restart":
        after_restart(int(sys.argv[2]), sys.argv[3])
        return
    username, pin = sys.argv[1], sys.argv[2]
    service, path = wait_for("the tray item", tray_item)
    step("tray item registered")
    menu = prop(service, path, "org.kde.StatusNotifierItem", "Menu")
    title = prop(service, path, "org.kde.StatusNotifierItem", "Title")
    icon = prop(service, path, "org.kde.StatusNotifierItem", "IconName")
    if title != "Corvane" or icon != "corvane-tray-symbolic":
        sys.exit(f"plasma: the item is titled {title!r} with the icon {icon!r}")
    step(f"item titled {title!r}, icon name {icon!r}")

    # Nothing but the program at start: no wallet wizard, no settings window.
    for unwanted in ("org.kde.kwalletd5", "org.kde.systemsettings"):
        if name_owned(unwanted):
            sys.exit(f"plasma: {unwanted} was started at launch")
    step("no wallet and no settings window at start")

    # Both shortcuts bound by the desktop, with their keys in the settings menu.
    def chords():
        lines = [text for _, text, _ in menu_entries(service, menu) if text.startswith("단축키:")]
        return lines if len(lines) == 2 and all("Ctrl+Alt+Shift+" in line for line in lines) else None
    for line in wait_for("the shortcuts' keys", chords):
        step(f"menu shows {line!r}")

    # Signing in stores the session in the keyring, which on KDE is KWallet:
    # the wallet opened as a KDE login with PAM opens it, since its first-use
    # wizard cannot be answered here.
    subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform",
                                                     "kwallet-login.py")], check=True, stdout=subprocess.DEVNULL,
                   timeout=60)

    # Signed in through the tray's "로그인…" and the form.
    click(service, menu, "로그인…")
    wait_for("the username field", lambda: find(program(), "아이디", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]))

    # The desktop's colour scheme switched both ways while the program runs:
    # KDE's portal tells it, and the window (the active one) follows.
    wait_for("a light window", lambda: active_window_lightness() > 160)
    colour_scheme("BreezeDark")
    wait_for("the window to turn dark", lambda: active_window_lightness() < 90)
    colour_scheme("BreezeLight")
    wait_for("the window to turn light again", lambda: active_window_lightness() > 160)
    step("the window followed the colour scheme to dark and back")
    sign_in(username, pin)
    header = wait_for("the signed-in header",
                      lambda: next((t for t in header_texts(service, menu) if t.startswith(username)), None))
    step(f"signed in, menu header {header!r}")

    # The screenshot shortcut: KDE's dialog, accepted, and a card made.
    shortcut("upload-screenshot")
    portal = lambda: application("xdg-desktop-portal-kde")
    # KDE's dialog: "Take" takes the picture into the dialog, "Save" hands it over.
    take = wait_for("KDE's screenshot dialog", lambda: find(portal(), "Take", [pyatspi.ROLE_PUSH_BUTTON]), 20)
    step("KDE's screenshot dialog open")
    press(take)
    time.sleep(2)
    press(wait_for("the dialog's Save", lambda: find(portal(), "Save", [pyatspi.ROLE_PUSH_BUTTON])))
    step("screenshot taken and saved in KDE's dialog")
    # Queued as a drop would be: the upload sheet, then the card.
    upload_queued()
    card = wait_for("the screenshot's card",
                    lambda: next((t for t in header_texts(service, menu) if t.startswith(username + " · 1/")), None))
    step(f"screenshot uploaded, menu header {card!r}")

    # The clipboard shortcut runs its entry: text the desktop's clipboard
    # holds opens the text upload window with it.
    text = "plasma test " + str(os.getpid())
    call("org.kde.klipper", "/klipper", "org.kde.klipper.klipper", "setClipboardContents", (text,), "(s)")
    shortcut("upload-clipboard")

    def text_window():
        field = find(program(), "내용", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY])
        try:
            return field is not None and field.queryText().getText(0, -1) == text
        except Exception:
            return False
    wait_for("the text upload window with the clipboard's text", text_window)
    press(wait_for("its cancel button", lambda: find(program(), "취소", [pyatspi.ROLE_PUSH_BUTTON])))
    step("clipboard shortcut opened the text upload window with the clipboard's text")

    # The user gives the screenshot other keys in the desktop's settings.
    set_screenshot_keys()
    line = wait_for("the menu to show the new keys", lambda: next(
        (t for _, t, _ in menu_entries(service, menu) if t.startswith("단축키: Meta+Shift+P")), None), 10)
    step(f"the user changed the screenshot's keys; the menu shows {line!r}")

    # The desktop's portal ends and starts again: the shortcuts are bound
    # again (the menu says so while it is away), and pressing one works.
    portal_pid = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "GetConnectionUnixProcessID", ("org.freedesktop.portal.Desktop",), "(s)")[0]
    os.kill(portal_pid, 15)
    wait_for("the menu to say the shortcuts wait for the desktop", lambda: any(
        "데스크톱에 등록하는 중" in t for _, t, _ in menu_entries(service, menu)))
    subprocess.Popen(["/usr/libexec/xdg-desktop-portal"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, start_new_session=True)
    wait_for("the shortcuts bound again", lambda: sum(
        t.startswith("단축키: Ctrl+Alt+Shift+") for _, t, _ in menu_entries(service, menu)) == 2)
    components = call("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel", "allComponents")[0]
    again = [c for c in components if c.startswith("/component/corvane_shortcuts_")]
    if not again:
        sys.exit(f"plasma: no second shortcut entry among {components}")
    text = "after the portal's restart " + str(os.getpid())
    call("org.kde.klipper", "/klipper", "org.kde.klipper.klipper", "setClipboardContents", (text,), "(s)")
    call("org.kde.kglobalaccel", again[0], "org.kde.kglobalaccel.Component", "invokeShortcut",
         ("upload-clipboard",), "(s)")

    def text_window_again():
        field = find(program(), "내용", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY])
        try:
            return field is not None and field.queryText().getText(0, -1) == text
        except Exception:
            return False
    wait_for("the text window from the shortcut after the portal's restart", text_window_again)
    press(wait_for("its cancel button", lambda: find(program(), "취소", [pyatspi.ROLE_PUSH_BUTTON])))
    step("the portal restarted: shortcuts bound again and firing")

    # Quit signed in: the session stays in the wallet for the next start.
    if not session_in_wallet():
        sys.exit("plasma: the wallet holds no session after the sign-in")
    click(service, menu, "Corvane 종료")
    step("quit signed in, the session kept in KDE's wallet")


if __name__ == "__main__":
    main()
