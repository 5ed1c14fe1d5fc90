#!/usr/bin/env bash
# The Debian package as a user installs it, as root: dpkg -i; the plug-in found where hosts
# look without any path set (lv2ls, JUCE's VST3 and LV2 hosting); the Standalone app and
# orvella-render run from /usr/bin; the manual; then dpkg -r removes every file it installed.
# The machine is left as it was, even when a check fails: an orvella package installed
# before is put back afterwards.
#   install-and-remove.sh <package> <PluginHostTest> <standalone-smoke.sh> <LV2 URI>
set -euo pipefail
package_file="$1"
host_test="$2"
standalone_smoke="$3"
uri="$4"

[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package needs root"; exit 77; }
[ -f "$package_file" ] || { echo "FAIL: no package at $package_file" >&2; exit 1; }

work="$(mktemp -d)"
home="$work/home" # an empty home, so that nothing in ~/.lv2 or ~/.vst3 stands in for /usr
mkdir -p "$home"
previous=""
ours_installed=false

cleanup() {
    local status=$?
    trap - EXIT INT TERM
    if $ours_installed; then
        dpkg --purge orvella > "$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; status=1; }
    fi
    if [ -n "$previous" ]; then
        dpkg -i "$previous" > "$work/restore.log" 2>&1 \
            || { cat "$work/restore.log" >&2; echo "FAIL: could not put back $previous" >&2; status=1; }
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
installed_status() { dpkg-query -W -f='${db:Status-Status}' orvella 2>/dev/null || true; }

# Test suites of several checkouts may share a machine: one of them installs at a time.
exec 9> /tmp/orvella-package-test.lock
flock -w 600 9 || fail "another package test kept the lock for 10 minutes"

# --- a package installed before is set aside -----------------------------------------------
if [ "$(installed_status)" = installed ]; then
    (cd "$work" && dpkg-repack orvella > repack.log 2>&1) || { cat "$work/repack.log" >&2; fail "dpkg-repack orvella"; }
    previous="$(ls "$work"/orvella_*.deb)"
    echo "set aside the installed $(basename "$previous")"
    ours_installed=true # from here on, the cleanup removes whatever orvella is installed
fi
[ -z "$(installed_status)" ] || [ "$(installed_status)" = not-installed ] || dpkg --purge orvella > /dev/null

# What the package holds, and which of those paths the machine already has (shared folders).
mapfile -t paths < <(dpkg-deb --fsys-tarfile "$package_file" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$')
existed=()
for path in "${paths[@]}"; do
    if [ -e "$path" ]; then existed+=("$path"); fi
done

# --- install -------------------------------------------------------------------------------
ours_installed=true
dpkg -i "$package_file" > "$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i"; }
[ "$(installed_status)" = installed ] || fail "orvella is not installed after dpkg -i"
echo "dpkg -i: installed $(dpkg-query -W -f='${Version}' orvella), ${#paths[@]} paths"

# Each format where hosts look, nothing outside the documented places.
for file in /usr/lib/vst3/Orvella.vst3/Contents/x86_64-linux/Orvella.so /usr/lib/lv2/Orvella.lv2/manifest.ttl \
    /usr/lib/vst/Orvella.so /usr/bin/orvella /usr/bin/orvella-render /usr/share/applications/orvella.desktop \
    /usr/lib/vst3/Orvella.vst3/Contents/x86_64-linux/orvella-sofa-reader /usr/lib/lv2/Orvella.lv2/orvella-sofa-reader \
    /usr/lib/vst/orvella-sofa-reader /usr/lib/orvella/orvella-sofa-reader /usr/lib/orvella/orvella-media.so \
    /usr/share/man/man1/orvella-render.1.gz /usr/share/man/man1/orvella.1.gz \
    /usr/share/doc/orvella/copyright /usr/share/doc/orvella/changelog.gz; do
    [ -f "$file" ] || fail "$file is missing"
done
documented=(
    '/usr/bin/orvella' '/usr/bin/orvella-render'
    '/usr/lib/vst3/Orvella\.vst3/.*' '/usr/lib/lv2/Orvella\.lv2/.*' '/usr/lib/vst/Orvella\.so'
    '/usr/lib/vst/orvella-sofa-reader' '/usr/lib/orvella/orvella-sofa-reader' '/usr/lib/orvella/orvella-media\.so'
    '/usr/share/applications/orvella\.desktop' '/usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/orvella\.png'
    '/usr/share/man/man1/orvella(-render)?\.1\.gz' '/usr/share/doc/orvella/.*'
)
strays="$(dpkg -L orvella | while read -r path; do if [ ! -d "$path" ]; then echo "$path"; fi; done \
    | grep -vxE "$(IFS='|'; echo "${documented[*]}")" || true)"
[ -z "$strays" ] || fail "files outside the documented places: $strays"

# --- LV2: Debian's tools, with no LV2_PATH ---------------------------------------------------
env -u LV2_PATH HOME="$home" lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri"
env -u LV2_PATH HOME="$home" lv2info "$uri" > "$work/lv2info.txt" || fail "lv2info $uri"
grep -qE 'Bundle: +file:///usr/lib/lv2/Orvella\.lv2/' "$work/lv2info.txt" \
    || { cat "$work/lv2info.txt" >&2; fail "lv2info finds the plug-in outside /usr/lib/lv2"; }
echo "lv2ls and lv2info: $uri in /usr/lib/lv2/Orvella.lv2"

# --- VST3 and LV2 in JUCE's hosting: every host test, against the installed plug-ins --------
HOME="$home" ORVELLA_TEST_INSTALLED_VST3=/usr/lib/vst3/Orvella.vst3 "$host_test" --gtest_brief=1 \
    > "$work/host.log" 2>&1 || { cat "$work/host.log" >&2; fail "the host tests fail on the installed plug-ins"; }
echo "PluginHostTest on the installed plug-ins: $(grep -oE '[0-9]+ tests?' "$work/host.log" | tail -1) passed"

# --- the Standalone app and its desktop entry -----------------------------------------------
desktop=/usr/share/applications/orvella.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[ "$(command -v "${exec_line%% *}")" = /usr/bin/orvella ] || fail "the desktop entry does not start /usr/bin/orvella"
# A file manager's "Open With" hands the file over as the one argument.
[ "$exec_line" = "orvella %f" ] || fail "the desktop entry's Exec is '$exec_line', not 'orvella %f'"
grep -q '^MimeType=.*audio/x-wav;' "$desktop" || fail "the desktop entry offers Orvella for no WAV files"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
icons=(/usr/share/icons/hicolor/*/apps/"$icon".png)
[ -f "${icons[0]}" ] || fail "no icon $icon in the hicolor theme"
for file in "${icons[@]}"; do
    folder="$(basename "$(dirname "$(dirname "$file")")")"
    [ "$(identify -format '%wx%h' "$file")" = "$folder" ] || fail "$file is not $folder pixels"
done
HOME="$home" bash "$standalone_smoke" /usr/bin/orvella || fail "the Standalone app from /usr/bin"
echo "desktop entry: valid, starts /usr/bin/orvella, icon $icon in ${#icons[@]} sizes"

# --- orvella-render from /usr/bin ------------------------------------------------------------
[ "$(command -v orvella-render)" = /usr/bin/orvella-render ] || fail "orvella-render is not /usr/bin/orvella-render"
orvella-render --help | grep -q '^Usage: orvella-render' || fail "orvella-render --help"
sox -n -r 48000 -b 24 -c 4 "$work/scene.wav" synth 1 pinknoise vol 0.3
orvella-render --quiet "$work/scene.wav" "$work/binaural.wav" || fail "orvella-render scene.wav binaural.wav"
[ "$(soxi -c "$work/binaural.wav")" = 2 ] || fail "the render is not stereo"
# One second plus the built-in filters' 512-sample tail.
[ "$(soxi -s "$work/binaural.wav")" = 48512 ] || fail "the render has $(soxi -s "$work/binaural.wav") samples, not 48512"
rms="$(sox "$work/binaural.wav" -n stats 2>&1 | awk '/RMS lev dB/ {print $4}')"
awk -v rms="$rms" 'BEGIN { exit !(rms > -40) }' || fail "the render is silent (RMS $rms dB)"
echo "orvella-render: --help, 1 s of noise to 48512 stereo samples at $rms dB RMS"
# Any other media file goes through the media module in /usr/lib/orvella.
ffmpeg -nostdin -loglevel error -i "$work/scene.wav" -c:a libopus -mapping_family 2 "$work/scene.webm" \
    || fail "ffmpeg could not make an Opus WebM file"
orvella-render --quiet "$work/scene.webm" "$work/webm.wav" \
    || fail "orvella-render scene.webm webm.wav (is /usr/lib/orvella/orvella-media.so found?)"
[ "$(soxi -s "$work/webm.wav")" = 48512 ] || fail "the WebM render has $(soxi -s "$work/webm.wav") samples, not 48512"
echo "orvella-render: an Opus WebM file read through /usr/lib/orvella/orvella-media.so"
# A SOFA file goes through the reader program in /usr/lib/orvella.
kemar=/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa
if [ -f "$kemar" ]; then
    orvella-render --quiet --sofa "$kemar" "$work/scene.wav" "$work/kemar.wav" \
        || fail "orvella-render --sofa $kemar (is /usr/lib/orvella/orvella-sofa-reader found?)"
    echo "orvella-render --sofa: the KEMAR set read through /usr/lib/orvella/orvella-sofa-reader"
fi

# --- the manual ------------------------------------------------------------------------------
[ "$(man -w orvella-render)" = /usr/share/man/man1/orvella-render.1.gz ] \
    || fail "man does not find orvella-render.1.gz (is /usr/share/man excluded in /etc/dpkg/dpkg.cfg.d?)"
LC_ALL=C MANWIDTH=80 man --warnings -E ascii orvella-render > "$work/man.txt" 2> "$work/man.warnings" || fail "man orvella-render"
[ ! -s "$work/man.warnings" ] || { cat "$work/man.warnings" >&2; fail "man orvella-render warns"; }
grep -q "orvella-render - render a first-order B-format file" "$work/man.txt" || fail "man orvella-render shows no NAME"
echo "man orvella-render: $(wc -l < "$work/man.txt") lines"

# --- remove ----------------------------------------------------------------------------------
dpkg -r orvella > "$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r"; }
left=()
for path in "${paths[@]}"; do
    if [ -e "$path" ] && ! printf '%s\n' "${existed[@]}" | grep -qxF "$path"; then left+=("$path"); fi
done
[ "${#left[@]}" -eq 0 ] || fail "dpkg -r left ${left[*]}"
ours_installed=false
[ "$(installed_status)" = not-installed ] || [ -z "$(installed_status)" ] || fail "dpkg still lists orvella: $(installed_status)"
echo "dpkg -r: every installed path is gone"
