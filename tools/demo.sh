#!/usr/bin/env bash
# The main job in one command: installs the build packages, builds orvella-render and the
# demo scene generator (nothing else), synthesises a short ambiX scene, renders it to
# binaural with the built-in filters and prints where the binaural file is.
# Nothing is downloaded but Debian packages.
# Usage: tools/demo.sh   (ORVELLA_DEMO_BUILD_DIR overrides the build folder, build-demo)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir="${ORVELLA_DEMO_BUILD_DIR:-build-demo}"
out_dir="out/demo"

tools/install-deps.sh --build-only
# A build folder of its own, configured without the test suite, so that the demo needs no
# test packages and leaves the configuration of build/ alone.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORVELLA_WITH_TESTS=OFF -DORVELLA_WITH_BENCHMARKS=OFF
cmake --build "$build_dir" -j "$(nproc)" --target orvella-render orvella-demo-scene

mkdir -p "$out_dir"
scene="$out_dir/demo-scene-ambix.wav"
binaural="$out_dir/demo-scene-binaural.wav"
"$build_dir/tools/demo-scene/orvella-demo-scene" "$scene" > /dev/null
"$build_dir/tools/render/orvella-render" --hrtf kestrava "$scene" "$binaural"

echo
echo "B-format scene:   $(realpath "$scene")"
echo "Binaural render:  $(realpath "$binaural")"
