#!/usr/bin/env bash
# Usage: session-bus-config.sh SERVICE_DIR
# Prints the configuration of a private D-Bus session bus for tests
# (dbus-run-session --config-file=...) that starts on demand only the
# services whose files are in SERVICE_DIR: never the desktop services the
# machine has installed.
set -euo pipefail
cat <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$1</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="service_start_timeout">120000</limit>
</busconfig>
CONF
