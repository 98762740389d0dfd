#!/usr/bin/env bash
# Writes demo/Save1.rxdata: a tiny stand-in for a save, shaped like Marshal
# data, holding the game's signature and a money field of 12345 (header 02,
# bytes 39 30, least significant first).
set -euo pipefail
out="$(dirname "$0")/Save1.rxdata"
{
  printf '\x04\x08[\x07o:\x0fGame_Party\x07'
  printf ':\x0c@actors[\x06o:\x0aGame_Actor\x06:\x14@character_name"\x10019-Thief04'
  printf 'i\x06'
  printf ':\x0a@goldi\x02\x39\x30'
  printf ':\x0b@stepsi\x02\xe8\x03'
} > "$out"
echo "wrote $out"
