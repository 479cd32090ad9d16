#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with --sanitize).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAMPLIT_WERROR=ON)
if [[ "${1:-}" == "--sanitize" ]]; then
    build="$root/build-asan"
    flags=(-DCMAKE_BUILD_TYPE=Debug -DLAMPLIT_WERROR=ON -DLAMPLIT_SANITIZE=ON)
fi
cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >&2
cmake --build "$build" --parallel >&2
echo "$build"
