#!/usr/bin/env bash
# The LV2 bundle in Debian's own LV2 tools: lv2info and lv2_validate read its description,
# jalv runs it on a JACK server with the dummy driver, with audio routed through it, and
# jalv.gtk3 shows its window on a virtual display.
#   lv2-in-debian-hosts.sh <folder holding Orvella.lv2> <plug-in URI> [<folder for a screenshot>]
set -euo pipefail
export LV2_PATH="$1"
uri="$2"
work="$(mktemp -d)"
shots="${3:-$work}"
source "$(dirname "${BASH_SOURCE[0]}")/jack-test-server.sh"
pids=()
cleanup() {
    exec 3>&- 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    stop_test_jackd
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for log in "$work/jackd.log" "$work/jalv.log" "$work/jack-play.log" "$work/jack_rec.log"; do
        [ -s "$log" ] && { echo "--- the end of $(basename "$log"):"; tail -n 20 "$log"; } >&2
    done
    exit 1
}

# --- the description -------------------------------------------------------------------
lv2info "$uri" > "$work/info.txt" || fail "lv2info cannot find $uri"
lv2info -p "$work/description.ttl" "$uri" > /dev/null
grep -q "Name: *Orvella" "$work/info.txt" || fail "name"
grep -q "Author: *Kestrava" "$work/info.txt" || fail "author"
grep -q "Has latency: *yes" "$work/info.txt" || fail "latency port"
[ "$(grep -c 'lv2core#AudioPort' "$work/info.txt")" -eq 6 ] || fail "expected 6 audio ports"
[ "$(grep -A1 'lv2core#AudioPort' "$work/info.txt" | grep -c 'lv2core#InputPort')" -eq 4 ] || fail "expected 4 audio inputs"
grep -q "MidiEvent" "$work/description.ttl" || fail "no MIDI input"
writable=$(sed -n '/patch#writable/,/;$/p' "$work/description.ttl" | grep -o 'orvella:[a-z]*>' | sort | tr '\n' ' ')
[ "$writable" = "orvella:gain> orvella:pitch> orvella:roll> orvella:width> orvella:yaw> " ] \
    || fail "writable parameters: $writable"
# Ardour's "Strict I/O" would otherwise widen the two ears to the track's four channels.
# (lv2info lists the optional features one a line, in an order of its own.)
awk '/^\t[A-Z][A-Za-z ]*:/ {listing = /^\tOptional Features:/} listing {print $NF}' "$work/info.txt" \
    | grep -qx "http://harrisonconsoles.com/lv2/routing#connectAllOutputs" \
    || fail "does not ask hosts to connect all outputs"
for name in Yaw Width Gain Pitch Roll; do
    grep -q "rdfs:label \"$name\"" "$LV2_PATH/Orvella.lv2/dsp.ttl" || fail "parameter $name has no label"
done
# The B-format inputs carry no speaker designation (a host would route W and Y as a left and a
# right channel); the ears are left and right. Hosts must connect every audio port.
designation() {
    awk -v want="$1" '/^\tPort [0-9]+:/ {symbol = ""} /Symbol:/ {symbol = $2} /Designation:/ && symbol == want {print $2}' \
        "$work/info.txt"
}
for port in audio_in_1 audio_in_2 audio_in_3 audio_in_4; do
    [ -z "$(designation "$port")" ] || fail "$port is designated $(designation "$port")"
done
[ "$(designation audio_out_1)" = "http://lv2plug.in/ns/ext/port-groups#left" ] || fail "audio_out_1 is not the left ear"
[ "$(designation audio_out_2)" = "http://lv2plug.in/ns/ext/port-groups#right" ] || fail "audio_out_2 is not the right ear"
optional=$(awk '/^\tPort [0-9]+:/ {audio = 0} /lv2core#AudioPort/ {audio = 1} /connectionOptional/ && audio {n++} END {print n + 0}' \
    "$work/info.txt")
[ "$optional" -eq 0 ] || fail "$optional audio ports are optional"
echo "lv2info: name, author, 4 undesignated audio inputs, left and right outputs, all outputs connected, MIDI input, latency, 5 parameters"

