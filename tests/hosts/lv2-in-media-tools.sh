#!/usr/bin/env bash
# The LV2 bundle in the Linux tools people use on media files, with the plug-in's defaults: a
# B-format file with noise from the left goes through HOST, and what comes out must be what
# orvella-render makes of the same file, within float rounding, after the plug-in's latency.
#   lv2-in-media-tools.sh HOST <folder holding Orvella.lv2> <plug-in URI> <orvella-render> <CaptureCheck>
# HOST: ffmpeg (its lv2 filter), mpv (the same filter through lavfi, into a file), lv2apply
# (lilv-utils), pipewire (filter-chain on a private daemon without a session manager or
# hardware). Exits 77 (skipped) when HOST is not installed.
set -euo pipefail
host="$1"
export LV2_PATH="$2"   # this build's bundle and nothing else
uri="$3"
render="$4"
capture_check="$5"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL ($host): $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- the end of $(basename "$log"):"; tail -n 20 "$log"; } >&2
    done
    exit 1
}
needs() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
}
case "$host" in
    ffmpeg | lv2apply | mpv) needs "$host" ;;
    pipewire) needs pipewire pw-cat pw-record pw-cli pw-link ;;
    *) echo "unknown host $host" >&2; exit 2 ;;
esac
# FFmpeg's option parsers unescape twice: a colon in the URI is written \\: there.
lavfi_uri="${uri//:/\\\\:}"

# --- the file and the reference ----------------------------------------------------------
# A quarter of a second of silence before the noise, in which the plug-in's glides settle as
# orvella-render's do before its input, and one after it for the latency and the filters' tail.
# ambiX: W and Y carry the noise (azimuth 90 degrees), Z and X are silent.
sox -R -n -r 48000 -b 32 -e floating-point -c 1 "$work/noise.wav" synth 1 whitenoise vol 0.3 pad 0.25 0.25
sox "$work/noise.wav" -b 32 -e floating-point "$work/left.wav" remix 1 1 0 0
"$render" --quiet --bits 32f --same-length "$work/left.wav" "$work/reference.wav" > "$work/render.log" 2>&1 \
    || fail "orvella-render"

# --- the hosts ---------------------------------------------------------------------------
# Each writes the plug-in's two outputs, 32-bit float, to $work/out.wav.
run_ffmpeg() {
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/left.wav" -af "lv2=p=$lavfi_uri" \
        -c:a pcm_f32le "$work/out.wav" > "$work/ffmpeg.log" 2>&1 || fail "ffmpeg"
}

run_lv2apply() {
    lv2apply -i "$work/left.wav" -o "$work/out.wav" "$uri" > "$work/lv2apply.log" 2>&1 || fail "lv2apply"
}

# mpv hands the lv2 filter's output (two channels without a layout) to its own chain only with
# a layout; its rate, channels and format are pinned so that it neither resamples nor remixes.
run_mpv() {
    mpv --no-config --no-terminal --no-video --log-file="$work/mpv.log" \
        --ao=pcm --ao-pcm-file="$work/out.wav" --audio-format=float --audio-samplerate=48000 \
        --audio-channels=stereo "--af=lavfi=[lv2=p=$lavfi_uri,aformat=channel_layouts=stereo]" \
        "$work/left.wav" || fail "mpv"
    # mpv plays on without a filter that fails to start.
    if grep -q "Disabling filter" "$work/mpv.log"; then fail "mpv left the lv2 filter out"; fi
}

# --- PipeWire ----------------------------------------------------------------------------
# A daemon of its own (private socket and runtime folder, no D-Bus), the filter-chain in a
# second process as PipeWire runs it, pw-cat playing the file and pw-record recording. With no
# session manager, the test does its work: each stream gets its ports (PortConfig) and the
# links. The driver comes last, so that nothing runs before every link is made.
pw_node_id() {
    timeout 5 pw-cli ls Node 2>/dev/null \
        | awk -v name="\"$1\"" '/^\tid / {id = $2; sub(",", "", id)} $1 == "node.name" && $3 == name {print id}'
}

pw_wait_node() {
    local id=""
    for _ in $(seq 100); do
        id=$(pw_node_id "$1")
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "PipeWire has no node $1"
}

# pw_dsp_ports NODE DIRECTION CHANNEL...: one port a channel, as a session manager would set.
pw_dsp_ports() {
    local node="$1" direction="$2"
    shift 2
    local id positions
    id=$(pw_wait_node "$node")
    positions=$(printf '"%s", ' "$@")
    timeout 5 pw-cli set-param "$id" PortConfig "{ \"direction\": \"$direction\", \"mode\": \"dsp\",
        \"format\": { \"mediaType\": \"audio\", \"mediaSubtype\": \"raw\", \"format\": \"F32P\",
        \"rate\": 48000, \"channels\": $#, \"position\": [ ${positions%, } ] } }" > /dev/null \
        || fail "PortConfig of $node"
    for _ in $(seq 100); do timeout 5 pw-link -io | grep -q "^$node:" && return 0; sleep 0.1; done
    fail "PipeWire gave $node no ports"
}

