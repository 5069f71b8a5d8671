#!/usr/bin/env bash
# Installs what is missing, builds the player and runs it with the given arguments.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" release --target zoetrope
exec "$top/build/release/app/zoetrope" "$@"
