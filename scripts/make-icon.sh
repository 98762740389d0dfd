#!/usr/bin/env bash
# Writes the program's icon: one 32 x 32, 24-bit image, a white angular S on
# an orange-red ground (255, 77, 0). The S is five strokes of a fixed width
# with its outer corners cut at 45 degrees, computed here pixel by pixel.
# usage: make-icon.sh OUT.ico
set -euo pipefail
out="$1"

# 1 when the pixel (x, y), y from the top, belongs to the S.
in_s() {
  local x=$1 y=$2
  # the strokes: top, upper left, middle, lower right, bottom
  if (( y >= 4 && y <= 9 && x >= 6 && x <= 27 )) ||
     (( x >= 4 && x <= 9 && y >= 6 && y <= 16 )) ||
     (( y >= 13 && y <= 18 && x >= 4 && x <= 27 )) ||
     (( x >= 22 && x <= 27 && y >= 15 && y <= 25 )) ||
     (( y >= 22 && y <= 27 && x >= 4 && x <= 25 )); then
    # cut corners: top left, middle left and right ends, bottom right
    if (( x + y < 14 )) || (( x - y > 22 && y < 12 )) ||
       (( y >= 13 && y <= 18 && x < 9 && (y - x) > 10 )) ||
       (( y >= 13 && y <= 18 && x > 22 && (x - y) > 9 && y < 16 )) ||
       (( x + y > 49 )) || (( y - x > 18 && y > 20 )); then
      echo 0
    else
      echo 1
    fi
  else
    echo 0
  fi
}

le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }

size=32
pixels=$((size * size * 3))
mask=$((size * 4))          # 1 bit a pixel, rows padded to 4 bytes
image=$((40 + pixels + mask))

{
  # ICONDIR and its one entry
  printf "$(le16 0)$(le16 1)$(le16 1)"
  printf "\\x20\\x20\\x00\\x00$(le16 1)$(le16 24)$(le32 $image)$(le32 22)"
  # BITMAPINFOHEADER: height counts the colour image and the mask
  printf "$(le32 40)$(le32 $size)$(le32 $((size * 2)))$(le16 1)$(le16 24)$(le32 0)$(le32 $((pixels + mask)))"
  printf "$(le32 0)$(le32 0)$(le32 0)$(le32 0)"
  # colour rows, bottom row first, blue green red
  for ((y = size - 1; y >= 0; y--)); do
    row=""
    for ((x = 0; x < size; x++)); do
      if [ "$(in_s $x $y)" = 1 ]; then row+="\\xff\\xff\\xff"; else row+="\\x00\\x4d\\xff"; fi
    done
    printf "$row"
  done
  # AND mask: all zero, every pixel opaque
  for ((i = 0; i < mask; i++)); do printf "\\x00"; done
} > "$out"
