#!/usr/bin/env bash
# Builds the Debian package, installs it as an administrator would, runs the
# desktop test against the installed program and service (two users' sessions
# on X11, a third user's on Wayland with sway), installs
# the package over itself, removes and purges it, and installs it over the
# files an earlier version left (also purging it when the test fails). Run as
# root on Debian 12, after scripts/deps.sh. Settings, password and log already
# on the machine are put aside for the run and brought back after it.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset linux >/dev/null
cmake --build --preset linux --target package -- -j2
package=$(ls build/linux/quotamin_*_"$(dpkg --print-architecture)".deb)
screenshots=$PWD/build/linux/screenshots
mkdir -p "$screenshots"

if dpkg-query -W -f='${Status}' quotamin 2>/dev/null | grep -q 'ok installed'; then
    echo "The quotamin package is installed on this machine already; remove it first." >&2
    exit 1
fi
# The accounts and the group of the earlier version's files, made for the
# last part and removed afterwards.
old_users="qmold1 qmold2"
made_group=
aside=$(mktemp -d)
[ -e /var/lib/quotamin ] && mv /var/lib/quotamin "$aside/lib"
[ -e /var/log/quotamin.log ] && mv /var/log/quotamin.log "$aside/log"
restore() {
    # What the service wrote, for a look after a failed run.
    cp /var/log/quotamin.log build/linux/e2e-quotamin.log 2>/dev/null || true
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quotamin >/dev/null 2>&1 || true
    for user in $old_users; do userdel "$user" >/dev/null 2>&1 || true; done
    [ -n "$made_group" ] && groupdel quotamin >/dev/null 2>&1 || true
    rm -rf /var/lib/quotamin /var/log/quotamin.log
    [ -e "$aside/lib" ] && mv "$aside/lib" /var/lib/quotamin
    [ -e "$aside/log" ] && mv "$aside/log" /var/log/quotamin.log
    rmdir "$aside" 2>/dev/null || true
}
trap restore EXIT

echo "lintian:"
lintian "$package" | tee build/linux/lintian.txt
! grep -q '^E:' build/linux/lintian.txt

apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@" >/dev/null; }
fail() { echo "FAILED: $1" >&2; exit 1; }
state() { stat -c '%a %U:%G %n' /var/lib/quotamin /var/lib/quotamin/qm-password.dat /var/log/quotamin.log; }

apt_get install "./$package"
# No systemd here: the package starts no service of its own; the test runs it.
# (Other builds' tests on this machine may run their own quotamind.)
for process in /proc/[0-9]*; do
    [ "$(readlink "$process/exe" 2>/dev/null)" != /usr/sbin/quotamind ] ||
        fail "the installation started /usr/sbin/quotamind without systemd"
done
/usr/bin/python3 tests/linux-e2e/e2e.py "$screenshots"

# The package over itself, removed, and purged: the books stay as they are
# until the purge.
kept=$(state; md5sum /var/lib/quotamin/qm-*.dat)
dpkg -i "$package" >/dev/null
[ "$(state; md5sum /var/lib/quotamin/qm-*.dat)" = "$kept" ] ||
    fail "the package installed over itself: saw $(state), expected $kept"
[ -x /usr/bin/quotamin ] && [ -x /usr/sbin/quotamind ] ||
    fail "the program and the service after the install over itself"
apt_get remove quotamin
# The autostart entry is a configuration file, kept until the purge; desktops
# skip it while its TryExec program is missing.
[ ! -e /usr/bin/quotamin ] && [ ! -e /usr/sbin/quotamind ] &&
    grep -qx 'TryExec=/usr/bin/quotamin' /etc/xdg/autostart/quotamin.desktop ||
    fail "the removal leaves the program or the service, or an autostart entry without TryExec"
[ "$(state; md5sum /var/lib/quotamin/qm-*.dat)" = "$kept" ] ||
    fail "the removal: saw $(state), expected the files kept: $kept"
