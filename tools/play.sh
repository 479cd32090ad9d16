#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to the game: installs what is missing, builds,
# starts. Extra arguments go to the game (for example --headless --frames 600).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-deps.sh"
build="$("$root/tools/build.sh" | tail -n 1)"
exec "$build/lamplit" "$@"
