#!/usr/bin/env python3
"""Drives the real program in a real GNOME Shell 43 session as the shell and a
user would: the shell's own screenshots show what the program draws, the
AppIndicator extension's top-bar item is read from inside the shell, and the
program and GNOME's screenshot dialog are worked over AT-SPI. Prints one
line per step; keeps the screenshots it looked at in PICTURES.
Usage: gnome.py stock|appindicator PID USERNAME PIN PICTURES"""
import json
import os
import re
import subprocess
import sys
import time

import gi
import pyatspi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402

import desktop  # noqa: E402
from desktop import (application, bus, click, find, header_texts, menu_entries, press, program, prop,  # noqa: E402
                     sign_in, step, tray_item, upload_queued, wait_for)
from drive import menu_item, open_menu  # noqa: E402  (found through desktop)

desktop.desktop = "gnome"
desktop.shown_apps = ("Corvane", "xdg-desktop-portal-gnome")
mode, pid, pictures = sys.argv[1], int(sys.argv[2]), sys.argv[5]


def shell(method, signature, args, reply):
    return bus.call_sync("org.gnome.Shell", "/org/gnome/Shell/TestHelper", "org.gnome.Shell.TestHelper", method,
                         GLib.Variant(signature, args), GLib.VariantType(reply) if reply else None, 0, 20000,
                         None).unpack()


def shell_eval(code):
    ok, result = shell("Eval", "(s)", (code,), "(bs)")
    if not ok:
        sys.exit(f"gnome: the shell could not evaluate {code!r}: {result}")
    return json.loads(result) if result else None


def screenshot(name):
    path = os.path.join(pictures, f"{mode}-{name}.png")
    shell("Screenshot", "(s)", (path,), "(b)")
    return GdkPixbuf.Pixbuf.new_from_file(path)


def program_windows():
    """The program's normal windows the shell has, each as its frame rectangle."""
    return shell_eval(f"""global.get_window_actors().map(a => a.meta_window)
        .filter(w => w.get_pid() === {pid} && w.get_window_type() === Meta.WindowType.NORMAL)
        .map(w => {{ const r = w.get_frame_rect(); return [r.x, r.y, r.width, r.height]; }})""")


def close_windows():
    """What GNOME's close button asks of each of the program's windows."""
    shell_eval(f"global.get_window_actors().map(a => a.meta_window).filter(w => w.get_pid() === {pid})"
               f".forEach(w => w.delete(global.get_current_time()))")


def mean_lightness(picture, x, y, width, height):
    pixels, channels, stride = picture.get_pixels(), picture.get_n_channels(), picture.get_rowstride()
    total = count = 0
    for row in range(y, y + height, 4):
        for column in range(x, x + width, 4):
            at = row * stride + column * channels
            total += pixels[at] + pixels[at + 1] + pixels[at + 2]
            count += 3
    return total / max(count, 1)


def window_lightness(name):
    """Mean lightness (0-255) of the program's window, its title bar left out."""
    windows = program_windows()
    if not windows:
        return None
    x, y, width, height = windows[0]
    return mean_lightness(screenshot(name), x + 8, y + 40, width - 16, height - 48)


def colour_scheme(value):
    subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "color-scheme", value], check=True,
                   timeout=30)


def follows_the_colour_scheme():
    """The desktop switched to dark and back while the program runs: GNOME's
    portal tells it, and the window follows."""
    wait_for("a light window", lambda: (window_lightness("light") or 0) > 160)
    colour_scheme("prefer-dark")
    wait_for("the window to turn dark", lambda: (window_lightness("dark") or 255) < 90)
    colour_scheme("default")
    wait_for("the window to turn light again", lambda: (window_lightness("light-again") or 0) > 160)
    step("the window followed the colour scheme to dark and back")


def portal_button(label):
    """A button of GNOME's screenshot dialog. GTK 4.8 marks none of the
    dialog's widgets as showing, and names a button by its mnemonic and its
    label ("_Share Share")."""
    portal = application("xdg-desktop-portal-gnome")
    if portal is None:
        return None
    return pyatspi.findDescendant(portal, lambda a: a is not None and a.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                  and (a.name == label or (a.name or "").endswith(" " + label)))