apt_get purge quotamin
[ ! -e /var/lib/quotamin ] && [ ! -e /var/log/quotamin.log ] && [ ! -e /etc/xdg/autostart/quotamin.desktop ] ||
    fail "the purge leaves $(ls -d /var/lib/quotamin /var/log/quotamin.log /etc/xdg/autostart/quotamin.desktop 2>/dev/null)"
echo "ok: installed over itself, removed (settings, password and log kept), purged (gone)"

# Over an earlier version's files: each user's own settings file in a
# directory anybody could create files in, the password file the group
# quotamin wrote, a log every session appended to. The package takes them
# over: root's alone, their bytes kept.
if ! getent group quotamin >/dev/null; then groupadd --system quotamin; made_group=yes; fi
mkdir /var/lib/quotamin
chmod 1733 /var/lib/quotamin
number=0
for user in $old_users; do
    number=$((number + 1))
    useradd -M -s /usr/sbin/nologin "$user"
    # enabled, 45 allowed, 10+n remaining, log-off, day 7: 20 bytes.
    printf "\001\000\000\000\055\000\000\000\\$(printf %03o $((10 + number)))\000\000\000\001\000\000\000\007\000\000\000" \
        >"/var/lib/quotamin/qm-$user.dat"
    chown "$user:" "/var/lib/quotamin/qm-$user.dat"
    chmod 0644 "/var/lib/quotamin/qm-$user.dat"
done
printf '\007\161\170\163\165\202\143\146' >/var/lib/quotamin/qm-password.dat
chown root:quotamin /var/lib/quotamin/qm-password.dat
chmod 0664 /var/lib/quotamin/qm-password.dat
printf '12/01/26 08:00:00: ==================== OnInitDialog ======================\r\n' \
    >/var/log/quotamin.log
chmod 0622 /var/log/quotamin.log
sums=$(cd /var/lib/quotamin && md5sum qm-*.dat; md5sum /var/log/quotamin.log)
[ "$(stat -c %s /var/lib/quotamin/qm-qmold1.dat)" = 20 ] || fail "the old layout's settings file"
# A user who opened their own record and the log for writing before the
# upgrade, and writes through them once the package has taken them over.
coproc holder {
    setpriv --reuid=qmold1 --regid=qmold1 --clear-groups /usr/bin/python3 -c '
import os, sys
record = os.open(sys.argv[1], os.O_WRONLY)
log = os.open(sys.argv[2], os.O_WRONLY | os.O_APPEND)
print("holding", flush=True)
sys.stdin.readline()
os.pwrite(record, b"\0" * 20, 0)
os.write(log, b"forged\r\n")
print("written", flush=True)
' /var/lib/quotamin/qm-qmold1.dat /var/log/quotamin.log
}
read -r said <&"${holder[0]}" && [ "$said" = holding ] || fail "the user holding the old files open"
apt_get install "./$package"
echo go >&"${holder[1]}"
read -r said <&"${holder[0]}" && [ "$said" = written ] || fail "the user writing through the held files"
wait "$holder_PID" 2>/dev/null || true
taken=$(stat -c '%a %U:%G %n' /var/lib/quotamin /var/lib/quotamin/qm-*.dat /var/log/quotamin.log)
expected="700 root:root /var/lib/quotamin
600 root:root /var/lib/quotamin/qm-password.dat
600 root:root /var/lib/quotamin/qm-qmold1.dat
600 root:root /var/lib/quotamin/qm-qmold2.dat
640 root:adm /var/log/quotamin.log"
[ "$taken" = "$expected" ] || fail "the earlier version's files taken over: saw
$taken
expected
$expected"
[ "$(cd /var/lib/quotamin && md5sum qm-*.dat; md5sum /var/log/quotamin.log)" = "$sums" ] ||
    fail "the earlier version's files changed their bytes in the takeover"
apt_get purge quotamin
[ ! -e /var/lib/quotamin ] && [ ! -e /var/log/quotamin.log ] ||
    fail "the purge after the takeover leaves $(ls -d /var/lib/quotamin /var/log/quotamin.log 2>/dev/null)"
echo "ok: installed over an earlier version's files: taken over by root, bytes kept, files held open from before written in vain; purged"
