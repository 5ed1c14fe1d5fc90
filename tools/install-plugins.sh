#!/usr/bin/env bash
# Copies the built plug-ins into the current user's standard plug-in folders, where Linux
# hosts look for them:
#   VST3 -> ~/.vst3/Orvella.vst3     LV2 -> ~/.lv2/Orvella.lv2     VST2 -> ~/.vst/Orvella.so
#   Standalone app -> ~/.local/bin/Orvella      offline renderer -> ~/.local/bin/orvella-render
#   (with its media module in ~/.local/lib/orvella)
# Usage: tools/install-plugins.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build_dir="${1:-build}"
artefacts="$build_dir/plugin/Orvella_artefacts/Release"
[ -d "$artefacts" ] || { echo "No built plug-ins in $artefacts: build the project first." >&2; exit 1; }

install_copy() {
    local source="$1" folder="$2"
    [ -e "$source" ] || { echo "missing $source" >&2; exit 1; }
    mkdir -p "$folder"
    rm -rf "$folder/$(basename "$source")"
    cp -R "$source" "$folder/"
    echo "installed $folder/$(basename "$source")"
}

install_copy "$artefacts/VST3/Orvella.vst3" "$HOME/.vst3"
install_copy "$artefacts/LV2/Orvella.lv2" "$HOME/.lv2"
install_copy "$artefacts/VST/Orvella.so" "$HOME/.vst"
install_copy "$artefacts/Standalone/Orvella" "$HOME/.local/bin"
install_copy "$build_dir/tools/render/orvella-render" "$HOME/.local/bin"
# The SOFA reader program: the bundles hold their own copies; the VST2 library looks beside
# itself, the programs in ~/.local/bin look in ~/.local/lib/orvella.
install_copy "$build_dir/tools/sofa-reader/orvella-sofa-reader" "$HOME/.vst"
install_copy "$build_dir/tools/sofa-reader/orvella-sofa-reader" "$HOME/.local/lib/orvella"
# The media module orvella-render loads for files other than WAV, AIFF and FLAC.
install_copy "$build_dir/source/media/ffmpeg/orvella-media.so" "$HOME/.local/lib/orvella"
