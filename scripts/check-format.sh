#!/usr/bin/env bash
# Checks that every tracked C and C++ file is formatted as the repository's .clang-format says;
# lists the places that are not and fails. Every file is checked, not only the changed ones, so
# that the check needs no history (CI clones may be shallow). Fix with: clang-format -i FILE...
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
  echo "format: $formatter not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.h' '*.cpp' '*.c')
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print)
fi
[ ${#files[@]} -eq 0 ] && exit 0
if ! "$formatter" --dry-run --Werror "${files[@]}"; then
  echo "format: the files above differ from what $formatter makes of them" >&2
  exit 1
fi
