#!/usr/bin/env bash
# Sets up a Debian machine for this tree (installing only what is missing), builds it and then
# runs the main job (`main`), every test (`test`), the test suite under ASan+UBSan (`sanitize`),
# the support, frame and unit tests under ThreadSanitizer (`tsan`), every fuzz target for a
# number of seconds each (`fuzz [seconds]`, default 60), the benchmarks (`bench`) or the
# named-semaphore kill storm for minutes (`soak [seconds]`, default 300), or the Windows DLLs and
# programs cross-built with mingw-w64 and their tests run under Wine (`windows`), or the Windows
# benchmark run once under Wine (`windows-bench`).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev python3-pytest
          qt6-base-dev fonts-noto-cjk clang libclang-rt-dev socat xvfb xauth)

setup() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# The Windows build: mingw-w64 for both bitnesses and Wine with its 32-bit half (i386 multiarch).
windows_packages=(cmake ninja-build googletest mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
                  wine wine64 wine32:i386)

setup_windows() {
  local missing=() sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "adding the i386 architecture (for wine32)"
    $sudo dpkg --add-architecture i386
  fi
  for p in "${windows_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Google Benchmark for MinGW, built from Debian's source package (Debian ships no MinGW build)
# into <dir>/benchmark; the source package comes through a deb-src entry added for it.
benchmark_mingw() {  # benchmark_mingw <dir>
  local dir=$PWD/$1 sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  [ -e "$dir/benchmark/lib/cmake/benchmark/benchmarkConfig.cmake" ] && return
  mkdir -p "$dir/benchmark-src"
  if ! ls "$dir"/benchmark-src/benchmark_*.orig.tar.gz >/dev/null 2>&1; then
    if ! apt-get source --print-uris benchmark >/dev/null 2>&1; then
      echo "adding a deb-src entry for Debian's source packages"
      printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
      $sudo apt-get update -qq
    fi
    (cd "$dir/benchmark-src" && apt-get source --download-only benchmark)
  fi
  rm -rf "$dir/benchmark-src/source"
  mkdir -p "$dir/benchmark-src/source"
  tar -xzf "$dir"/benchmark-src/benchmark_*.orig.tar.gz -C "$dir/benchmark-src/source" --strip-components=1
  cmake -S "$dir/benchmark-src/source" -B "$dir/benchmark-src/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/x86_64-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$dir/benchmark" -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON >/dev/null
  cmake --build "$dir/benchmark-src/build" -j "$(nproc)" --target install >/dev/null
}

build() {  # build <dir> [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

run_tests() {  # run_tests <dir>
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$1" -j "$(nproc)" --output-on-failure --timeout 300
}

case "${1:-}" in
  main)
    setup
    build build
    exec tools/main-job.sh build
    ;;
  test)
    setup
    build build
    run_tests build
    ;;
  sanitize)
    setup
    build build-asan -DVEXA_SANITIZE=ON -DVEXA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
    ;;
  tsan)
    setup
    cmake -S . -B build-tsan -G Ninja -DVEXA_TSAN=ON -DVEXA_BUILD_GUI=OFF -DVEXA_BUILD_BENCH=OFF >/dev/null
    cmake --build build-tsan -j "$(nproc)" --target tests/support/all tests/vexa/all tests/sim/all
    # Any report fails the test whose process made it (helpers and children included).
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
    # vexa_install_and_example builds the example outside the tree's flags, without the TSan
    # runtime that libVexa needs; it checks the package, which `test` and `sanitize` run.
    for dir in support vexa sim; do
      QT_QPA_PLATFORM=offscreen ctest --test-dir "build-tsan/tests/$dir" -j "$(nproc)" --output-on-failure \
        --timeout 300 -E '^vexa_install_and_example$'
    done
    ;;
  fuzz)
    setup
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVEXA_FUZZ=ON \
      -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_GUI=OFF -DVEXA_BUILD_BENCH=OFF >/dev/null
    cmake --build build-fuzz --target fuzz_targets -j "$(nproc)"
    exec fuzz/run.sh build-fuzz "${2:-60}"
    ;;
  bench)
    setup
    build build-bench -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_TESTS=OFF
    # Every bench runs even when one fails; the failed ones are named at the end.
    failed=()
    for b in build-bench/bin/*_bench; do "$b" || failed+=("$(basename "$b") (exit $?)"); done
    if ((${#failed[@]})); then
      echo "failed benchmarks: ${failed[*]}" >&2
      exit 1
    fi
    ;;
  soak)
    setup
    cmake -S . -B build-soak -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=OFF -DVEXA_BUILD_GUI=OFF >/dev/null
    cmake --build build-soak -j "$(nproc)" --target smph_soak
    exec build-soak/bin/smph_soak "${2:-300}"
    ;;
  windows)
    setup_windows
    # One Wine prefix per build folder, made on first use; no Wine messages in the test output.
    export WINEDEBUG=-all
    for bits in 64 32; do
      if [ "$bits" = 64 ]; then triplet=x86_64-w64-mingw32; else triplet=i686-w64-mingw32; fi
      build build-win$bits -DCMAKE_TOOLCHAIN_FILE=cmake/$triplet.cmake
      export WINEPREFIX="$PWD/build-win$bits/wine"
      loader=/usr/lib/wine/wine64
      [ "$bits" = 64 ] || loader=/usr/lib/wine/wine
      if "$loader" --version >/dev/null 2>&1; then
        # The prefix made before the tests (not inside a test list's time limit), and one wine
        # server kept for the whole run with Wine's own services started under it here: the
        # services inherit the output of the program that starts them, and a test program that
        # did would leave ctest's pipe held open until the server ends. A server left by an
        # earlier run is ended first, and the one wineboot started is waited out, since
        # `wineserver -p` refuses to start beside a running one.
        /usr/lib/wine/wineserver -k 2>/dev/null || true
        "$loader" wineboot --init
        /usr/lib/wine/wineserver -w
        /usr/lib/wine/wineserver -p
        trap '/usr/lib/wine/wineserver -k || true' EXIT
        "$loader" wineboot
      fi
      # One at a time: named objects are the system's, shared by every process of the Wine
      # prefix, and tests of different cases use the same names. Where the 32-bit loader cannot
      # run (a kernel without 32-bit programs), only the export checks are listed.
      ctest --test-dir build-win$bits -j 1 --output-on-failure --timeout 300
      /usr/lib/wine/wineserver -k 2>/dev/null || true
      trap - EXIT
    done
    export WINEPREFIX="$PWD/build-win64/wine"
    # The example application on both systems: the Windows log must equal the Linux one.
    setup
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build -j "$(nproc)" --target vexa-sim dio_example VX20Mst
    tools/windows-dio.sh build build-win64
    ;;
  windows-bench)
    setup_windows
    benchmark_mingw build-winbench
    cmake -S . -B build-winbench -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
      -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_BENCH=ON \
      -Dbenchmark_DIR="$PWD/build-winbench/benchmark/lib/cmake/benchmark" >/dev/null
    cmake --build build-winbench -j "$(nproc)" --target windows_dio_bench
    export WINEDEBUG=-all WINEPREFIX="$PWD/build-winbench/wine"
    exec /usr/lib/wine/wine64 build-winbench/bin/windows_dio_bench.exe
    ;;
  *)
    echo "usage: tools/dev.sh main|test|sanitize|tsan|fuzz [seconds]|bench|soak [seconds]|windows|windows-bench" >&2
    exit 2
    ;;
esac
