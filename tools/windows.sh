#!/usr/bin/env bash
# The Windows side of the tree, called as `tools/dev.sh windows` or `tools/dev.sh windows-bench`:
#   setup          installs mingw-w64 and Wine where missing, and nothing else
#   windows        installs mingw-w64 and Wine where missing, cross-builds build-win64/ and
#                  build-win32/, runs their tests under Wine and compares the Windows DIO
#                  example's log with the Linux one (tools/windows-dio.sh)
#   windows-bench  builds the Windows benchmarks and runs them once under Wine
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh

wineserver=/usr/lib/wine/wineserver

# Whether this kernel runs 32-bit x86 programs (wine32 needs that): a 93-byte i386 program whose
# only instructions are exit(0).
kernel_runs_32bit() {
  local probe
  probe=$(mktemp)
  printf '%b' '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
    '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' \
    '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00' \
    '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' \
    '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' \
    '\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$probe"
  chmod +x "$probe"
  local status=0
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return "$status"
}

# mingw-w64 for both bitnesses and Wine; its 32-bit half (i386 multiarch) only where the kernel
# can run it.
setup_windows() {
  local packages=(cmake ninja-build googletest mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
                  wine wine64)
  if kernel_runs_32bit; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      echo "adding the i386 architecture (for wine32)"
      as_root dpkg --add-architecture i386
    fi
    packages+=(wine32:i386)
  else
    echo "this kernel runs no 32-bit programs: wine32 is left out, and the 32-bit build runs only its export checks"
  fi
  install_missing "${packages[@]}"
}

# Makes the Wine prefix $WINEPREFIX if needed and keeps one wine server running for it, with
# Wine's own services started under it here: the services inherit the output of the program
# that starts them, and a test program that did would leave ctest's pipe held open until the
# server ends. A server left by an earlier run is ended first, and the one wineboot started is
# waited out, since `wineserver -p` refuses to start beside a running one.
start_wine() {  # start_wine <loader>
  "$wineserver" -k 2>/dev/null || true
  "$1" wineboot --init
  "$wineserver" -w
  "$wineserver" -p
  "$1" wineboot
}

