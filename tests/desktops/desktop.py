"""What the desktop session tests share: waiting with a deadline, the tray
item and its menu read over D-Bus as a panel reads them, and the program and
the desktop's dialogs worked over AT-SPI as an assistive tool would. Set
`desktop` (the prefix of every line) and `shown_apps` first."""
import os
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

# The AT-SPI helpers of the smoke tests, which drive the same program.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "smoke"))
from drive import find, press, press_enabled, program, set_text, sign_in  # noqa: E402,F401

DEADLINE = 45.0
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
last_menu = []
started = time.monotonic()


# The desktop's name in every line printed, and the programs whose windows a
# failed run describes.
desktop = "desktop"
shown_apps = ("Corvane",)


def step(text):
    print(f"{desktop}: {text} ({time.monotonic() - started:.1f} s)", flush=True)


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
    if last_menu:
        print(f"{desktop}: the tray menu read last:", [text for _, text, _ in last_menu][:4])
    sys.exit(f"{desktop}: timed out waiting for {what}")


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
        if app is not None and app.name in shown_apps:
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
    """The first item registered, as (service, object path). Plasma's watcher
    lists "service/path", GNOME's AppIndicator extension "service@/path"."""
    items = prop("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                 "RegisteredStatusNotifierItems")
    if not items:
        return None
    service, path = items[0].split("@", 1) if "@" in items[0] else items[0].split("/", 1)
    return service, "/" + path.lstrip("/")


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
    sys.exit(f"{desktop}: no menu entry {label!r}")


# The program and the desktop's dialogs over AT-SPI.
def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def upload_queued():
    """The upload sheet of what was queued (a drop, a screenshot): uploaded, then closed."""
    wait_for("the upload button", lambda: press_enabled("업로드"))
    wait_for("the upload to finish", lambda: find(program(), "업로드 완료"))
    wait_for("the close button", lambda: press_enabled("닫기"))
