#!/usr/bin/env bash
# Draws the built-in placeholder picture with ImageMagick (Debian's imagemagick package): a
# 256 x 256 page with a folded corner and a note on it, the lower part of the page left clear
# for the label that the program writes on it. The PNG is committed beside this script and
# embedded in the programs at build time; run it again only to change it.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 256x256 xc:none -strokewidth 6 \
  -fill white -stroke '#5a6470' -draw 'path "M 40,8 L 168,8 L 216,56 L 216,248 L 40,248 Z"' \
  -fill '#d8dde3' -draw 'path "M 168,8 L 168,56 L 216,56 Z"' \
  -stroke '#2f6fbf' -strokewidth 12 -draw 'line 146,52 146,140' -draw 'line 146,52 174,68' \
  -stroke none -fill '#2f6fbf' -draw 'ellipse 126,142 24,18 0,360' \
  -define png:exclude-chunks=date,time -strip PNG32:placeholder.png
