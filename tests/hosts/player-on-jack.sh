#!/usr/bin/env bash
# The Standalone app as a player, for real: the app itself on a virtual display, on a JACK
# server with the dummy driver, driven through its command line and its window (xdotool), its
# output recorded by JackCapture, a JACK client of ours, and compared with what orvella-render
# makes of the same file. The app starts playing at a moment of its own; CaptureCheck finds
# where the render lies in each recording and then wants it sample for sample, within float
# rounding (1e-5 of the peak). That is all it forgives: a block dropped or played twice, a
# seek or a loop one sample off, a file played at the wrong rate all fail. A loaded machine
# causes none of them: the server waits for every client (below), each recording ends on the
# frame its rule names, and the app's own timing (when it starts, how late its window follows
# the player) leaves what it plays alone.
#   player-on-jack.sh <Standalone app> <orvella-render> <orvella-demo-scene> <JackCapture> <CaptureCheck> [<log folder>]
# Exits 77 (a skip) when jackd is not installed.
set -euo pipefail
app="$1"
render="$2"
demo_scene="$3"
capture="$4"
check="$5"
logs="${6:-}"

command -v jackd > /dev/null || { echo "SKIP: jackd (Debian's jackd2) is not installed"; exit 77; }
if [ -z "${ORVELLA_PLAYER_TEST_ON_DISPLAY:-}" ]; then
    export ORVELLA_PLAYER_TEST_ON_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x800x24 +extension GLX" bash "$0" "$@"
fi

work="$(mktemp -d)"
[ -n "$logs" ] || logs="$work"
mkdir -p "$logs"
rate=48000

source "$(dirname "${BASH_SOURCE[0]}")/jack-test-server.sh"
app_pid=""
capture_pid=""
window=""
cleanup() {
    for pid in "$capture_pid" "$app_pid"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done
    for pid in "$capture_pid" "$app_pid"; do [ -n "$pid" ] && wait "$pid" 2>/dev/null || true; done
    stop_test_jackd
    rm -rf "$work"
}
trap cleanup EXIT
app_log=""
fail() {
    echo "FAIL: $*" >&2
    for log in "$work/jackd.log" "$app_log" "$work/capture.log"; do
        [ -n "$log" ] && [ -s "$log" ] && { echo "--- the end of $(basename "$log"):"; tail -n 20 "$log"; } >&2
    done
    if [ -n "$window" ] && import -window root "$logs/player-on-jack-failure.png" 2> /dev/null; then
        echo "the screen at the failure: $logs/player-on-jack-failure.png" >&2
    fi
    # The recordings and the references, to look into.
    if [ "$logs" != "$work" ]; then
        rm -rf "$logs/player-on-jack-failure"
        cp -r "$work" "$logs/player-on-jack-failure" 2> /dev/null && echo "its files: $logs/player-on-jack-failure" >&2
    fi
    exit 1
}

# Synchronous, with a long client timeout: each cycle waits for every client, so that a
# loaded machine delays the recording instead of tearing it. (Asynchronous, a client
# that is late lets the server start the next cycle without it, and the recording then
# misses or repeats a block of the app's output.) So the xruns it still reports (jackd's
# "XRun" lines, JackCapture's count) are cycles that ended late, with nothing lost.
start_test_jackd "$work/jackd.log" -S -t 2000 -d dummy -r "$rate" -p 512 || true
[ -n "$jackd_pid" ] || fail "the JACK server did not start"
echo "JACK server $JACK_DEFAULT_SERVER: dummy driver, $rate Hz, 512 frames, synchronous"

# --- test files and what orvella-render makes of them -----------------------------------
# The demo scene's first 4 s.
"$demo_scene" "$work/demo.wav" > /dev/null
sox "$work/demo.wav" -b 32 -e floating-point "$work/scene.wav" trim 0 4
# Noise, different in each of the four channels, so that every stretch of it is unlike every
# other and an offset of one sample shows.
# noise FILE LENGTH [RATE]
noise() { sox -R -n -r "${3:-$rate}" -b 32 -e floating-point -c 4 "$1" synth "$2" whitenoise pinknoise brownnoise whitenoise vol 0.25; }
noise "$work/short.wav" 1.5
# A file at another rate than the server's, and what libsoxr's very-high-quality recipe (the
# player's resampler) makes of it at the server's rate, through FFmpeg's binding of it.
noise "$work/at-44k.wav" 1.5 44100
ffmpeg -hide_banner -loglevel error -i "$work/at-44k.wav" -af "aresample=$rate:resampler=soxr:precision=28" \
    -c:a pcm_f32le "$work/at-44k-resampled.wav" || fail "FFmpeg did not resample at-44k.wav"
