#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
#   tools/install-deps.sh                everything
#   tools/install-deps.sh --build-only   what building needs
#   tools/install-deps.sh --package      what building and making the Debian package need
# Idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config git
  juce-modules-source libfftw3-dev libnetcdf-dev netcdf-bin fst-dev lv2-dev
  libx11-dev libxcursor-dev libxcomposite-dev libxrender-dev libxinerama-dev libxrandr-dev
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
  libgl-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev libsoxr-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  fonts-roboto-unhinted
)
package_packages=(
  dpkg-dev lintian
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libzita-convolver-dev
  xvfb xauth libgl1-mesa-dri mesa-utils imagemagick x11-utils xdotool
  lilv-utils liblilv-dev sordi jalv jackd2 jack-tools sox ffmpeg mpv pipewire-bin
  clang-14 libclang-rt-14-dev
  libmysofa1
  fonts-dejavu-core
  dpkg-repack desktop-file-utils man-db
)

wanted=("${build_packages[@]}")
case "${1:-}" in
  --build-only) ;;
  --package) wanted+=("${package_packages[@]}") ;;
  *) wanted+=("${package_packages[@]}" "${test_packages[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#wanted[@]} packages present"
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks about realtime limits; a headless test server does not need them.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
