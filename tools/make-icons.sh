#!/usr/bin/env bash
# Draws the game's icon with the game itself (tools/icon/Icon.json) and cuts it into the sizes
# that desktops ask for, into assets/icons/. Needs a built game and ImageMagick.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${1:-$root/build/lamplit}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets/Scenes" "$root/assets/icons"
cp "$root/tools/icon/Icon.json" "$work/assets/Scenes/Icon.json"
"$game" --headless --frames 2 --assets "$work/assets" --scene Icon --data-dir "$work/data" \
    --screenshot "$work/canvas.png"
# The tile is 1024 units square in the middle of the 1080x1920 canvas.
convert "$work/canvas.png" -gravity center -crop 1024x1024+0+0 +repage \
    -fuzz 2% -fill none -draw "color 0,0 floodfill" -draw "color 1023,0 floodfill" \
    -draw "color 0,1023 floodfill" -draw "color 1023,1023 floodfill" "$work/icon.png"
for size in 16 32 48 64 128 256 512; do
    convert "$work/icon.png" -resize "${size}x${size}" "$root/assets/icons/lamplit-$size.png"
done
echo "icons written to $root/assets/icons"
