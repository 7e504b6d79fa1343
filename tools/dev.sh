#!/usr/bin/env bash
# Sets up a Debian machine for this tree (installing only what is missing; `setup` does only
# that), builds it and then runs the main job (`main`), every test (`test`), the serial stream
# test at its full 256 KiB (`stream`, about nine minutes), the test suite under ASan+UBSan
# (`sanitize`), the support, frame and unit tests under ThreadSanitizer (`tsan`), every fuzz
# target for a number of seconds each (`fuzz [seconds]`, default 60), the benchmarks (`bench`)
# or the named-semaphore kill storm for minutes (`soak [seconds]`, default 300), or the Windows
# DLLs and programs cross-built with mingw-w64 and their tests run under Wine (`windows`), or
# the Windows benchmark run once under Wine (`windows-bench`); the last two are tools/windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/common.sh

run_tests() {  # run_tests <dir>
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$1" -j "$(nproc)" --output-on-failure --timeout 300
}

# Line tables are all a failing test's backtrace needs (-g1); full debug information made about a
# quarter of the build. Configure build/ by hand for a debugger.
line_tables=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

case "${1:-}" in
  setup)
    setup
    ;;
  main)
    setup
    build build "${line_tables[@]}"
    exec tools/main-job.sh build
    ;;
  test)
    setup
    build build "${line_tables[@]}"
    run_tests build
    ;;
  stream)
    # The serial stream at its full length, once: 256 KiB takes about nine minutes with the
    # line's TimeOutTimes at 2, whose 200 ms acknowledge wait a thread stalled by the work CI runs
    # beside it (the sanitizer stages) stays within.
    setup
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build -j "$(nproc)" --target sio_stream_tests
    VEXA_SIO_STREAM_BYTES=262144 VEXA_SIO_STREAM_TIMEOUT_TIMES=2 VEXA_TEST_TIME_LIMIT=1500 build/bin/sio_stream_tests
    ;;
  sanitize)
    setup
    # Line tables are all a sanitizer's report needs (-g1): full debug information took about a
    # quarter of the build.
    build build-asan -DVEXA_SANITIZE=ON -DVEXA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
    ;;
  tsan)
    setup
    cmake -S . -B build-tsan -G Ninja -DVEXA_TSAN=ON -DVEXA_BUILD_GUI=OFF -DVEXA_BUILD_BENCH=OFF \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
    cmake --build build-tsan -j "$(nproc)" --target tests/support/all tests/vexa/all tests/sim/all
    # Any report fails the test whose process made it (helpers and children included).
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
    # vexa_install_and_example builds the example outside the tree's flags, without the TSan
    # runtime that libVexa needs; it checks the package, which `test` and `sanitize` run.
    # One run over the three suites (label runtime), so neither core waits at the end of each.
    QT_QPA_PLATFORM=offscreen ctest --test-dir build-tsan -L runtime -j "$(nproc)" --output-on-failure \
      --timeout 300 -E '^vexa_install_and_example$'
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
  windows | windows-bench)
    exec bash tools/windows.sh "$1"
    ;;
  *)
    echo "usage: tools/dev.sh setup|main|test|stream|sanitize|tsan|fuzz [seconds]|bench|soak [seconds]|windows|windows-bench" >&2
    exit 2
    ;;
esac
