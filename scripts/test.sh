#!/usr/bin/env bash
# Installs what is missing, checks the formatting of every tracked source, then builds (warnings
# as errors, every header compiled on its own) and runs every test twice: a normal build and one
# under AddressSanitizer and UndefinedBehaviorSanitizer; then the thread, queue, timer and loop
# tests under ThreadSanitizer, and the fuzz targets. Any failure, any sanitizer report and any
# object a test program leaves alive fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=${ZT_JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
echo "== format"
"$top/scripts/check-format.sh" || status=1
for kind in release sanitize; do
  echo "== $kind build"
  "$top/scripts/build.sh" "$kind"
  echo "== $kind tests"
  ctest --test-dir "$top/build/$kind" --output-on-failure -j "$jobs" --timeout 300 || status=1
done
# ThreadSanitizer: only the programs of the threaded code are built, and of them the suites that
# the named test files define. A race shows only when threads meet, so each set runs many times.
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}
suitesOf() { sed -n 's/^TEST\(_F\)\?(\([A-Za-z0-9_]*\),.*/\2.*/p' "$@" | sort -u | paste -sd: -; }
# The program's summary when every round passed clean, else all it wrote.
tsanRun() {
  local program=$1 log
  shift
  log=$(mktemp)
  if "$top/build/tsan/tests/$program" --gtest_filter="$(suitesOf "$@")" --gtest_repeat=50 --gtest_brief=1 \
    >"$log" 2>&1; then
    echo "$program: 50 rounds, $(tail -n 1 "$log")"
  else
    cat "$log"
    status=1
  fi
  rm -f "$log"
}
echo "== tsan build"
"$top/scripts/build.sh" tsan --target foundation_tests host_kernel_tests host_winsys_tests platform_tests gpu_tests \
  media_tests
echo "== tsan tests"
tsanRun foundation/foundation_tests "$top"/tests/foundation/threads/*_test.cpp
tsanRun host/kernel/host_kernel_tests "$top/tests/host/kernel/threads/sync_test.cpp" \
  "$top/tests/host/kernel/time/fake_clock_test.cpp"
tsanRun host/winsys/host_winsys_tests "$top/tests/host/winsys/messages_test.cpp"
tsanRun platform/platform_tests "$top"/tests/platform/loop/*_test.cpp
tsanRun gpu/gpu_tests "$top/tests/gpu/device/graphics_device_test.cpp" \
  "$top/tests/gpu/device/interface_release_request_test.cpp" "$top/tests/gpu/target/window_target_threads_test.cpp"
tsanRun media/media_tests "$top"/tests/media/audio/playback/*_test.cpp
echo "== fuzz targets"
"$top/scripts/fuzz.sh" || status=1
exit $status
