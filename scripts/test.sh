#!/usr/bin/env bash
# Installs what is missing, checks the formatting of every tracked source, then builds (warnings
# as errors, every header compiled on its own) and runs every test twice: a normal build and one
# under AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzz targets. Any failure, any
# sanitizer report and any object a test program leaves alive fails.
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
echo "== fuzz targets"
"$top/scripts/fuzz.sh" || status=1
exit $status
