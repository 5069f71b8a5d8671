#!/usr/bin/env bash
# Draws the program's icons with ImageMagick (Debian's imagemagick package) and the DejaVu fonts
# (fonts-dejavu-core): each at 256 pixels, then scaled to 48, 32 and 16, into one ICO file per
# icon (the 256-pixel picture as PNG, the others as 32-bit bitmaps with alpha). The ICO files are
# committed beside this script and packed into the icon library at build time (icons.txt lists
# them); run it again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
serif=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A transparent 256 x 256 canvas with the drawing arguments applied, written as a PNG.
canvas() {
  local out=$1
  shift
  convert -size 256x256 xc:none -strokewidth 6 "$@" "$work/$out.png"
}

# A page with a folded corner; more drawing arguments go on top of it.
page() {
  local out=$1
  shift
  canvas "$out" -fill white -stroke '#5a6470' -draw 'path "M 52,16 L 164,16 L 212,64 L 212,240 L 52,240 Z"' \
    -fill '#d8dde3' -draw 'path "M 164,16 L 164,64 L 212,64 Z"' "$@"
}

# A drive body; more drawing arguments go on top of it.
drive() {
  local out=$1 body=$2
  shift 2
  canvas "$out" -fill "$body" -stroke '#3c4650' -draw 'roundrectangle 16,88 240,184 18,18' \
    -fill '#3c4650' -stroke none -draw 'rectangle 40,156 176,164' "$@"
}

# A round badge of one colour with a white sign on it.
badge() {
  local out=$1 colour=$2
  shift 2
  canvas "$out" -fill "$colour" -stroke white -strokewidth 10 -draw 'circle 128,128 128,12' "$@"
}

folder_shape=(-fill '#e8b634' -stroke '#9a7212' -draw 'path "M 16,56 L 96,56 L 116,76 L 240,76 L 240,224 L 16,224 Z"'
  -fill '#f6cf5a' -draw 'path "M 16,100 L 240,100 L 240,224 L 16,224 Z"')

canvas application -fill '#f4f6f8' -stroke '#3c4650' -draw 'roundrectangle 16,32 240,224 14,14' \
  -fill '#2f6fbf' -draw 'roundrectangle 16,32 240,76 14,14' -stroke none -draw 'rectangle 19,60 237,76' \
  -fill white -draw 'rectangle 200,46 222,62'
page document -stroke none -fill '#9aa4ae' -draw 'rectangle 76,96 188,104' -draw 'rectangle 76,128 188,136' \
  -draw 'rectangle 76,160 160,168'
canvas folder "${folder_shape[@]}"
drive drive_unknown '#b8c0c8' -fill '#3c4650' -font "$bold" -pointsize 60 -gravity center -annotate +76-2 '?'
drive drive_system '#b8c0c8' -fill '#2f6fbf' -draw 'rectangle 192,108 224,140' -fill '#44c767' \
  -draw 'circle 208,160 208,152'
drive drive_fixed '#b8c0c8' -fill '#44c767' -draw 'circle 208,160 208,152'
canvas drive_ram -fill '#2f8f4f' -stroke '#1c5a30' -draw 'rectangle 24,80 232,176' -stroke none -fill '#c8a030' \
  -draw 'rectangle 40,176 56,200' -draw 'rectangle 80,176 96,200' -draw 'rectangle 120,176 136,200' \
  -draw 'rectangle 160,176 176,200' -draw 'rectangle 200,176 216,200' -fill '#1c2228' \
  -draw 'rectangle 48,100 104,156' -draw 'rectangle 152,100 208,156'
drive drive_network '#b8c0c8' -fill '#44c767' -draw 'circle 208,160 208,152' -fill '#3c4650' \
  -draw 'rectangle 120,184 136,216' -draw 'rectangle 40,216 216,232'
canvas drive_cdrom -fill '#d8dde3' -stroke '#5a6470' -draw 'circle 128,128 128,16' -fill '#a8c8e8' -stroke none \
  -draw 'circle 128,128 128,60' -fill none -stroke '#5a6470' -draw 'circle 128,128 128,104'
