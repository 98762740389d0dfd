#!/usr/bin/env bash
# Builds the fuzzer (clang, libFuzzer, AddressSanitizer, UBSan) and runs it
# over the open and save commands for SECONDS (default 60), starting from the
# committed seeds in fuzz/corpus. What it finds is kept in build/fuzz/corpus;
# a failing input is saved in build/fuzz/artifacts. usage: fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-60}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target save_commands_fuzz
mkdir -p build/fuzz/corpus build/fuzz/artifacts
echo "== fuzzing the open and save commands for ${seconds}s"
exec build/fuzz/bin/save_commands_fuzz -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/artifacts/ build/fuzz/corpus fuzz/corpus
