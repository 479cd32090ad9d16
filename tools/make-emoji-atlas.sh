#!/usr/bin/env bash
# Bakes every emoji of the templates (assets/, Kit/, UI/, the levels) and of the code into the
# emoji atlas, assets/fonts/emoji-atlas.png and .json, from Debian's Noto Color Emoji. Run it
# after adding an emoji anywhere, and commit both files; the test EmojiAtlasTest says when it
# is due. EMOJI_FONT names another copy of the font.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
font="${EMOJI_FONT:-/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf}"
if [[ ! -f "$font" ]]; then
    echo "error: no emoji font at $font: install fonts-noto-color-emoji (or set EMOJI_FONT)" >&2
    exit 1
fi
build="${LAMPLIT_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target lamplit_emoji_atlas >&2
"$build/tools/emoji-atlas/lamplit_emoji_atlas" "$root/assets" "$root/src" "$font"
