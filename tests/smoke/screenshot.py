#!/usr/bin/env python3
"""Drives the screenshot upload of the running desktop program on Xvfb:
the menu entry opens our picker, a dragged 300 x 200 rectangle is queued as a
300 x 200 PNG and uploaded; Ctrl+Alt+Shift+S opens the picker and Escape
closes it with nothing queued. Usage: screenshot.py USERNAME PIN FOLDER"""
import os
import struct
import subprocess
import sys
import time

import pyatspi

from drive import find, menu_item, open_menu, press, press_enabled, program, sign_in, wait_for

PICKER = "스크린샷 영역 선택"


def picker_shown():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", PICKER],
                           capture_output=True, text=True)
    return True if found.returncode == 0 and found.stdout.strip() else None


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=30)


def picture(name):
    """Keeps what the screen shows, for people to look at."""
    folder = os.environ.get("CORVANE_PICKER_PICTURES")
    if folder:
        with open(os.path.join(folder, name + ".xwd"), "wb") as out:
            subprocess.run(["xwd", "-root", "-silent"], stdout=out, check=True, timeout=30)


def queued(folder):
    return sorted(f for f in os.listdir(folder) if f.endswith(".png")) if os.path.isdir(folder) else []


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        sys.exit(f"screenshot: {path} is no PNG")
    return struct.unpack(">II", head[16:24])


def main():
    username, pin, folder = sys.argv[1:4]
    sign_in(username, pin)
    print("screenshot: signed in", flush=True)

    # The menu entry opens our picker (no portal on this bus).
    menu = open_menu(wait_for("the gear", lambda: find(program(), "설정", [pyatspi.ROLE_PUSH_BUTTON])))
    press(menu_item(menu, "스크린샷 업로드…"))
    wait_for("the picker", picker_shown)
    time.sleep(0.5)  # mapped is not yet painted
    picture("picker-open")
    xdotool("mousemove", "200", "150", "mousedown", "1")
    xdotool("mousemove", "350", "250")
    xdotool("mousemove", "500", "350")
    picture("picker-drag")
    xdotool("mouseup", "1")
    wait_for("the picker to close", lambda: None if picker_shown() else True)
    files = wait_for("the queued screenshot", lambda: queued(folder) or None)
    if len(files) != 1 or not files[0].startswith("스크린샷 "):
        sys.exit(f"screenshot: queued {files!r}")
    size = png_size(os.path.join(folder, files[0]))
    if size != (300, 200):
        sys.exit(f"screenshot: queued a PNG of {size}, not 300 x 200")
    print(f"screenshot: queued {files[0]} of {size[0]} x {size[1]}", flush=True)

    # It uploads from the upload sheet like any file.
    wait_for("the upload button", lambda: press_enabled("업로드"))
    wait_for("the upload to finish", lambda: find(program(), "업로드 완료"))
    print("screenshot: uploaded", flush=True)
    wait_for("the close button", lambda: press_enabled("닫기"))

    # The global shortcut opens the picker; Escape closes it and queues nothing.
    xdotool("key", "ctrl+alt+shift+s")
    wait_for("the picker from the shortcut", picker_shown)
    time.sleep(0.5)
    picture("picker-shortcut")
    xdotool("key", "Escape")
    wait_for("the picker to close on Escape", lambda: None if picker_shown() else True)
    time.sleep(0.5)
    if queued(folder) != files:
        sys.exit(f"screenshot: Escape queued {queued(folder)!r}")
    print("screenshot: the shortcut opened the picker, Escape closed it", flush=True)

    # Signed out again, so the next run meets the sign-in form too; then quit.
    press(wait_for("the sign-out link", lambda: find(program(), "로그아웃", [pyatspi.ROLE_PUSH_BUTTON])))
    wait_for("the sign-in form", lambda: find(program(), "아이디", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]))
    menu = open_menu(wait_for("the gear", lambda: find(program(), "설정", [pyatspi.ROLE_PUSH_BUTTON])))
    press(menu_item(menu, "Corvane 종료"))
    print("screenshot: quit chosen", flush=True)


if __name__ == "__main__":
    main()
