#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; quick when all are there.
set -euo pipefail
PACKAGES=(
  cmake g++ make ninja-build pkg-config ccache lld
  qt6-base-dev libqt6opengl6-dev
  libgl-dev libegl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  libode-dev libjpeg62-turbo-dev libcal3d12-dev libopenal-dev
  libfluidsynth-dev fluidsynth timgm6mb-soundfont
  libgtest-dev libgmock-dev
  libbenchmark-dev  # Google Benchmark: bench/picking
  xvfb xauth fonts-dejavu-core
  openbox      # the program tests that run under a window manager, as a player's desktop does
  libxcb1-dev  # tests that close windows through the X server
  libxtst-dev  # the program fixture's input (the X test extension)
  locales      # a decimal-comma locale for the tests that numbers ignore the user's locale
  python3      # plans and checks the unity batches (cmake/unity_batches.py)
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# Numbers must read and write the same under a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || true
fi
