#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, then runs the terminal or the whole test suite.
#   tools/setup.sh run    build the programs (build-run/) and start Pelmora
#   tools/setup.sh test   build and run every test (build/, build-clang/, build-fuzz/; what CI runs)
#   tools/setup.sh package  build and leave the Debian package build-package/pelmora_VERSION_amd64.deb
# Each command keeps its own build folder with its own options, so running it again, or after
# another one, rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-run}"

# Everything the build, the tests and the end-to-end checks need. Fonts are asked for by
# name, so recommends (which bring other fonts) stay out.
PACKAGES=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-multimedia-dev libgl-dev libx11-dev
  libgtest-dev googletest libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  fonts-dejavu-core
  socat lrzsz
  xvfb xdotool imagemagick x11-utils x11-xkb-utils strace
  libvterm-dev
  librsvg2-bin desktop-file-utils appstream lintian man-db file dpkg-dev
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

case "$mode" in
  run)
    # The two programs only: no tests, no benchmarks.
    cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_TESTS=OFF \
      -DPELMORA_BENCH=OFF >/dev/null
    cmake --build build-run -j"$jobs" --target pelmora64 pelmora-replay
    exec ./build-run/pelmora64
    ;;
  test)
    # CI holds both compilers to no warnings at all.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_WERROR=ON >/dev/null
    cmake --build build -j"$jobs"
    export QT_QPA_PLATFORM=offscreen
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    ctest_status=0
    ctest --test-dir build --output-on-failure -j"$jobs" | tee "$log" || ctest_status=$?
    # The same suite built by clang, which rejects some code gcc lets through; the benchmarks
    # are built there too, not run.
    cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPELMORA_WERROR=ON >/dev/null
    cmake --build build-clang -j"$jobs"
    ctest --test-dir build-clang --output-on-failure -j"$jobs" | tee -a "$log" || ctest_status=$?
    # The byte filters under libFuzzer with address and undefined-behaviour checks, briefly.
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DPELMORA_FUZZ=ON -DPELMORA_QT=OFF \
      -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF >/dev/null
    cmake --build build-fuzz -j"$jobs"
    fuzz_status=0
    tools/run-fuzzers.sh build-fuzz "${FUZZ_SECONDS:-20}" | tee -a "$log" || fuzz_status=$?
    # One summary line per suite (gcc, clang): their counts add up.
    sum() { awk '{ s += $1 } END { print s + 0 }'; }
    total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | sum)
    failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | sum)
    fuzz_passed=$(sed -n 's/^fuzz targets: \([0-9]*\) passed, \([0-9]*\) failed$/\1/p' "$log")
    fuzz_failed=$(sed -n 's/^fuzz targets: \([0-9]*\) passed, \([0-9]*\) failed$/\2/p' "$log")
    total=${total:-0} failed=${failed:-0} fuzz_passed=${fuzz_passed:-0} fuzz_failed=${fuzz_failed:-0}
    echo "all: $((total - failed + fuzz_passed)) passed, $((failed + fuzz_failed)) failed"
    [ "$ctest_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ]
    ;;
  package)
    cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_TESTS=OFF \
      -DPELMORA_BENCH=OFF >/dev/null
    cmake --build build-package -j"$jobs"
    (cd build-package && cpack -G DEB >/dev/null)
    ls build-package/pelmora_*_amd64.deb
    ;;
  *)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac
