#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and sanitizers and fuzzes one of them.
#   tools/run-fuzz.sh <Name> [seconds] [cmake options...]   e.g. tools/run-fuzz.sh SofaReader 600
# Further arguments go to cmake, for instance -DORVELLA_WITH_JUCE=OFF (the SOFA reader needs
# no JUCE, which builds much faster). The whole build is instrumented for coverage and the
# sanitizers. ORVELLA_FUZZ_FLAGS adds libFuzzer flags,
# e.g. ORVELLA_FUZZ_FLAGS="-timeout=30 -fork=1 -ignore_timeouts=1" (ASAN_OPTIONS passes through).
# New crashing inputs land in build-fuzz/artifacts/; add the fixed ones to the corpus.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
name="${1:?usage: tools/run-fuzz.sh <Name> [seconds]}"
seconds="${2:-300}"

# netCDF-4/HDF5 leaks a little on files it fails to open; that is not ours to fix and would
# stop every run, so leak detection is off unless ASAN_OPTIONS says otherwise.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"

tools/install-deps.sh
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVELLA_FUZZ=ON -DORVELLA_WITH_BENCHMARKS=OFF "${@:3}"
cmake --build build-fuzz --target "${name}Fuzz"
mkdir -p build-fuzz/artifacts "build-fuzz/corpus/${name}"
exec "$(find build-fuzz -name "${name}Fuzz" -type f -executable | head -n1)" \
    -max_total_time="$seconds" -artifact_prefix=build-fuzz/artifacts/ ${ORVELLA_FUZZ_FLAGS:-} \
    "build-fuzz/corpus/${name}" "tests/fuzz/corpus/${name}"
