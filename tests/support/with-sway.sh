#!/usr/bin/env bash
# Runs a command as a native Wayland client of a headless sway of its own,
# which is gone when the command is. sway refuses to run as root, so under
# root it runs as nobody, in a runtime directory of nobody's; the command
# itself runs as the caller (root reaches the socket all the same). Exits 77
# (skipped) where sway is not installed.
set -euo pipefail
command -v sway >/dev/null || { echo "sway is not installed" >&2; exit 77; }
runtime=$(mktemp -d)
config=$(mktemp)
# Files of their own, not names beside the directory that another user could
# make first.
log=$(mktemp)
printf 'output HEADLESS-1 resolution 1280x800\nfocus_follows_mouse no\n' >"$config"
chmod 644 "$config"
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown nobody "$runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "${as_user[@]}" sway -c "$config" \
    >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$runtime" "$log" "$config"' EXIT
for _ in $(seq 100); do
    socket=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s -printf '%f\n' 2>/dev/null | head -n1)
    [ -n "$socket" ] && break
    sleep 0.1
done
[ -n "$socket" ] || { echo "sway did not start:" >&2; cat "$log" >&2; exit 1; }
export WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