def portal_dialog_shown():
    return shell_eval("global.get_window_actors().some(a => a.meta_window.get_wm_class() === 'xdg-desktop-portal-gnome')")


def share_screenshot():
    """GNOME's screenshot dialog: "Take Screenshot" hides it while the screen
    is taken, then it shows again with the picture and "Share". Then the
    upload sheet of the picture queued. No attention asked without a token:
    GNOME would say that Corvane "is ready" in a banner."""
    take = wait_for("GNOME's screenshot dialog", lambda: portal_button("Take Screenshot"), 30)
    screenshot("screenshot-dialog")
    step("GNOME's screenshot dialog open")
    press(take)
    wait_for("the dialog to hide while the screen is taken", lambda: not portal_dialog_shown())
    wait_for("the dialog with the picture", portal_dialog_shown)
    press(wait_for("the dialog's Share", lambda: portal_button("Share")))
    step("the screenshot taken and shared in GNOME's dialog")
    upload_queued()
    banners = shell_eval("Main.messageTray.getSources().map(s => s.title)")
    demanding = shell_eval(f"global.get_window_actors().map(a => a.meta_window)"
                           f".filter(w => w.get_pid() === {pid} && (w.demands_attention || w.urgent)).length")
    if banners or demanding:
        sys.exit(f"gnome: attention asked after the screenshot: banners {banners}, {demanding} window(s)")


def usage():
    """The dashboard's "cards/limit" line."""
    label = find_usage(program())
    return label.name if label is not None else None


def find_usage(root):
    if root is None:
        return None
    try:
        return pyatspi.findDescendant(root, lambda a: a is not None and re.fullmatch(r"\d+/\d+", a.name or "")
                                      and a.getState().contains(pyatspi.STATE_SHOWING))
    except Exception:
        return None


def cards(text):
    return int(text.split("/")[0])


def running():
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


NO_SHORTCUTS = "단축키: 이 데스크톱은 전역 단축키를 제공하지 않습니다"


def check_shortcut_lines(lines, switch_enabled):
    """GNOME 43 has no global shortcuts portal, and the program grabs no keys
    through Xwayland: one line says so, and the switch is greyed out."""
    if lines != [NO_SHORTCUTS] or switch_enabled:
        sys.exit(f"gnome: the shortcut lines read {lines}, the switch {'enabled' if switch_enabled else 'greyed'}")
    step(f"the menu says {lines[0]!r} once, its switch greyed out")


def quits_with(what, action):
    action()
    end = time.monotonic() + 30
    while time.monotonic() < end:
        if not running():
            step(f"the program quit when {what}")
            return
        time.sleep(0.2)
    sys.exit(f"gnome: the program still runs after {what}")


def stock(username, pin):
    # No tray: the dashboard is there at launch, the program's only window.
    wait_for("the dashboard at launch", program_windows)
    if tray_item_registered():
        sys.exit("gnome: a tray item where GNOME has no tray")
    step("the dashboard opened at launch")
    follows_the_colour_scheme()
    sign_in(username, pin)
    before = wait_for("the signed-in dashboard", usage)
    step(f"signed in, the dashboard shows {before}")

    # The gear's settings as an assistive tool reads them.
    menu = open_menu(wait_for("the gear", lambda: find(program(), "설정", [pyatspi.ROLE_PUSH_BUTTON])))
    settings = open_menu(menu_item(menu, "설정"))
    lines = [item.name for item in settings if (item.name or "").startswith("단축키")]
    switch = menu_item(settings, "전역 단축키 사용")
    check_shortcut_lines(lines, switch.getState().contains(pyatspi.STATE_ENABLED))

    # The gear's screenshot entry goes through GNOME's dialog to a card.
    press(menu_item(menu, "스크린샷 업로드…"))
    share_screenshot()
    after = wait_for("the screenshot's card", lambda: (u := usage()) and cards(u) == cards(before) + 1 and u)
    step(f"the screenshot made a card, the dashboard shows {after}")

    # Closing the last window, as GNOME's close button asks, quits.
    quits_with("its last window was closed", close_windows)


