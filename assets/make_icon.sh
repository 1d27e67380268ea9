#!/usr/bin/env bash
# Rebuilds mireldon.ico (six 32-bit images, 256 to 16 pixels) from the drawing.
# Needs ImageMagick's convert. The ICO is committed; the build only embeds it.
set -euo pipefail
cd "$(dirname "$0")"
convert -background none -density 96 mireldon-icon.svg -depth 8 -define icon:auto-resize=256,128,64,48,32,16 mireldon.ico
