#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, then runs the terminal or the whole test suite.
#   tools/setup.sh run    build and start Pelmora
#   tools/setup.sh test   build and run every test (what CI runs)
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-run}"

# Everything the build, the tests and the end-to-end checks need. Fonts are asked for by
# name, so recommends (which bring other fonts) stay out.
PACKAGES=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-multimedia-dev libgl-dev
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-dejavu-core
  socat lrzsz
  xvfb xdotool imagemagick x11-utils
  libvterm-dev
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

case "$mode" in
  run)
    exec ./build/pelmora64
    ;;
  test)
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir build --output-on-failure -j"$jobs"
    # The byte filters under libFuzzer with address and undefined-behaviour checks, briefly.
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DPELMORA_FUZZ=ON -DPELMORA_QT=OFF \
      -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF >/dev/null
    cmake --build build-fuzz -j"$jobs"
    tools/run-fuzzers.sh build-fuzz "${FUZZ_SECONDS:-20}"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
