#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt that are missing, as root or through sudo:
# both lists, or with --runtime only the runtime list (what builds and runs the game).
# --dry-run says what it would install and installs nothing. LAMPLIT_SKIP_INSTALL=1 skips it
# all (a machine set up by hand, or another distribution); without dpkg it checks the
# libraries with pkg-config and says what is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="$here/packages.txt"
runtime_only=0
dry_run=0
for arg in "$@"; do
    case "$arg" in
        --runtime) runtime_only=1 ;;
        --dry-run) dry_run=1 ;;
        *) echo "usage: install-deps.sh [--runtime] [--dry-run]" >&2; exit 2 ;;
    esac
done

if [[ "${LAMPLIT_SKIP_INSTALL:-0}" == "1" ]]; then
    exit 0
fi

# Lines before any heading count as runtime, so the game never lacks what it needs.
packages=()
section=runtime
while read -r pkg _; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    if [[ "$pkg" == \[*\] ]]; then
        section="${pkg//[\[\]]/}"
        continue
    fi
    [[ $runtime_only -eq 1 && "$section" != runtime ]] && continue
    packages+=("$pkg")
done < "$list"

if ! command -v dpkg-query >/dev/null 2>&1; then
    # Not a Debian-like system: the build needs these libraries, whatever packages bring them.
    missing=()
    for lib in sdl2 SDL2_image SDL2_ttf SDL2_mixer sqlite3 libcurl box2d; do
        pkg-config --exists "$lib" 2>/dev/null || missing+=("$lib")
    done
    if [[ ${#missing[@]} -gt 0 ]]; then
        echo "error: no dpkg here, and pkg-config does not find: ${missing[*]}" >&2
        echo "Install them (with their development files), or set LAMPLIT_SKIP_INSTALL=1." >&2
        exit 1
    fi
    exit 0
fi

missing=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $dry_run -eq 1 ]]; then
    echo "Would install: ${missing[*]}"
    exit 0
fi
echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "error: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt (an unattended upgrade, say) may hold the lock for a while: wait for it.
wait_lock=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" apt-get "${wait_lock[@]}" update
"${as_root[@]}" apt-get "${wait_lock[@]}" install -y --no-install-recommends "${missing[@]}"
