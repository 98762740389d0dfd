#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer, AddressSanitizer, UBSan) and runs each
# for SECONDS (default 60): the open and save commands, seeded from
# fuzz/corpus, the Marshal walk, seeded from fuzz/marshal_corpus, and the
# game's data (Game.rgssad and the data files), seeded from
# fuzz/game_data_corpus, and change sets planned and written, seeded from
# fuzz/change_set_corpus. What
# they find is kept in build/fuzz/<name>-corpus; a failing input is saved in
# build/fuzz/artifacts. usage: fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-60}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target save_commands_fuzz marshal_fuzz game_data_fuzz change_set_fuzz
mkdir -p build/fuzz/artifacts
status=0
for target in save_commands_fuzz:corpus marshal_fuzz:marshal_corpus game_data_fuzz:game_data_corpus \
    change_set_fuzz:change_set_corpus; do
  name="${target%%:*}"
  seeds="fuzz/${target##*:}"
  mkdir -p "build/fuzz/$name-corpus"
  echo "== fuzzing $name for ${seconds}s"
  build/fuzz/bin/"$name" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/artifacts/ "build/fuzz/$name-corpus" "$seeds" || status=1
done
exit $status
