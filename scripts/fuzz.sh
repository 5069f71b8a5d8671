#!/usr/bin/env bash
# Builds the fuzz targets with clang, replays every saved regression input, then fuzzes each
# target for a bounded time (ZT_FUZZ_SECONDS, default 20). Any crash fails; a new crash input
# is left in build/fuzz/crashes/ to be saved under fuzz/corpus/<target>/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
sources=("$top"/fuzz/*_fuzz.cpp)
[ ${#sources[@]} -eq 0 ] && exit 0
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
"$top/scripts/build.sh" fuzz
seconds=${ZT_FUZZ_SECONDS:-20}
crashes="$top/build/fuzz/crashes"
mkdir -p "$crashes"
status=0
for source in "${sources[@]}"; do
  name=$(basename "$source" .cpp)
  target="$top/build/fuzz/fuzz/$name"
  saved="$top/fuzz/corpus/$name"
  work="$top/build/fuzz/corpus/$name"
  mkdir -p "$work"
  inputs=("$saved"/*)
  if [ ${#inputs[@]} -gt 0 ]; then
    echo "== $name: ${#inputs[@]} saved inputs"
    "$target" "${inputs[@]}" >/dev/null 2>"$work.log" || { cat "$work.log"; status=1; continue; }
  fi
  echo "== $name: fuzzing for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes/$name-" \
    "$work" ${inputs:+"$saved"} >"$work.log" 2>&1 || { tail -50 "$work.log"; status=1; }
done
exit $status