def tray_item_registered():
    try:
        return bool(tray_item())
    except GLib.Error:
        return False  # no watcher at all: stock GNOME


def top_bar_icon():
    """The extension's actor for our item: where it is and which icon it drew."""
    return shell_eval("""Main.panel._rightBox.get_children().map(c => c.get_first_child())
        .filter(a => a && a.constructor.name.includes('AppIndicator') && a.accessible_name === 'Corvane')
        .map(a => { const [x, y] = a.get_transformed_position(); let icon = a._icon.gicon;
                    if (icon && icon.get_icon) icon = icon.get_icon();
                    return {x, y, w: a.width, h: a.height,
                            file: icon && icon.get_file ? icon.get_file().get_path() : String(icon)}; })[0]""")


def appindicator(username, pin):
    """Run after stock() with the same account."""
    service, path = wait_for("the tray item", tray_item)
    title = prop(service, path, "org.kde.StatusNotifierItem", "Title")
    icon = prop(service, path, "org.kde.StatusNotifierItem", "IconName")
    if title != "Corvane" or icon != "corvane-tray-symbolic":
        sys.exit(f"gnome: the item is titled {title!r} with the icon {icon!r}")
    if program_windows():
        sys.exit("gnome: a window at launch although the top bar has our item")
    step(f"tray item titled {title!r}, icon name {icon!r}, no window at launch")

    # The extension draws the installed symbolic icon, in the top bar's own
    # colour (light on GNOME's black bar) rather than the icon's dark ink.
    drawn = wait_for("the top-bar icon", top_bar_icon)
    if not drawn["file"].endswith("/corvane-tray-symbolic.svg"):
        sys.exit(f"gnome: the top bar drew {drawn['file']!r}")
    bar = screenshot("top-bar")
    x, y, width, height = (int(drawn[k]) for k in ("x", "y", "w", "h"))
    pixels, channels, stride = bar.get_pixels(), bar.get_n_channels(), bar.get_rowstride()
    ink = sorted((tuple(pixels[r * stride + c * channels:r * stride + c * channels + 3])
                  for r in range(y, y + height) for c in range(x, x + width)), key=sum)[-4:]
    # The icon's own ink is near-black, the coloured icon orange: the
    # symbolic one recoloured is light grey, like the bar's other icons.
    if not all(min(p) > 180 and max(p) - min(p) < 16 for p in ink):
        sys.exit(f"gnome: the top-bar icon's brightest pixels are {ink}, not the bar's light grey")
    step(f"the top bar draws the symbolic icon in its own colour {ink[-1]} at {x},{y}")

    menu = prop(service, path, "org.kde.StatusNotifierItem", "Menu")
    entries = menu_entries(service, menu)
    check_shortcut_lines([text for _, text, _ in entries if text.startswith("단축키")],
                         any(text == "전역 단축키 사용" and enabled for _, text, enabled in entries))
    click(service, menu, "로그인…")
    wait_for("the sign-in window", program_windows)
    follows_the_colour_scheme()
    sign_in(username, pin)
    # The header shows the name at once and the count once the board is
    # loaded: the one card the stock session's screenshot made.
    header = wait_for("the signed-in header with the board",
                      lambda: next((t for t in header_texts(service, menu) if t.startswith(username + " · 1/")), None))
    step(f"signed in, menu header {header!r}")

    # The menu's screenshot entry goes through GNOME's dialog to a card.
    click(service, menu, "스크린샷 업로드…")
    share_screenshot()
    card = wait_for("the screenshot's card", lambda: next(
        (t for t in header_texts(service, menu) if t.startswith(username + " · 2/")), None))
    step(f"the screenshot made a card, menu header {card!r}")

    # Closing the window leaves the program in the top bar; its menu quits.
    close_windows()
    wait_for("the windows to close", lambda: not program_windows())
    time.sleep(1)
    if not running():
        sys.exit("gnome: the program quit when its window closed although it has a tray item")
    quits_with("its menu's quit was chosen", lambda: click(service, menu, "Corvane 종료"))


def main():
    username, pin = sys.argv[3], sys.argv[4]
    if mode == "stock":
        stock(username, pin)
    else:
        appindicator(username, pin)


if __name__ == "__main__":
    main()