# PipeWire's graph runs in real time, and a client late for a cycle loses that cycle's samples
# (there is no waiting for it as a synchronous JACK server waits): at 1024 samples a cycle
# (21 ms) a test machine busy starting a dozen programs now and then tore the recording. A
# cycle of 8192 (171 ms) leaves every client time to spare.
pipewire_quantum=8192
run_pipewire() {
    compgen -G "/usr/lib/*/pipewire-0.3/libpipewire-module-filter-chain.so" > /dev/null \
        || { echo "SKIP: PipeWire's filter-chain module is not installed"; exit 77; }
    export XDG_RUNTIME_DIR="$work/run" PIPEWIRE_RUNTIME_DIR="$work/run" PIPEWIRE_REMOTE="orvella-lv2-test-$$"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    local converters='context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert support.* = support/libspa-support }'
    cat > "$work/daemon.conf" <<EOF
context.properties = {
    core.daemon = true
    core.name = $PIPEWIRE_REMOTE
    support.dbus = false
    default.clock.rate = 48000
    default.clock.allowed-rates = [ 48000 ]
    default.clock.quantum = $pipewire_quantum
    default.clock.min-quantum = $pipewire_quantum
    default.clock.max-quantum = $pipewire_quantum
}
$converters
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-spa-node-factory }
]
EOF
    cat > "$work/filter-chain.conf" <<EOF
context.properties = { support.dbus = false }
$converters
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-filter-chain
        args = {
            node.description = "Orvella"
            filter.graph = { nodes = [ { type = lv2 name = orvella plugin = "$uri" } ] }
            capture.props = {
                node.name = orvella_in
                media.class = Audio/Sink
                audio.channels = 4
                audio.position = [ AUX0 AUX1 AUX2 AUX3 ]
            }
            playback.props = {
                node.name = orvella_out
                audio.channels = 2
                audio.position = [ FL FR ]
            }
        }
    }
]
EOF
    pipewire -c "$work/daemon.conf" > "$work/pipewire.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$PIPEWIRE_REMOTE" ] && break; sleep 0.1; done
    pipewire -c "$work/filter-chain.conf" > "$work/filter-chain.log" 2>&1 &
    local filter_chain=$!
    pids+=($filter_chain)
    pw-record -P "{ node.name = orvella_test_record }" --target 0 --rate 48000 --channels 2 \
        --channel-map FL,FR --format f32 "$work/out.wav" > "$work/pw-record.log" 2>&1 &
    local recorder=$!
    pids+=($recorder)
    pw-cat -p -P "{ node.name = orvella_test_play }" --target 0 --channel-map AUX0,AUX1,AUX2,AUX3 \
        "$work/left.wav" > "$work/pw-cat.log" 2>&1 &
    local player=$!
    pids+=($player)

    pw_dsp_ports orvella_in Input AUX0 AUX1 AUX2 AUX3
    pw_dsp_ports orvella_out Output FL FR
    pw_dsp_ports orvella_test_play Output AUX0 AUX1 AUX2 AUX3
    pw_dsp_ports orvella_test_record Input FL FR
    local channel
    for channel in AUX0 AUX1 AUX2 AUX3; do
        timeout 5 pw-link "orvella_test_play:output_$channel" "orvella_in:playback_$channel" || fail "link $channel"
    done
    for channel in FL FR; do
        timeout 5 pw-link "orvella_out:output_$channel" "orvella_test_record:input_$channel" || fail "link $channel"
    done
    timeout 5 pw-cli create-node spa-node-factory "{ factory.name = support.node.driver
        node.name = orvella-test-driver priority.driver = 20000 object.linger = true }" > /dev/null \
        || fail "no driver"

    # The graph runs in real time: the 1.5 s file takes as long. The recording ends half a
    # second of graph time (more than the cycles the output lags the input) after pw-cat has
    # played all of the file.
    local waited=0
    while kill -0 "$player" 2>/dev/null; do
        kill -0 "$filter_chain" 2>/dev/null || fail "the filter-chain's process ended while playing"
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt 200 ] || fail "pw-cat still plays after 20 s"
    done
    wait "$player" || fail "pw-cat"
    local size
    size=$(stat -c %s "$work/out.wav")
    for _ in $(seq 200); do
        [ "$(stat -c %s "$work/out.wav")" -gt $((size + 48000 / 2 * 8)) ] && break
        sleep 0.1
    done
    # pw-record closes its file on SIGINT, and then exits with status 1 whatever it recorded.
    kill -INT "$recorder"
    wait "$recorder" || true
}

"run_$host"

# --- the check ---------------------------------------------------------------------------
# FFmpeg, mpv and lv2apply hand on the plug-in's output as it comes: 512 samples late. PipeWire
# adds whole cycles of its own (the filter-chain's output goes out a cycle later), so the
# offset is searched there and must be the latency plus whole cycles.
if [ "$host" = pipewire ]; then
    "$capture_check" match "$work/reference.wav" "$work/out.wav" --tolerance 1e-6 --rest-silent \
        > "$work/check.log" 2>&1 || fail "$(cat "$work/check.log")"
    offset=$(awk '/^offset/ {sub(",", "", $2); print $2}' "$work/check.log")
    [ "$offset" -ge 512 ] && [ $(((offset - 512) % pipewire_quantum)) -eq 0 ] \
        || fail "offset $offset is not the 512 samples of latency and whole cycles"
else
    "$capture_check" match "$work/reference.wav" "$work/out.wav" --lag 512 --tolerance 1e-6 --rest-silent \
        > "$work/check.log" 2>&1 || fail "$(cat "$work/check.log")"
fi
cat "$work/check.log"
echo "$host: the plug-in's output equals orvella-render's"