canvas drive_removable -fill '#3c4650' -stroke '#1c2228' -draw 'roundrectangle 64,96 232,160 12,12' \
  -fill '#d8dde3' -draw 'rectangle 20,108 64,148' -fill '#1c2228' -stroke none \
  -draw 'rectangle 30,118 42,126' -draw 'rectangle 30,130 42,138'
canvas share "${folder_shape[@]}" -fill '#2f6fbf' -stroke white -draw 'circle 176,176 176,124' -fill none \
  -strokewidth 6 -draw 'ellipse 176,176 20,46 0,360' -draw 'line 130,176 222,176' -draw 'line 176,130 176,222'
badge error '#d03030' -stroke white -strokewidth 28 -draw 'line 84,84 172,172' -draw 'line 172,84 84,172'
badge question '#2f6fbf' -stroke none -fill white -font "$bold" -pointsize 168 -gravity center -annotate +0+4 '?'
canvas warning -fill '#f2c12e' -stroke '#8a6a08' -strokewidth 10 -draw 'path "M 128,16 L 244,228 L 12,228 Z"' \
  -stroke none -fill '#1c2228' -draw 'roundrectangle 114,80 142,170 10,10' -draw 'circle 128,198 128,182'
badge information '#2f6fbf' -stroke none -fill white -draw 'circle 128,66 128,46' \
  -draw 'roundrectangle 110,100 146,204 10,10'
page text -stroke none -fill '#5a6470' -draw 'rectangle 76,84 188,92' -draw 'rectangle 76,108 188,116' \
  -draw 'rectangle 76,132 188,140' -draw 'rectangle 76,156 188,164' -draw 'rectangle 76,180 148,188'
page image -stroke none -fill '#8cc8f0' -draw 'rectangle 72,88 192,208' -fill '#f2c12e' \
  -draw 'circle 160,120 160,104' -fill '#3c9a50' -draw 'path "M 72,208 L 112,140 L 144,184 L 160,164 L 192,208 Z"'
page audio -stroke '#2f6fbf' -strokewidth 12 -draw 'line 150,96 150,184' -draw 'line 150,96 178,112' \
  -stroke none -fill '#2f6fbf' -draw 'ellipse 130,186 24,18 0,360'
page video -stroke none -fill '#1c2228' -draw 'rectangle 72,88 192,208' -fill white \
  -draw 'path "M 112,116 L 164,148 L 112,180 Z"' -fill '#d8dde3' -draw 'rectangle 78,94 88,104' \
  -draw 'rectangle 78,192 88,202' -draw 'rectangle 176,94 186,104' -draw 'rectangle 176,192 186,202'
canvas archive -fill '#c89a5a' -stroke '#6a4a1c' -draw 'rectangle 32,56 224,232' -fill '#b08048' \
  -draw 'rectangle 24,40 232,80' -stroke none -fill '#6a4a1c' -draw 'rectangle 112,40 144,232' -fill '#d8dde3' \
  -draw 'rectangle 116,96 140,112' -draw 'rectangle 116,128 140,144' -draw 'rectangle 116,160 140,176'
page font -stroke none -fill '#1c2228' -font "$serif" -pointsize 130 -gravity center -annotate +0+18 'A'
page spreadsheet -stroke none -fill '#3c9a50' -draw 'rectangle 72,84 192,108' -fill none -stroke '#3c9a50' \
  -strokewidth 4 -draw 'rectangle 72,84 192,204' -draw 'line 112,84 112,204' -draw 'line 152,84 152,204' \
  -draw 'line 72,132 192,132' -draw 'line 72,156 192,156' -draw 'line 72,180 192,180'
page presentation -stroke none -fill '#e07030' -draw 'rectangle 80,150 104,200' -draw 'rectangle 116,118 140,200' \
  -draw 'rectangle 152,90 176,200' -fill '#5a6470' -draw 'rectangle 72,200 192,206'

# Every entry in one file; metadata and dates are left out, so that drawing again gives the same bytes.
while read -r id file name; do
  [[ -z "$id" || "$id" == \#* ]] && continue
  stem=${file%.ico}
  convert "$work/$stem.png" -strip -define png:exclude-chunks=date,time \
    -define icon:auto-resize=256,48,32,16 "$file"
done < icons.txt
