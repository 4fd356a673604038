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
path = os.path.join(tempfile.mkdtemp(dir=os.environ.get("XDG_RUNTIME_DIR")), "kwallet")
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(1)
daemon = subprocess.Popen(["kwalletd5", "--pam-login", str(read_end), str(server.fileno())],
                          pass_fds=(read_end, server.fileno()), env=dict(os.environ, PAM_KWALLET5_LOGIN=path),
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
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
        opened = bus.call_sync("org.kde.kwalletd5", "/modules/kwalletd5", "org.kde.KWallet", "isOpen",
                               GLib.Variant("(s)", ("kdewallet",)), None, 0, 2000, None).unpack()[0]
    except GLib.Error:
        opened = False
    if opened:
        print(daemon.pid)
        sys.exit(0)
    time.sleep(0.1)
daemon.kill()
sys.exit("kwallet-login: the wallet did not open")
