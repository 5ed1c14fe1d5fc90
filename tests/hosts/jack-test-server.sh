# Sourced by the host tests that play on a JACK server with the dummy driver.
#
# JACK keeps a machine-wide table of eight servers, and only a server of the same name reclaims
# the entry of one that died; so the names come from a small fixed set, clients end before the
# server, and no client may start a server of its own. A name is taken by holding its lock
# file, so two runs never start (or reach) one server between them. Clients are another matter:
# JACK names their sockets by the client's name alone, whatever the server, so the suite runs
# its tests on JACK one at a time.
export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
jackd_pid=""
jackd_lock_fd=""

release_jackd_name() {
    if [ -n "$jackd_lock_fd" ]; then
        exec {jackd_lock_fd}>&-
        jackd_lock_fd=""
    fi
}

# One try at the server NAME, logging to LOG; the remaining arguments are jackd's own and the
# driver's (e.g. -d dummy -r 48000 -p 512).
start_jackd_named() {
    local name="$1" log="$2"
    shift 2
    exec {jackd_lock_fd}> "/tmp/orvella-jack-$name.lock"
    if ! flock -n "$jackd_lock_fd"; then
        release_jackd_name
        return 1
    fi
    export JACK_DEFAULT_SERVER="$name"
    if jack_lsp > /dev/null 2>&1; then   # a server of someone else's under this name
        release_jackd_name
        return 1
    fi
    jackd --no-realtime -n "$name" "$@" > "$log" 2>&1 &
    jackd_pid=$!
    for _ in $(seq 100); do
        kill -0 "$jackd_pid" 2>/dev/null || break
        jack_lsp > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
    jackd_pid=""
    release_jackd_name
    return 1
}

# start_test_jackd LOG JACKD-ARGUMENTS...: the first free name of the set. A table filled by
# servers that died long ago is of no use to anyone once no JACK server runs on the machine at
# all, so it is started afresh then. Returns 1 when no server could start.
start_test_jackd() {
    local log="$1"
    shift
    local n
    for n in 1 2 3 4; do start_jackd_named "orvella-test-$n" "$log" "$@" && return 0; done
    if grep -q "Too many servers" "$log" && ! pgrep -x 'jackd|jackdbus' > /dev/null; then
        echo "JACK's server table is full of servers that no longer run: starting it afresh" >&2
        rm -f /dev/shm/jack-shm-registry
        for n in 1 2 3 4; do start_jackd_named "orvella-test-$n" "$log" "$@" && return 0; done
    fi
    return 1
}

stop_test_jackd() {
    if [ -n "$jackd_pid" ]; then
        kill "$jackd_pid" 2>/dev/null || true
        wait "$jackd_pid" 2>/dev/null || true
        jackd_pid=""
    fi
    release_jackd_name
}
