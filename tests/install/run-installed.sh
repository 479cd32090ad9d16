#!/usr/bin/env bash
# Installs the build into a fresh prefix and plays the installed game headless from another
# folder, with nothing of the build or source tree around it.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > "$prefix/install.log"

fail() { echo "FAIL: $*" >&2; exit 1; }
for file in bin/lamplit share/lamplit/assets/Scenes/Start.json \
            share/lamplit/assets/fonts/DejaVuSans.ttf share/lamplit/assets/fonts/DejaVuSans-Bold.ttf \
            share/lamplit/assets/fonts/emoji-atlas.png share/lamplit/assets/fonts/emoji-atlas.json \
            share/lamplit/assets/fonts/DejaVu-LICENSE.txt \
            share/lamplit/assets/fonts/NotoColorEmoji-LICENSE.txt \
            share/applications/com.lamplit.brainpuzzle.desktop \
            share/metainfo/com.lamplit.brainpuzzle.metainfo.xml \
            share/icons/hicolor/16x16/apps/com.lamplit.brainpuzzle.png \
            share/icons/hicolor/512x512/apps/com.lamplit.brainpuzzle.png; do
    [[ -e "$prefix/$file" ]] || fail "not installed: $file"
done

mkdir -p "$prefix/elsewhere"
cd "$prefix/elsewhere"
if ! env -i PATH=/usr/bin:/bin HOME="$prefix/home" "$prefix/bin/lamplit" --headless --frames 240 \
        --screenshot "$prefix/shot.png" 2> "$prefix/run.log"; then
    cat "$prefix/run.log" >&2
    fail "the installed game did not run"
fi
grep -q "Assets from $prefix/share/lamplit/assets" "$prefix/run.log" ||
    { cat "$prefix/run.log" >&2; fail "the installed game did not use its installed assets"; }
grep -qi "error" "$prefix/run.log" && { cat "$prefix/run.log" >&2; fail "errors in the log"; }
[[ -d "$prefix/home/.local/share/lamplit" ]] || fail "no saved data under the player's home"
[[ $(stat -c %s "$prefix/shot.png") -gt 20000 ]] || fail "the screenshot is empty"
echo "installed game ran from $prefix/elsewhere"
