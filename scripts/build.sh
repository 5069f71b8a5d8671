#!/usr/bin/env bash
# build.sh [release|sanitize|fuzz] [cmake --build args...]: configures and builds one build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift || true
case "$kind" in
  release)  dir=build/release;  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) dir=build/sanitize; opts=(-DCMAKE_BUILD_TYPE=Debug -DZT_SANITIZE=ON -DZT_BENCHMARKS=OFF) ;;
  fuzz)     dir=build/fuzz;     opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_FUZZ=ON -DZT_BENCHMARKS=OFF
                                      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: build.sh [release|sanitize|fuzz]" >&2; exit 2 ;;
esac
jobs=${ZT_JOBS:-$(nproc)}
cmake -S "$top" -B "$top/$dir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$top/$dir" -j "$jobs" "$@"
