#!/usr/bin/env bash
# The Standalone app on a virtual display: it starts, shows its window titled "Orvella",
# keeps running, and ends cleanly when asked to.
#   standalone-smoke.sh <path to the Standalone executable>
set -euo pipefail
app="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/session.sh" <<'INNER'
set -u
"$1" > "$2/app.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name '^Orvella$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no Orvella window"; cat "$2/app.log"; kill "$pid" 2>/dev/null; exit 1; }
sleep 1
kill -0 "$pid" 2>/dev/null || { echo "FAIL: the app ended by itself"; cat "$2/app.log"; exit 1; }
echo "window $window: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"
kill -TERM "$pid"
wait "$pid"
status=$?
# 143 is the SIGTERM exit itself; anything else (a signal from a crash) fails.
[ "$status" -eq 0 ] || [ "$status" -eq 143 ] || { echo "FAIL: exit status $status"; cat "$2/app.log"; exit 1; }
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/session.sh" "$app" "$work"
