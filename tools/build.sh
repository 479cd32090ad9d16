#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with --sanitize, or build-clang/ with
# --clang: clang with the address, undefined-behaviour and float-cast sanitizers, and the
# fuzz targets). --play builds the game alone, without tests and benchmarks, into build/.
# LAMPLIT_BUILD_DIR names another folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAMPLIT_WERROR=ON -DLAMPLIT_TESTS=ON -DLAMPLIT_BENCH=ON)
if [[ "${1:-}" == "--play" ]]; then
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAMPLIT_TESTS=OFF -DLAMPLIT_BENCH=OFF)
elif [[ "${1:-}" == "--sanitize" ]]; then
    build="$root/build-asan"
    flags=(-DCMAKE_BUILD_TYPE=Debug -DLAMPLIT_WERROR=ON -DLAMPLIT_SANITIZE=ON -DLAMPLIT_TESTS=ON
           -DLAMPLIT_BENCH=ON)
elif [[ "${1:-}" == "--clang" ]]; then
    build="$root/build-clang"
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAMPLIT_WERROR=ON -DLAMPLIT_SANITIZE=ON -DLAMPLIT_TESTS=ON -DLAMPLIT_BENCH=ON
           -DLAMPLIT_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
build="${LAMPLIT_BUILD_DIR:-$build}"
cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >&2
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL when set (several builds sharing a machine), else one per core.
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >&2
echo "$build"