# The long file is silent from 6 s to 20 s: a jump back to its start made while it plays
# there is heard from silence, which shows where it landed (section 4). The seeks that land in
# the noise show it as well: a seek into the silence would not.
noise "$work/long-noise.wav" 22
sox "$work/long-noise.wav" "$work/long-start.wav" trim 0 6
sox -n -r "$rate" -b 32 -e floating-point -c 4 "$work/long-middle.wav" trim 0 14
sox "$work/long-noise.wav" "$work/long-end.wav" trim 20
sox "$work/long-start.wav" "$work/long-middle.wav" "$work/long-end.wav" "$work/long.wav"
# A loop whose length is no multiple of any block size.
noise "$work/loop.wav" 48137s
binaural() { "$render" --bits 32f "$1" "$2" > /dev/null || fail "orvella-render $1"; }
for name in scene short at-44k-resampled long loop; do binaural "$work/$name.wav" "$work/$name-binaural.wav"; done
frames_of() { soxi -s "$1"; }

# --- the app and the recordings ---------------------------------------------------------
# Each app run gets a home of its own, so that no settings of an earlier run or of the user
# take part: it starts with the plug-in's defaults, as orvella-render does. With app_home set,
# a run takes that home instead, and the settings a run before left there.
runs=0
app_home=""
start_app() {
    runs=$((runs + 1))
    local home="${app_home:-$work/app-home-$runs}"
    mkdir -p "$home"
    app_log="$work/app-$runs.log"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" "$@" > "$app_log" 2>&1 &
    app_pid=$!
    window=""
    find_window 150 || fail "no window of the app ($*)"
    # The app says which device it plays through, or why it has none.
    for _ in $(seq 100); do
        grep -q "^Orvella: playing through JACK" "$app_log" && return 0
        grep -q "^Orvella: .*\(device\|JACK\)" "$app_log" && break
        sleep 0.1
    done
    fail "the app plays through no JACK device: $(grep -m1 '^Orvella: ' "$app_log")"
}
# The app's main window, shown: waits up to $1 tenths of a second for it.
find_window() {
    for _ in $(seq "$1"); do
        window=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Orvella$' 2>/dev/null | head -n1 || true)
        [ -n "$window" ] && return 0
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
stop_app() {
    kill -TERM "$app_pid"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    window=""
    # 143 is the SIGTERM exit itself; anything else (a signal from a crash) fails.
    [ "$status" -eq 0 ] || [ "$status" -eq 143 ] || fail "the app's exit status $status"
}
app_alive() {
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended: $1"
    find_window 20 || fail "the app's window is gone: $1 (its windows: $(xdotool search --all --pid "$app_pid" --name '.' \
        2>/dev/null | while read -r w; do echo -n "$w '$(xdotool getwindowname "$w" 2>/dev/null)' "; done))"
}

# Records the app's outputs into $work/$1.wav; the other arguments go to JackCapture.
start_capture() {
    local name="$1"
    shift
    rm -f "$work/ready" "$work/sound"
    "$capture" --from Orvella --wait 20 --ready "$work/ready" --sound "$work/sound" "$@" "$work/$name.wav" \
        > "$work/capture.log" 2>&1 &
    capture_pid=$!
}
# Returns once JackCapture's inputs are there (it makes them once it is active) for the app to
# connect to.
capture_active() {
    for _ in $(seq 300); do
        jack_lsp 2>/dev/null | grep -q '^orvella-capture:in_2$' && return 0
        kill -0 "$capture_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "JackCapture did not start: $(tail -n 1 "$work/capture.log")"
}
# Returns once JackCapture has marked the stage $1 with a file of that name; fails with $2.
capture_reached() {
    for _ in $(seq 300); do
        [ -e "$work/$1" ] && return 0
        kill -0 "$capture_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "$2"
}
# Returns once the outputs are connected.
capture_connected() { capture_reached ready "JackCapture did not connect to the app's outputs"; }
# Returns once the app is heard. Keys meant for a playing app wait for this: on a loaded
# machine the app may take its time to start.
capture_sounds() { capture_reached sound "the app did not start playing"; }
finish_capture() {
    local status=0
    wait "$capture_pid" || status=$?
    capture_pid=""
    [ "$status" -eq 0 ] || fail "JackCapture: $(tail -n 1 "$work/capture.log")"
}

# Returns once the app has fallen silent (after a pause, the processor's tail), so that the
# next recording starts in silence.
wait_for_silence() {
    "$capture" --from Orvella --wait 20 --quiet-for 0.1 --max-seconds 10 "$work/quiet.wav" > "$work/capture.log" 2>&1 \
        || fail "the app did not fall silent: $(tail -n 1 "$work/capture.log")"
}

# Keys go to the window with the keyboard focus; there is no window manager to give it.
key() {
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers "$@"
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# Where the transport strip's controls are in the window: below a 1-pixel border and the
# 28-pixel title bar, the plug-in's 520 x 400 window, then the strip (PlayerWindow,
# TransportStrip::resized, PositionBar::getTrackArea).
strip_x=1
strip_y=$((1 + 28 + 400))
open_button() { click $((strip_x + 52)) $((strip_y + 28)); }
play_button() { click $((strip_x + 144)) $((strip_y + 28)); }
loop_button() { click $((strip_x + 180)) $((strip_y + 28)); }
# The position bar's track runs from x = 82 to 438 of the strip: a click k pixels along it
# asks for the sample k / 356 of the way through the file.
bar_start=82
bar_width=356
click_bar() { click $((strip_x + bar_start + $1)) $((strip_y + 62)); }

# The app's Open dialog (JUCE's own file browser, Debian having no zenity by default): the
# path typed into its file box (once the dialog is shown, so that the click lands there), Return
# to go to the file, Return to open it.
choose_file() {
    local dialog=""
    for _ in $(seq 50); do
        dialog=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Open a B-format file$' 2>/dev/null | head -n1 || true)
        [ -n "$dialog" ] && break
        sleep 0.1
    done
    [ -n "$dialog" ] || fail "no Open dialog"
    xdotool mousemove --window "$dialog" 300 438 click 1
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 2 "$1"
    xdotool key Return
    sleep 0.2
    xdotool key Return
    for _ in $(seq 50); do
        xdotool getwindowname "$dialog" > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the Open dialog is still there after choosing $1"
}

# Waits for the app to log a line that matches $1, the $2-th such line when given.
app_says() {
    for _ in $(seq 50); do
        [ "$(grep -c -- "$1" "$app_log")" -ge "${2:-1}" ] && return 0
        sleep 0.1
    done
    fail "the app did not say: $1"
}

compare() {
    "$check" match "$@" > "$work/check.log" 2>&1 || { cat "$work/check.log" >&2; fail "$description"; }
    sed 's/^/    /' "$work/check.log"
}
# The long file from sample $1 on, after as many samples of silence: what the app plays when
# it starts there. $2 seconds of it, rendered into from-$1-binaural.wav.
render_from() {
    sox "$work/long.wav" "$work/from-$1.wav" trim "$1s" "$2" pad "$1s"
    binaural "$work/from-$1.wav" "$work/from-$1-binaural.wav"
}

# --- 1. A file on the command line, played at once --------------------------------------
# The app plays to JackCapture, connecting to it as it opens its device, before it can play
# anything; JackCapture records from before that. (Were JackCapture to connect to the app, it
# could do so only once the app is active, and a loaded machine can let the app play its
# first samples before JackCapture gets round to it.)
description="the scene given on the command line, played at once, is what orvella-render makes of it"
start_capture cmdline --from-start --until-silent 0.5 --start-within 15 --max-seconds 30
capture_active
start_app "$work/scene.wav" --play --audio jack --device orvella-capture
capture_connected
finish_capture
app_alive "after playing the scene"
compare "$work/scene-binaural.wav" "$work/cmdline.wav" --rest-silent
echo "ok: $description"
stop_app

# --- 2. A missing file on the command line ----------------------------------------------
description="a missing file on the command line: a message, and the app goes on"
start_app "$work/missing.wav" --play --audio jack
app_says "cannot [a-z]* $work/missing.wav"
sleep 1
app_alive "with a missing file on the command line"
echo "ok: $description ($(grep -m1 "missing.wav" "$app_log"))"

# --- 3. Opened and played through the window --------------------------------------------
description="a file chosen with the Open button and played with the play button"
open_button
choose_file "$work/short.wav"
start_capture window --until-silent 0.5 --start-within 10 --max-seconds 20
capture_connected
play_button
finish_capture
compare "$work/short-binaural.wav" "$work/window.wav" --rest-silent
echo "ok: $description"

description="a 44.1 kHz file on the 48 kHz server: resampled, at its own pitch and speed"
key ctrl+o
choose_file "$work/at-44k.wav"
start_capture played-44k --until-silent 0.5 --start-within 10 --max-seconds 20
capture_connected
key space
finish_capture
compare "$work/at-44k-resampled-binaural.wav" "$work/played-44k.wav" --rest-silent
echo "ok: $description"

# --- 4. Seeks land on the sample they ask for -------------------------------------------
# Each seek is made while paused; play then starts from the sought sample with the
# processor's memory empty, so the recording must be the render of the file from that sample
# on after silence, and an offset of one sample in the seek shows at the edge.
key ctrl+o
choose_file "$work/long.wav"
seek_then_play() {
    start_capture "seek-$1" --after-sound 0.75
    capture_connected
    key space
    finish_capture
    key space
    wait_for_silence
}
description="right, right, left arrow: 5 s in"
# In quick succession: each key steps from where the one before it asked to go, however late
# the window learns where the player went.
for arrow in Right Right Left; do key $arrow; done
seek_then_play keys
render_from $((5 * rate)) 1
compare "$work/from-$((5 * rate))-binaural.wav" "$work/seek-keys.wav" --partial
echo "ok: $description"

k=50
target=$(awk -v k=$k -v w=$bar_width -v n="$(frames_of "$work/long.wav")" 'BEGIN { printf "%d", int(k / w * n + 0.5) }')
description="a click $k pixels along the position bar: sample $target"
click_bar $k
seek_then_play bar
render_from "$target" 1.5
compare "$work/from-$target-binaural.wav" "$work/seek-bar.wav" --partial
echo "ok: $description"

# Back to the start while it plays: from the silent middle (10 s in), so that the recording is
# silence and then the file from its first sample, as when it starts from silence.
description="Home while playing: back to sample 0"
for arrow in Home Right Right; do key $arrow; done
start_capture home --after-sound 1 --start-within 20
capture_connected
key space
sleep 0.5
key Home
finish_capture
key space
sox "$work/long.wav" "$work/from-start.wav" trim 0 2 pad 2048s
binaural "$work/from-start.wav" "$work/from-start-binaural.wav"
compare "$work/from-start-binaural.wav" "$work/home.wav" --partial
echo "ok: $description"
wait_for_silence

# --- 5. Looping -------------------------------------------------------------------------
loop_length=$(frames_of "$work/loop.wav")
description="looping: the recording repeats with the loop's length exactly ($loop_length samples)"
key ctrl+o
choose_file "$work/loop.wav"
loop_button
start_capture looping --after-sound 3.5
capture_connected
play_button
finish_capture
"$check" period "$work/looping.wav" --period "$loop_length" > "$work/check.log" 2>&1 \
    || { cat "$work/check.log" >&2; fail "$description"; }
sed 's/^/    /' "$work/check.log"
sox "$work/loop.wav" "$work/loop.wav" "$work/loop.wav" "$work/loop.wav" "$work/loop.wav" "$work/loop-5.wav"
binaural "$work/loop-5.wav" "$work/loop-5-binaural.wav"
compare "$work/loop-5-binaural.wav" "$work/looping.wav" --partial
echo "ok: $description"

# --- 6. Files it cannot play, opened while the loop plays -------------------------------
# Each gets a message and changes nothing: the loop goes on, sample for sample, through all
# of them (one recording across the three, which must repeat with the loop's length
# throughout).
sox -R -n -r "$rate" -b 32 -e floating-point -c 3 "$work/three-channels.wav" synth 1 whitenoise
sox -n -r "$rate" -b 32 -e floating-point -c 4 "$work/no-frames.wav" trim 0 0
echo "This is not audio, whatever its name says." > "$work/text.wav"
# The check compares the recording with itself one loop later: it needs three loops' length,
# and the recording goes on a moment after the last attempt.
start_capture unplayable --min-seconds 3.5 --linger 0.5
capture_connected
for bad in three-channels no-frames text; do
    description="$bad.wav opened while the loop plays"
    key ctrl+o
    choose_file "$work/$bad.wav"
    app_says "cannot read $work/$bad.wav: "
    app_alive "$description"
    echo "ok: $description: $(grep -m1 "$bad.wav" "$app_log")"
done
kill -TERM "$capture_pid"
finish_capture
description="the loop played on through the files it could not play"
"$check" period "$work/unplayable.wav" --period "$loop_length" > "$work/check.log" 2>&1 \
    || { cat "$work/check.log" >&2; fail "$description"; }
sed 's/^/    /' "$work/check.log"
echo "ok: $description"
key space
wait_for_silence

# --- 7. A file truncated while it plays -------------------------------------------------
# Playback stops with a message, having played the file as it was up to then; the app stays,
# and the next file plays.
description="a file truncated to a quarter while it plays"
cp "$work/long.wav" "$work/truncated.wav"
header=$(( $(stat -c %s "$work/long.wav") - 16 * $(frames_of "$work/long.wav") ))
key ctrl+o
choose_file "$work/truncated.wav"
key l
start_capture stopped --until-silent 0.5 --start-within 10 --max-seconds 20
capture_connected
key space
capture_sounds
sleep 0.5
truncate -s $(( $(stat -c %s "$work/truncated.wav") / 4 )) "$work/truncated.wav"
finish_capture
app_says "playback stopped: "
app_alive "$description"
# What it played before it stopped: the file's first samples, which end where the recording
# falls silent, less the render's tail. Up to a little before that point (where the missing
# samples start to show, the filters reaching ahead) the recording must be the render of the
# whole file.
read -r _ last _ < <("$check" sound "$work/stopped.wav")
offset=$("$check" lag "$work/long-binaural.wav" "$work/stopped.wav" --to $((last - 2048)))
# How far after a file's last sample the render still sounds (its filters' reach).
reach=$(( $("$check" sound "$work/short-binaural.wav" | cut -d' ' -f2) - $(frames_of "$work/short.wav") + 1 ))
played=$((last - reach - offset + 1))
left=$(( ($(stat -c %s "$work/truncated.wav") - header) / 16 ))
[ "$played" -le "$left" ] || fail "$description: $played samples played, but only $left were left in the file"
compare "$work/long-binaural.wav" "$work/stopped.wav" --partial --to $((last - 2048))
echo "ok: $description: stopped after $played samples ($(grep -m1 'playback stopped' "$app_log"))"

description="the next file, opened and played after that"
open_button
choose_file "$work/short.wav"
start_capture after-truncation --until-silent 0.5 --start-within 10 --max-seconds 20
capture_connected
play_button
finish_capture
compare "$work/short-binaural.wav" "$work/after-truncation.wav" --rest-silent
echo "ok: $description"

# --- 8. The next run --------------------------------------------------------------------
# The app, ended with the long file 5 s in, looping on and the gain turned up, is started
# again with nothing on its command line: it reopens the file there, and plays on from that
# sample when asked, with the gain it had: as orvella-render renders it with the state the
# first run left in the settings.
description="the next run reopens the last file where it was left, looping as it was, with its settings"
key ctrl+o
choose_file "$work/long.wav"
key Right
key l
xdotool mousemove --window "$window" 476 389 click 4 click 4 click 4
# A file it cannot open changes nothing, and its message says the keys before it were taken.
key ctrl+o
choose_file "$work/text.wav"
app_says "cannot read $work/text.wav: " 2
app_home="$work/app-home-$runs"
stop_app
"$check" state "$app_home/.config/Orvella.settings" "$work/saved.state" > /dev/null \
    || fail "$description: the first run left no plug-in state"
"$render" --bits 32f --state "$work/saved.state" "$work/from-$((5 * rate)).wav" "$work/resumed-binaural.wav" \
    > /dev/null || fail "orvella-render --state saved.state"
"$check" match "$work/from-$((5 * rate))-binaural.wav" "$work/resumed-binaural.wav" > /dev/null 2>&1 \
    && fail "$description: the mouse wheel did not turn the gain"
start_app --audio jack
start_capture resumed --after-sound 0.75
capture_connected
key space
finish_capture
compare "$work/resumed-binaural.wav" "$work/resumed.wav" --partial
key space
stop_app
grep -q 'name="loop" val="1"' "$app_home/.config/Orvella.settings" \
    || fail "$description: looping was not restored ($(grep -o 'name="loop" val="[^"]*"' "$app_home/.config/Orvella.settings"))"
echo "ok: $description"
