#!/usr/bin/env python3
"""Drives the real program in a real Plasma session as the desktop and a user
would: the panel's tray reads its item and menu over D-Bus, the desktop's
shortcut service presses the global shortcuts, and the sign-in form and KDE's
screenshot dialog are worked over AT-SPI. Prints one line per step.
Usage: plasma.py USERNAME PIN | plasma.py --after-restart PID"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

DEADLINE = 45.0
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
last_menu = []
started = time.monotonic()


def step(text):
    print(f"plasma: {text} ({time.monotonic() - started:.1f} s)", flush=True)


def wait_for(what, find, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        try:
            found = find()
        except GLib.Error:
            found = None
        if found:
            return found
        time.sleep(0.2)
    show_program()
    print("plasma: the tray menu read last:", [text for _, text, _ in last_menu][:4])
    sys.exit(f"plasma: timed out waiting for {what}")


def show_program():
    """What the program shows, for the log of a failed run."""
    def walk(accessible, depth):
        if accessible is None or depth > 12:
            return
        try:
            if accessible.getState().contains(pyatspi.STATE_SHOWING):
                print("  " * depth + f"{accessible.getRoleName()} {accessible.name!r}")
            for child in accessible:
                walk(child, depth + 1)
        except Exception:
            return
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name in ("Corvane", "xdg-desktop-portal-kde"):
            walk(app, 0)


def call(dest, path, iface, method, args=None, sig=None):
    params = GLib.Variant(sig, args) if sig else None
    return bus.call_sync(dest, path, iface, method, params, None, 0, 10000, None).unpack()


def prop(dest, path, iface, name):
    return call(dest, path, "org.freedesktop.DBus.Properties", "Get", (iface, name), "(ss)")[0]


def name_owned(name):
    return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                (name,), "(s)")[0]


# The tray item and its menu, as the panel reads them.
def tray_item():
    items = prop("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                 "RegisteredStatusNotifierItems")
    return items[0].split("/", 1) if items else None


def menu_entries(service, menu):
    call(service, menu, "com.canonical.dbusmenu", "AboutToShow", (0,), "(i)")
    layout = call(service, menu, "com.canonical.dbusmenu", "GetLayout", (0, -1, []), "(iias)")[1]
    entries = []

    def walk(node):
        ident, props, children = node
        if ident:
            entries.append((ident, props.get("label", "").replace("&", ""), props.get("enabled", True)))
        for child in children:
            walk(child)
    walk(layout)
    global last_menu
    last_menu = entries
    return entries


def header_texts(service, menu):
    # Names reach the menu wrapped in directional isolates.
    return [text.replace("\u2068", "").replace("\u2069", "") for _, text, _ in menu_entries(service, menu)]


def click(service, menu, label):
    for ident, text, _ in menu_entries(service, menu):
        if text == label:
            call(service, menu, "com.canonical.dbusmenu", "Event", (ident, "clicked", GLib.Variant("s", ""), 0),
                 "(isvu)")
            return
    sys.exit(f"plasma: no menu entry {label!r}")


# The program and the portal's dialog over AT-SPI.
def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def find(root, name, roles=None):
    if root is None:
        return None
    try:
        return pyatspi.findDescendant(
            root, lambda a: a is not None and a.name == name and (roles is None or a.getRole() in roles)
            and a.getState().contains(pyatspi.STATE_SHOWING))
    except Exception:
        return None


def press(accessible):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def set_text(field, text):
    field.queryEditableText().setTextContents(text)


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


def after_restart(pid):
    """The program started again (as process `pid`): the desktop kept the
    user's keys under the session's steady name, and the menu shows them."""
    def new_item():
        item = tray_item()
        if item and call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", (item[0],), "(s)")[0] == pid:
            return item
        return None
    service, path = wait_for("the new program's tray item", new_item)
    menu = prop(service, "/" + path, "org.kde.StatusNotifierItem", "Menu")
    line = wait_for("the user's keys after a restart", lambda: next(
        (t for _, t, _ in menu_entries(service, menu) if t.startswith("단축키: Meta+Shift+P")), None))
    step(f"after a restart the menu shows {line!r}")
    click(service, menu, "Corvane 종료")


def main():
    if sys.argv[1] == "--after-restart":
        after_restart(int(sys.argv[2]))
        return
    username, pin = sys.argv[1], sys.argv[2]
    service, path = wait_for("the tray item", tray_item)
    path = "/" + path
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

    # Signing in stores the session in the keyring, which on KDE is KWallet;
    # its set-up wizard cannot be answered here, so the Secret Service of the
    # session is used from now on (KWallet reads this when it starts).
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "kwalletrc"), "w") as config:
        config.write("[Wallet]\nEnabled=false\n")

    # Signed in through the tray's "로그인…" and the form.
    click(service, menu, "로그인…")
    program = lambda: application("Corvane")
    field = wait_for("the username field", lambda: find(program(), "아이디", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]))

    # The desktop's colour scheme switched both ways while the program runs:
    # KDE's portal tells it, and the window (the active one) follows.
    wait_for("a light window", lambda: active_window_lightness() > 160)
    colour_scheme("BreezeDark")
    wait_for("the window to turn dark", lambda: active_window_lightness() < 90)
    colour_scheme("BreezeLight")
    wait_for("the window to turn light again", lambda: active_window_lightness() > 160)
    step("the window followed the colour scheme to dark and back")
    set_text(field, username)
    set_text(wait_for("the PIN field", lambda: find(program(), "PIN (4자리)",
                                                    [pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT])), pin)
    press(wait_for("the sign-in button", lambda: find(program(), "로그인", [pyatspi.ROLE_PUSH_BUTTON])))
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
    def press_enabled(name):
        button = find(program(), name, [pyatspi.ROLE_PUSH_BUTTON])
        if button is None or not button.getState().contains(pyatspi.STATE_SENSITIVE):
            return None
        try:
            press(button)
        except Exception:
            return None
        return True
    wait_for("the upload button", lambda: press_enabled("업로드"))
    wait_for("the upload to finish", lambda: find(program(), "업로드 완료"))
    wait_for("the close button", lambda: press_enabled("닫기"))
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

    # Signed out for the next run, then quit from the tray.
    press(wait_for("the sign-out link", lambda: find(program(), "로그아웃", [pyatspi.ROLE_PUSH_BUTTON])))
    wait_for("the sign-in form", lambda: find(program(), "아이디", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]))
    click(service, menu, "Corvane 종료")
    step("quit chosen")


if __name__ == "__main__":
    main()
