#!/usr/bin/env python3
"""Drives the running desktop program as an assistive tool would, over
AT-SPI: signs in, closes and reopens the dashboard, and quits through the
gear menu. Usage: drive.py USERNAME PIN REOPEN_COMMAND..."""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

DEADLINE = 60.0


def wait_for(what, find):
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"smoke: timed out waiting for {what}")


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Corvane":
            return app
    return None


def find(root, name, roles=None):
    if root is None:
        return None
    try:
        match = pyatspi.findDescendant(
            root, lambda a: a is not None and a.name == name
            and (roles is None or a.getRole() in roles)
            and a.getState().contains(pyatspi.STATE_SHOWING))
    except Exception:
        return None
    return match


def press(accessible):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "ShowMenu", "Toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def press_enabled(name):
    """Presses the program's button once it is there and enabled, for
    wait_for. The upload sheet is laid out again as its file is prepared: a
    button found a moment too early can be gone when pressed, so that counts
    as not yet."""
    button = find(program(), name, [pyatspi.ROLE_PUSH_BUTTON])
    if button is None or not button.getState().contains(pyatspi.STATE_SENSITIVE):
        return None
    try:
        press(button)
    except Exception:
        return None
    return True


def open_menu(button):
    """Presses a button that pops a menu up and returns the menu. Pop-up menus
    are not children of the application on the accessibility bus; they
    announce themselves when they show."""
    menus = []

    def on_showing(event):
        try:
            if event.source.getRole() == pyatspi.ROLE_POPUP_MENU and event.detail1:
                menus.append(event.source)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    try:
        press(button)
        context = GLib.MainContext.default()
        end = time.monotonic() + DEADLINE
        while not menus and time.monotonic() < end:
            while context.iteration(False):
                pass
            time.sleep(0.05)
    finally:
        pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")
    if not menus:
        sys.exit("smoke: the menu did not show")
    return menus[-1]


def menu_item(menu, name):
    item = pyatspi.findDescendant(menu, lambda a: a is not None and a.name == name)
    if item is None:
        sys.exit(f"smoke: no item {name!r} in the menu")
    return item


def set_text(accessible, text):
    accessible.queryEditableText().setTextContents(text)


def sign_in(username, pin):
    """Types the username and PIN into the dashboard's sign-in form and waits for the board."""
    wait_for("the program on the accessibility bus", program)
    field = wait_for("the username field", lambda: find(program(), "아이디", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]))
    set_text(field, username)
    pin_field = wait_for("the PIN field", lambda: find(program(), "PIN (4자리)",
                                                         [pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT]))
    set_text(pin_field, pin)
    press(wait_for("the sign-in button", lambda: find(program(), "로그인", [pyatspi.ROLE_PUSH_BUTTON])))
    wait_for("the dashboard", lambda: find(program(), "로그아웃", [pyatspi.ROLE_PUSH_BUTTON]))


def main():
    username, pin, reopen = sys.argv[1], sys.argv[2], sys.argv[3:]
    sign_in(username, pin)
    print("smoke: signed in", flush=True)

    # The user's web page: with no tray the dashboard is the program's only
    # window, and closing it would end the program, so it stays.
    menu = open_menu(wait_for("the gear", lambda: find(program(), "설정", [pyatspi.ROLE_PUSH_BUTTON])))
    press(menu_item(menu, "웹에서 보기"))
    time.sleep(1)
    wait_for("the dashboard to stay", lambda: find(program(), "로그아웃", [pyatspi.ROLE_PUSH_BUTTON]))
    print("smoke: web page opened, dashboard kept", flush=True)

    # A second launch hands over to the running program.
    subprocess.run(reopen, check=True, timeout=30)
    wait_for("the dashboard again", lambda: find(program(), "로그아웃", [pyatspi.ROLE_PUSH_BUTTON]))
    print("smoke: second launch handed over", flush=True)

    # Signed out again, so the next run meets the sign-in form too; then quit.
    press(wait_for("the sign-out link", lambda: find(program(), "로그아웃", [pyatspi.ROLE_PUSH_BUTTON])))
    wait_for("the sign-in form", lambda: find(program(), "아이디", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]))
    print("smoke: signed out", flush=True)
    menu = open_menu(wait_for("the gear", lambda: find(program(), "설정", [pyatspi.ROLE_PUSH_BUTTON])))
    press(menu_item(menu, "Corvane 종료"))
    print("smoke: quit chosen", flush=True)


if __name__ == "__main__":
    main()
