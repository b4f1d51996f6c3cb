#!/usr/bin/env bash
# Renders the icon's PNG sizes from sonivex.svg (ImageMagick). The PNGs are
# kept in the repository, so a build needs no image tools.
set -euo pipefail
cd "$(dirname "$0")"
for size in 32 64; do
  convert -background none -density 384 sonivex.svg -resize "${size}x${size}" -depth 8 -strip "PNG32:sonivex-${size}.png"
done
