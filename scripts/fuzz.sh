#!/usr/bin/env bash
# Fuzzes the designer-data loader and validation for SECONDS (default 30) with libFuzzer.
# Fails on any crash, sanitizer report, hang or memory blow-up; the input that did it is kept
# under build-fuzz/artifacts/. See docs/fuzzing.md.
#   [FUZZ_CORPUS=DIR] scripts/fuzz.sh [SECONDS] [-- LIBFUZZER OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
[ "${1:-}" = "--" ] && shift

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_JOBS:-4}"

# What the fuzzer adds goes to a corpus of its own; the checked-in seeds stay as they are. By
# default each run starts from the seeds alone, so a short run stays short; FUZZ_CORPUS=DIR
# keeps the corpus in DIR and goes on from it next time.
corpus=${FUZZ_CORPUS:-build-fuzz/run-corpus}
[ -n "${FUZZ_CORPUS:-}" ] || rm -rf "$corpus"
mkdir -p "$corpus" build-fuzz/artifacts
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
build-fuzz/ringshot_fuzz_data -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len=16384 -dict=fuzz/designer.dict -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/ "$@" "$corpus" fuzz/corpus
