#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to the game: installs the runtime packages that
# are missing (none of the test tools), builds the game alone (no tests, no benchmarks) and
# starts it. Extra arguments go to the game (for example --headless --frames 600).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-deps.sh" --runtime
build="$("$root/tools/build.sh" --play | tail -n 1)"
exec "$build/lamplit" "$@"
