#!/usr/bin/env bash
# Builds the Linux program and its system service and starts them as an
# installation runs them: the service keeps the books on the system bus, and
# the program, in a user's desktop session, is their face.
#
#   scripts/run.sh [user]
#
# Where the service of an installation is on the system bus already, only the
# program starts, as the user running this. Otherwise the whole program runs
# on this machine without installing anything: a private system bus, a mock
# logind (python-dbusmock) in which the user has a session, the service on
# that bus (as root, its state in build/linux/run-state and its log in
# build/linux/run-quotamin.log), and the program as `user` (default: the user
# who ran sudo; as plain root, the account quotamin-demo, made when missing,
# since root is never rationed). Uses the desktop in DISPLAY; when there is
# none, a virtual screen of its own (Xvfb) with a window manager (Openbox) and
# a panel with a notification area (tint2). Run as root.
# (scripts/run-windows.sh starts the Windows program under Wine.)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

cmake --preset linux >/dev/null
cmake --build --preset linux --target quotamin quotamind
build=$PWD/build/linux

system_bus_has() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
if system_bus_has org.quotamin.Ration1; then
    echo "The installed service is on the system bus: starting the program only."
    exec "$build/ui/quotamin"
fi
if [ "$(id -u)" != 0 ]; then
    echo "Run as root: the service runs as root, and the program as a rationed user." >&2
    exit 1
fi

user=${1:-${SUDO_USER:-quotamin-demo}}
if ! id "$user" >/dev/null 2>&1; then
    echo "Making the account $user, for the program to ration."
    useradd --create-home --shell /bin/bash "$user"
fi
uid=$(id -u "$user")

# Everything the run needs, in one place every user can read: the user runs
# the program from there even when this checkout is in a private directory.
work=$(mktemp -d /tmp/quotamin-run.XXXXXX)
chmod 0755 "$work"
cp "$build/ui/quotamin" "$work/quotamin"
children=()
cleanup() {
    kill "${children[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
wait_for() {
    for _ in $(seq 200); do
        if eval "$2"; then return 0; fi
        sleep 0.1
    done
    echo "Timed out waiting for $1." >&2
    exit 1
}

cat >"$work/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$work/system-bus.conf" --nofork &
children+=($!)
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system_bus_socket
wait_for "the private system bus" "[ -S '$work/system_bus_socket' ]"
chmod 0666 "$work/system_bus_socket"
/usr/bin/python3 -m dbusmock --system --template logind >/dev/null 2>&1 &
children+=($!)
wait_for "the mock logind" "system_bus_has org.freedesktop.login1"

mkdir -p "$build/run-state"
chmod 0700 "$build/run-state"
"$build/service/quotamind" --bus "$DBUS_SYSTEM_BUS_ADDRESS" --state-dir "$build/run-state" \
    --log "$build/run-quotamin.log" &
children+=($!)
wait_for "the service" "system_bus_has org.quotamin.Ration1"

# The user logs in: a session of theirs in logind, which the service counts.
/usr/bin/python3 - "$uid" "$user" <<'EOF'
import sys
import dbus
bus = dbus.SystemBus()
logind = bus.get_object('org.freedesktop.login1', '/org/freedesktop/login1')
path = logind.AddSession('run', 'seat0', dbus.UInt32(int(sys.argv[1])), sys.argv[2], True,
                         dbus_interface='org.freedesktop.DBus.Mock')
logind.EmitSignal('org.freedesktop.login1.Manager', 'SessionNew', 'so',
                  [dbus.String('run'), dbus.ObjectPath(path)],
                  dbus_interface='org.freedesktop.DBus.Mock')
EOF

if [ -z "${DISPLAY:-}" ]; then
    # A virtual screen with a window manager and a notification area.
    displayfile=$work/display
    Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$displayfile" 2>/dev/null &
    children+=($!)
    wait_for "the virtual screen" "[ -s '$displayfile' ]"
    export DISPLAY=":$(head -n1 "$displayfile")"
    openbox >/dev/null 2>&1 &
    children+=($!)
    tint2 >/dev/null 2>&1 &
    children+=($!)
    echo "No DISPLAY: running on the virtual screen $DISPLAY (Openbox, tint2)."
    echo "See it with: DISPLAY=$DISPLAY import -window root screen.png"
fi
runtime=$work/runtime-$uid
mkdir -m 0700 "$runtime"
chown "$user" "$runtime"
echo "The service counts $user's minutes (records in $build/run-state, log in $build/run-quotamin.log);"
echo "the program runs as $user. The administrator password is quiltbay until it is changed."
runuser -u "$user" -- env DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" \
    DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" dbus-run-session -- "$work/quotamin"
