#!/usr/bin/env bash
# Builds the sanitizer test build and runs every test. Installs what a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v ccache >/dev/null || need+=(ccache)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
[ -f /usr/include/term.h ] || need+=(libncurses-dev)
command -v bison >/dev/null || need+=(bison)
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)
dpkg -s libtiff-dev >/dev/null 2>&1 || need+=(libtiff-dev)
[ -f /usr/include/sql.h ] || need+=(unixodbc-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
command -v tmux >/dev/null || need+=(tmux)
command -v gs >/dev/null || need+=(ghostscript)
command -v xmllint >/dev/null || need+=(libxml2-utils)
[ -f /usr/include/jpeglib.h ] || need+=(libjpeg-dev)
command -v djpeg >/dev/null || need+=(libjpeg-turbo-progs)
command -v gif2rgb >/dev/null || need+=(giflib-tools)
dpkg -s openjdk-17-jdk-headless >/dev/null 2>&1 || need+=(openjdk-17-jdk-headless)
command -v clang++ >/dev/null || need+=(clang)
dpkg -s libclang-rt-dev >/dev/null 2>&1 || need+=(libclang-rt-dev)
# The PostgreSQL driver library: libpq to build it, a server for its tests
# (they start a private one; the package's own is not used).
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/postgresql/libpq-fe.h ] || need+=(libpq-dev)
compgen -G "/usr/lib/postgresql/*/bin/initdb" >/dev/null || need+=(postgresql)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

build=build/test
# Jobs for the build and ctest: KORV_JOBS on a shared machine, else every core.
jobs=${KORV_JOBS:-$(nproc)}
# KORV_TEST_SHARDED=ON runs each test program as a few shards (fewer
# program starts, for a loaded machine); CI runs a case at a time.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=ON -DKORV_WERROR=ON \
  -DKORV_TEST_SHARDED="${KORV_TEST_SHARDED:-OFF}" >/dev/null
cmake --build "$build" -j"$jobs"
# Files the tests write for the other target to read (see tests/support/xtarget.h).
export KORV_XTARGET_DIR="$PWD/build/xtarget"
rm -rf "$KORV_XTARGET_DIR"
(
  cd "$build"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --output-on-failure -j"$jobs"
)

# The fuzz targets (tests/fuzz.cmake): a clang build with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz, each target
# run on its seed corpus and a fixed number of generated inputs.
# KORV_SKIP_FUZZ=1 leaves them out of a quick loop; CI runs them.
if [ "${KORV_SKIP_FUZZ:-0}" != 1 ]; then
  fuzz=build/fuzz
  cmake -S . -B "$fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= \
    "-DCMAKE_C_FLAGS=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS=-O1 -gline-tables-only" \
    -DKORV_SANITIZE=ON -DKORV_FUZZ=ON >/dev/null
  # Its objects hold line tables only: ccache may share them between checkouts.
  CCACHE_NOHASHDIR=1 cmake --build "$fuzz" -j"$jobs" --target korv_fuzz
  tests/fuzz_run.sh "$fuzz"
fi

# The Windows target (MinGW-w64, tests under Wine). KORV_SKIP_WINDOWS=1
# leaves it out of a quick loop; CI runs it.
if [ "${KORV_SKIP_WINDOWS:-0}" != 1 ]; then
  ./test-windows.sh
fi
