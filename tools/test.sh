#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest.
# --sanitize builds with the address and undefined-behaviour sanitizers into build-asan/;
# --clang builds with clang, those sanitizers and its float-cast check into build-clang/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-deps.sh"
build="$("$root/tools/build.sh" "$@" | tail -n 1)"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
