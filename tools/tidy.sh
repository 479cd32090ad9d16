#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the game's sources, using the compile
# commands of build/ (run ./tools/build.sh first).
#   tools/tidy.sh FILE...      the given files
#   tools/tidy.sh --recent N   the .cpp files under src/ changed in the last N commits
#   tools/tidy.sh --all        every .cpp file under src/ (some ten minutes on a busy machine)
# Fails when any check finds something; a finding names the file, the line and the check.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if [[ ! -f build/compile_commands.json ]]; then
    echo "tidy: no build/compile_commands.json; run ./tools/build.sh first" >&2
    exit 2
fi
files=()
case "${1:-}" in
    --all)
        mapfile -t files < <(git ls-files 'src/*.cpp')
        ;;
    --recent)
        n="${2:?--recent needs a number of commits}"
        depth=$(git rev-list --count HEAD)
        (( n > depth - 1 )) && n=$((depth - 1))
        mapfile -t files < <(git diff --name-only --diff-filter=d "HEAD~${n}" HEAD -- 'src/*.cpp')
        ;;
    "")
        echo "usage: tools/tidy.sh FILE... | --recent N | --all" >&2
        exit 2
        ;;
    *)
        files=("$@")
        ;;
esac
if (( ${#files[@]} == 0 )); then
    echo "tidy: no files to check"
    exit 0
fi
echo "tidy: checking ${#files[@]} files"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
printf '%s\n' "${files[@]}" |
    xargs -P "$jobs" -n 1 clang-tidy -p build --quiet 2>/dev/null |
    tee /dev/stderr | { ! grep -q "error:\|warning:"; }