# lv2_validate checks the bundle against the LV2 schemas. JUCE 7.0.5 writes a few statements
# the schemas reject (UI features listed as extension data and the reverse, an unlabelled
# program property in its default preset, project metadata on the plug-in); anything beyond
# those is ours and fails the test.
lv2_validate "$LV2_PATH"/Orvella.lv2/*.ttl > "$work/validate.txt" 2>&1 || true
errors=$(grep -c '^error:' "$work/validate.txt" || true)
unexpected=$(grep -A3 '^error:' "$work/validate.txt" | grep -vE '^error: (Subject not in domain <http://usefulinc.com/ns/doap#Project>|Object not in range <http://lv2plug.in/ns/lv2core#(ExtensionData|Feature)>|Use of undefined property|Property <[^>]*:Program> has no label)' \
    | grep -E '^error:' || true)
[ -z "$unexpected" ] || { cat "$work/validate.txt" >&2; fail "lv2_validate: $unexpected"; }
echo "lv2_validate: $errors findings, all in JUCE's generated metadata"

# --- a real host -------------------------------------------------------------------------
start_test_jackd "$work/jackd.log" -d dummy -r 48000 -p 512 || true
[ -n "$jackd_pid" ] || fail "the JACK server did not start"

# jalv runs until its standard input closes; a FIFO held open here keeps it running.
mkfifo "$work/jalv-input"
jalv -n orvella "$uri" < "$work/jalv-input" > "$work/jalv.log" 2>&1 &
pids+=($!)
exec 3> "$work/jalv-input"
for _ in $(seq 100); do jack_lsp | grep -q '^orvella:audio_out_2$' && break; sleep 0.1; done
jack_lsp | grep -q '^orvella:audio_out_2$' || fail "jalv did not start the plug-in"

# Pink noise encoded in ambiX (W, Y, Z, X) at azimuth 90 (left) and 270 (right).
sox -n -r 48000 -b 32 -e floating-point -c 1 "$work/source.wav" synth 4 pinknoise vol 0.3
sox "$work/source.wav" "$work/negated.wav" vol -1
sox -n -r 48000 -b 32 -e floating-point -c 1 "$work/silence.wav" trim 0 4
sox -M "$work/source.wav" "$work/source.wav" "$work/silence.wav" "$work/silence.wav" "$work/left.wav"
sox -M "$work/source.wav" "$work/negated.wav" "$work/silence.wav" "$work/silence.wav" "$work/right.wav"

ear_level() { sox "$1" -n remix "$2" stats 2>&1 | awk '/RMS lev dB/ {print $4}'; }
# The recording starts first and lasts longer than the sound, so that however late jack-play
# gets going under load, all of the sound is in it.
render() {
    jack_rec -f "$work/$1-out.wav" -d 6 orvella:audio_out_1 orvella:audio_out_2 > "$work/jack_rec.log" 2>&1 &
    local recorder=$!
    for _ in $(seq 100); do jack_lsp -c | grep -A2 '^orvella:audio_out_2$' | grep -q 'jackrec:' && break; sleep 0.1; done
    JACK_PLAY_CONNECT_TO="orvella:audio_in_%d" jack-play "$work/$1.wav" > "$work/jack-play.log" 2>&1 || true
    wait "$recorder" || true
    local left right
    left=$(ear_level "$work/$1-out.wav" 1)
    right=$(ear_level "$work/$1-out.wav" 2)
    echo "$1 source: left ear $left dB, right ear $right dB" >&2
    awk -v l="$left" -v r="$right" 'BEGIN { print l - r }'
}
difference=$(render left)
awk -v d="$difference" 'BEGIN { exit !(d > 2.0) }' || fail "a source on the left is not louder in the left ear ($difference dB)"
difference=$(render right)
awk -v d="$difference" 'BEGIN { exit !(d < -2.0) }' || fail "a source on the right is not louder in the right ear ($difference dB)"
echo "jalv: sources at 90 and 270 degrees come out on their own side"

# --- the plug-in's window in a host -----------------------------------------------------
# jalv.gtk3 embeds the plug-in's own editor, which reaches the processor through the
# instance-access feature: the host's handle, which the plug-in's entry points translate.
cat > "$work/ui-session.sh" <<'INNER'
set -u
jalv.gtk3 -n orvella-ui "$1" > "$2/jalv-ui.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name '^Orvella$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no Orvella window"; cat "$2/jalv-ui.log"; kill "$pid" 2>/dev/null; exit 1; }
sleep 2
kill -0 "$pid" 2>/dev/null || { echo "FAIL: jalv.gtk3 ended with the window open"; cat "$2/jalv-ui.log"; exit 1; }
grep -q "^UI: *$1:UI" "$2/jalv-ui.log" || { echo "FAIL: jalv.gtk3 did not show the plug-in's own editor"; cat "$2/jalv-ui.log"; kill "$pid"; exit 1; }
echo "jalv.gtk3: the plug-in's editor in window $window ($(xdotool getwindowgeometry "$window" | grep Geometry | tr -s ' '))"
import -window "$window" "$3/jalv-window.png" && echo "screenshot: $3/jalv-window.png"
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 143 ] || { echo "FAIL: jalv.gtk3 exit status $status"; cat "$2/jalv-ui.log"; exit 1; }
INNER
xvfb-run -a -s "-screen 0 1280x800x24 +extension GLX" bash "$work/ui-session.sh" "$uri" "$work" "$shots" \
    || fail "jalv.gtk3 with the editor"
