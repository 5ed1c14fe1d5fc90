#!/usr/bin/env bash
# The Standalone player on a virtual display with OpenGL: it starts with a B-format file given on
# its command line, shows its window titled "Orvella" (the plug-in's own 520 x 400 window with
# the transport strip below), keeps running, and ends cleanly when asked to, keeping the file in
# its settings. Where jackd is installed it plays the file on a JACK server with the dummy
# driver and must appear there as the client Orvella with its two outputs. A screenshot of the
# window is left in the output folder as standalone-player.png (docs/standalone-player.png is
# one).
#   standalone-smoke.sh <path to the Standalone executable> [<output folder>]
set -euo pipefail
app="$1"
out="${2:-}"
work="$(mktemp -d)"
[ -n "$out" ] || out="$work"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/jack-test-server.sh"
cleanup() {
    stop_test_jackd
    rm -rf "$work"
}
trap cleanup EXIT
audio=()
if command -v jackd > /dev/null && command -v jack_lsp > /dev/null; then
    start_test_jackd "$work/jackd.log" -d dummy -r 48000 -p 512 || true
    if [ -n "$jackd_pid" ]; then audio=(--audio jack --play); else echo "no JACK server could start: no sound"; fi
else
    echo "jackd is not installed: the app runs without sound"
fi

# A source in front on the left (ambiX: W, Y, Z, X), so that the meters have something to show.
sox -n -r 48000 -b 24 -c 1 "$work/mono.wav" synth 60 pinknoise vol 0.25
sox "$work/mono.wav" "$work/scene.amb.wav" remix 1 1v0.7 0 1v0.7
mkdir -p "$work/home"

cat > "$work/session.sh" <<'INNER'
set -u
app="$1"; work="$2"; out="$3"; shift 3
HOME="$work/home" "$app" "$@" "$work/scene.amb.wav" > "$work/app.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name '^Orvella$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no Orvella window"; cat "$work/app.log"; kill "$pid" 2>/dev/null; exit 1; }
sleep 3
kill -0 "$pid" 2>/dev/null || { echo "FAIL: the app ended by itself"; cat "$work/app.log"; exit 1; }
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
echo "window $window: $geometry"
width=${geometry%x*}
height=${geometry#*x}
# The editor, the 112-pixel strip and a title bar.
[ "$width" -ge 520 ] && [ "$height" -ge 540 ] || { echo "FAIL: a $geometry window cannot hold the 520 x 400 editor and the strip"; exit 1; }
import -window "$window" "$out/standalone-player.png"
# The plug-in's window is a picture with dials and meters, not an empty or generic frame.
colours=$(identify -format '%k' "$out/standalone-player.png")
echo "screenshot $out/standalone-player.png: $colours colours"
[ "$colours" -gt 2000 ] || { echo "FAIL: the window shows only $colours colours"; exit 1; }
if grep -q -- "--audio" <<<"$*"; then
    ports=$(jack_lsp 2>/dev/null | grep '^Orvella:out_' | tr '\n' ' ')
    [ "$ports" = "Orvella:out_1 Orvella:out_2 " ] || { echo "FAIL: on JACK the app has the outputs '$ports'"; cat "$work/app.log"; exit 1; }
    echo "on JACK: $ports"
fi
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { echo "FAIL: the app did not end within 10 s of SIGTERM"; kill -KILL "$pid"; exit 1; }
wait "$pid"
status=$?
# The app ends on SIGTERM as on its close button: status 0 (anything else is a crash).
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$work/app.log"; exit 1; }
grep -q "name=\"lastFile\" val=\"$work/scene.amb.wav\"" "$work/home/.config/Orvella.settings" \
    || { echo "FAIL: the settings do not keep the file"; cat "$work/home/.config/Orvella.settings"; exit 1; }
if grep -q "cannot read" "$work/app.log"; then echo "FAIL: the file did not open"; cat "$work/app.log"; exit 1; fi
echo "ended with status 0, the file kept in the settings"
INNER
xvfb-run -a -s "-screen 0 1280x800x24 +extension GLX" bash "$work/session.sh" "$app" "$work" "$out" "${audio[@]}"
