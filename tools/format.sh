#!/usr/bin/env bash
# Formats the C++ sources (src/, tests/, bench/) with .clang-format.
#   tools/format.sh           formats every file in place
#   tools/format.sh --check   changes nothing; fails naming each file that is not formatted
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if [[ "${1:-}" == "--check" ]]; then
    unformatted=()
    for f in "${files[@]}"; do
        clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
    done
    if (( ${#unformatted[@]} > 0 )); then
        printf 'format: not formatted (run tools/format.sh): %s\n' "${unformatted[@]}" >&2
        exit 1
    fi
    echo "format: ${#files[@]} files formatted"
else
    printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 20 clang-format -i
fi
