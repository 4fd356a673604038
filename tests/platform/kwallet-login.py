#!/usr/bin/env python3
"""Starts kwalletd5 on the session bus the way pam_kwallet5 does at a KDE
login: the wallet's key on a pipe, then the session's environment over a
socket. It opens the local wallet with that key (making it the first time),
so no password dialog and no first-use wizard stands between a program and
the wallet. Prints kwalletd5's process id once the wallet is open."""
import os
import socket
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

read_end, write_end = os.pipe()
os.write(write_end, os.urandom(56))  # the size of the key PAM derives
os.close(write_end)
folder = tempfile.mkdtemp(dir=os.environ.get("XDG_RUNTIME_DIR"))
path = os.path.join(folder, "kwallet")
log = open(os.path.join(folder, "kwalletd5.log"), "w")
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(1)
daemon = subprocess.Popen(["kwalletd5", "--pam-login", str(read_end), str(server.fileno())],
                          pass_fds=(read_end, server.fileno()), env=dict(os.environ, PAM_KWALLET5_LOGIN=path),
                          stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                          start_new_session=True)
os.close(read_end)
client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
client.connect(path)
client.sendall(f"DBUS_SESSION_BUS_ADDRESS={os.environ['DBUS_SESSION_BUS_ADDRESS']}\0".encode())
client.close()
server.close()

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
end = time.monotonic() + 30
while time.monotonic() < end:
    try:
        # Never started by D-Bus: a second kwalletd5 started on demand, before
        # ours has its name, would take it and leave the wallet shut.
        opened = bus.call_sync("org.kde.kwalletd5", "/modules/kwalletd5", "org.kde.KWallet", "isOpen",
                               GLib.Variant("(s)", ("kdewallet",)), None, Gio.DBusCallFlags.NO_AUTO_START, 2000,
                               None).unpack()[0]
    except GLib.Error:
        opened = False
    if opened:
        print(daemon.pid)
        sys.exit(0)
    time.sleep(0.1)
daemon.kill()
owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                      GLib.Variant("(s)", ("org.kde.kwalletd5",)), None, 0, 2000, None).unpack()[0]
log.close()
with open(log.name) as said:
    sys.exit(f"kwallet-login: the wallet did not open (kwalletd5 {'running' if owner else 'not on the bus'}; "
             f"it said: {said.read()[-2000:]!r})")
