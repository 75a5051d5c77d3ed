#!/usr/bin/env bash
# The desktop program's resident memory (RSS and PSS) beside a bare Qt tray
# program built with the same flags (bench/BareTray.cpp), each measured after
# it has settled, on a virtual screen with a notification area (tint2). The
# program runs without the service on the bus (it then waits for it), which
# costs it nothing it would not spend otherwise. Run after
#   cmake --preset bench && cmake --build --preset bench
# Not a test: the figures go in the README's Performance section.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
settle=${1:-5}

display=:97
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp 2>/dev/null &
server=$!
children=("$server")
cleanup() { kill "${children[@]}" 2>/dev/null || true; wait 2>/dev/null || true; }
trap cleanup EXIT
sleep 1
export DISPLAY=$display XDG_RUNTIME_DIR=$(mktemp -d)
tint2 >/dev/null 2>&1 &
children+=($!)
sleep 1

measure() {
    local name=$1
    shift
    dbus-run-session -- "$@" >/dev/null 2>&1 &
    local runner=$!
    sleep "$settle"
    local pid
    pid=$(pgrep -n -f "^$1" || true)
    if [ -z "$pid" ]; then
        echo "$name did not start" >&2
        kill "$runner" 2>/dev/null || true
        return 1
    fi
    local rss pss
    rss=$(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup")
    pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
    printf '%-28s RSS %6d KiB   PSS %6d KiB\n' "$name" "$rss" "$pss"
    kill "$pid" "$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
}

measure "bare Qt tray program" "$PWD/$build/bench/bare_tray"
measure "quotamin (desktop program)" "$PWD/$build/ui/quotamin"