# The tests of a build folder under Wine, split into one share per core, each run in a Wine
# prefix of its own with its own wine server: named objects are the server's, so the shares
# cannot meet, while tests within one share run one at a time (cases of different tests use the
# same names). Each share's output is printed when all have ended.
run_wine_tests() {  # run_wine_tests <build dir> <loader>
  local dir=$1 loader=$2 shares i status=0
  shares=$(nproc)
  # The first share's prefix is the build folder's own (tools/windows-dio.sh uses it too).
  local prefixes=("$PWD/$dir/wine")
  for ((i = 2; i <= shares; i++)); do prefixes+=("$PWD/$dir/wine$i"); done
  for prefix in "${prefixes[@]}"; do WINEPREFIX=$prefix start_wine "$loader" & done
  wait
  # shellcheck disable=SC2064
  trap "for p in ${prefixes[*]}; do WINEPREFIX=\$p $wineserver -k 2>/dev/null || true; done" EXIT
  # The test lists are written into the build folder when ctest first reads them: once, here.
  WINEPREFIX=${prefixes[0]} ctest --test-dir "$dir" -N >/dev/null
  for ((i = 1; i <= shares; i++)); do
    (WINEPREFIX=${prefixes[$((i - 1))]} ctest --test-dir "$dir" -j 1 -I "$i,,$shares" --output-on-failure \
      --timeout 300 >"$dir/wine-tests-$i.log" 2>&1 || echo "share $i failed" >>"$dir/wine-tests-$i.log") &
  done
  wait
  local failed=()
  for ((i = 1; i <= shares; i++)); do
    echo "== $dir under Wine: share $i of $shares"
    cat "$dir/wine-tests-$i.log"
    if grep -q "^share $i failed$" "$dir/wine-tests-$i.log"; then
      mapfile -t -O "${#failed[@]}" failed < <(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*\([0-9]\+\) - .*/\1/p' \
        "$dir/wine-tests-$i.log")
      [ "${#failed[@]}" -gt 0 ] || status=1  # failed without naming a test
    fi
  done
  # Under load a Wine child process now and then ends before its first line (seen with one share
  # too, on a busy machine): the tests that failed run once more, alone, and fail the run only
  # when they fail again. Their first failure stays in the output above.
  if [ "${#failed[@]}" -gt 0 ]; then
    local list
    list=$(IFS=,; echo "${failed[*]}")
    echo "== $dir under Wine: ${#failed[@]} failed beside the other shares; run again alone: tests $list"
    WINEPREFIX=${prefixes[0]} ctest --test-dir "$dir" -j 1 -I "0,0,0,$list" --output-on-failure --timeout 300 ||
      status=1
  fi
  for prefix in "${prefixes[@]}"; do WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; done
  trap - EXIT
  return "$status"
}

windows() {
  setup_windows
  # No Wine messages in the test output.
  export WINEDEBUG=-all
  local bits triplet loader status=0
  # Line tables only (-g1): full debug information took about a quarter of these builds, and
  # nothing debugs them here.
  local lines_only=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
  for bits in 64 32; do
    if [ "$bits" = 64 ]; then triplet=x86_64-w64-mingw32; else triplet=i686-w64-mingw32; fi
    loader=/usr/lib/wine/wine64
    [ "$bits" = 64 ] || loader=/usr/lib/wine/wine
    if "$loader" --version >/dev/null 2>&1; then
      build build-win$bits -DCMAKE_TOOLCHAIN_FILE=cmake/$triplet.cmake "${lines_only[@]}"
      run_wine_tests build-win$bits "$loader" || status=1
    else
      # Where the loader cannot run, only the export checks are listed (they need no Wine), so
      # only the DLLs they check are built.
      cmake -S . -B build-win$bits -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/$triplet.cmake "${lines_only[@]}" >/dev/null
      cmake --build build-win$bits -j "$(nproc)" --target board_dlls
      ctest --test-dir build-win$bits -j "$(nproc)" --output-on-failure --timeout 300 || status=1
    fi
  done
  # The example application on both systems: the Windows log must equal the Linux one.
  export WINEPREFIX="$PWD/build-win64/wine"
  setup
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build -j "$(nproc)" --target vexa-sim dio_example VX20Mst
  tools/windows-dio.sh build build-win64 || status=1
  return "$status"
}

# The deb-src twins of the machine's configured Debian entries (deb822 stanzas signed with
# Debian's archive key; one-line entries of a .../debian archive): the same mirrors, suites and
# keys, so the source packages come from wherever this machine gets its packages.
add_deb_src_entries() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|$)/ && /debian-archive-keyring/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done | as_root tee /etc/apt/sources.list.d/vexa-deb-src.sources >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n -E 's#^[[:space:]]*deb[[:space:]]+(.*/debian/?[[:space:]].*)$#deb-src \1#p' /etc/apt/sources.list |
      as_root tee /etc/apt/sources.list.d/vexa-deb-src.list >/dev/null
  fi
}

# Google Benchmark for MinGW, built from Debian's source package (Debian ships no MinGW build)
# into <dir>/benchmark; the source package comes through deb-src entries added for it.
benchmark_mingw() {  # benchmark_mingw <dir>
  local dir=$PWD/$1
  [ -e "$dir/benchmark/lib/cmake/benchmark/benchmarkConfig.cmake" ] && return
  mkdir -p "$dir/benchmark-src"
  if ! ls "$dir"/benchmark-src/benchmark_*.orig.tar.gz >/dev/null 2>&1; then
    if ! apt-get source --print-uris benchmark >/dev/null 2>&1; then
      echo "adding deb-src entries beside the machine's own Debian entries"
      add_deb_src_entries
      as_root apt-get update -qq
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

windows_bench() {
  setup_windows
  benchmark_mingw build-winbench
  cmake -S . -B build-winbench -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
    -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_BENCH=ON \
    -Dbenchmark_DIR="$PWD/build-winbench/benchmark/lib/cmake/benchmark" >/dev/null
  cmake --build build-winbench -j "$(nproc)" --target windows_dio_bench windows_driver_bench
  export WINEDEBUG=-all WINEPREFIX="$PWD/build-winbench/wine"
  /usr/lib/wine/wine64 build-winbench/bin/windows_dio_bench.exe
  exec /usr/lib/wine/wine64 build-winbench/bin/windows_driver_bench.exe
}

case "${1:-}" in
  setup) setup_windows ;;
  windows) windows ;;
  windows-bench) windows_bench ;;
  *)
    echo "usage: tools/windows.sh setup|windows|windows-bench (or tools/dev.sh windows|windows-bench)" >&2
    exit 2
    ;;
esac
