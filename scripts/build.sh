#!/usr/bin/env bash
# build.sh [release|sanitize|tsan|fuzz] [cmake --build args...]: configures and builds one build
# folder, warnings as errors; the release build also compiles every header on its own. tsan is the
# ThreadSanitizer build of the thread tests (build only those: --target NAME...).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift || true
case "$kind" in
  release)  dir=build/release;  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) dir=build/sanitize; opts=(-DCMAKE_BUILD_TYPE=Debug -DZT_SANITIZE=ON -DZT_BENCHMARKS=OFF
                                      -DZT_HEADER_CHECK=OFF) ;;
  tsan)     dir=build/tsan;     opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_TSAN=ON -DZT_BENCHMARKS=OFF
                                      -DZT_HEADER_CHECK=OFF) ;;
  fuzz)     dir=build/fuzz;     opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_FUZZ=ON -DZT_BENCHMARKS=OFF
                                      -DZT_HEADER_CHECK=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: build.sh [release|sanitize|tsan|fuzz]" >&2; exit 2 ;;
esac
jobs=${ZT_JOBS:-$(nproc)}
# Every scripted build treats warnings as errors: the tree stays -Wall -Wextra -Wshadow clean.
cmake -S "$top" -B "$top/$dir" -G Ninja "${opts[@]}" -DZT_WERROR=ON >/dev/null
cmake --build "$top/$dir" -j "$jobs" "$@"
