#!/usr/bin/env bash
# Fuzzes with libFuzzer for SECONDS in all (default 30), split evenly between the targets: the
# designer-data loader and validation, the headless command stream and the replay decoder. Fails on any crash,
# sanitizer report, hang or memory blow-up; the input that did it is kept under
# build-fuzz/artifacts/. libFuzzer's own logs (fuzz-N.log, with -jobs) go to
# build-fuzz/logs/TARGET/.
# See docs/fuzzing.md.
#   [FUZZ_CORPUS=DIR] [FUZZ_TARGETS="data headless replay"] scripts/fuzz.sh [SECONDS] [-- OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-30}
shift || true
[ "${1:-}" = "--" ] && shift
targets=(${FUZZ_TARGETS:-data headless replay})
share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_JOBS:-${RINGSHOT_JOBS:-4}}"

# libFuzzer writes fuzz-N.log into the folder it runs in, so it runs in build-fuzz/logs/TARGET/;
# the paths among the options are made absolute, so they still mean what they say from here.
absolute() { case $1 in /*) echo "$1" ;; *) echo "$root/$1" ;; esac; }
options=()
for a in "$@"; do
    case $a in
        -artifact_prefix=* | -exact_artifact_path=* | -dict=* | -seed_inputs=* | \
            -features_dir=* | -data_flow_trace=*) options+=("${a%%=*}=$(absolute "${a#*=}")") ;;
        -*) options+=("$a") ;;
        *) options+=("$(absolute "$a")") ;;
    esac
done
logs=$root/build-fuzz/logs

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
    case $target in
        data) seeds=fuzz/corpus dict=fuzz/designer.dict max_len=16384 ;;
        headless) seeds=fuzz/corpus-headless dict=fuzz/headless.dict max_len=4096 ;;
        replay) seeds=fuzz/corpus-replay dict=fuzz/replay.dict max_len=8192 ;;
        *) echo "fuzz.sh: no target $target (data, headless, replay)" >&2; exit 2 ;;
    esac
    # What the fuzzer adds goes to a corpus of its own; the checked-in seeds stay as they are.
    # By default each run starts from the seeds alone, so a short run stays short;
    # FUZZ_CORPUS=DIR keeps each target's corpus in DIR/TARGET and goes on from it next time.
    if [ -n "${FUZZ_CORPUS:-}" ]; then
        corpus=$(absolute "$FUZZ_CORPUS/$target")
    else
        corpus=$root/build-fuzz/run-corpus/$target
        rm -rf "$corpus"
    fi
    mkdir -p "$corpus" "$logs/$target"
    echo "== fuzz $target ($share s) =="
    (cd "$logs/$target" && "$root/build-fuzz/ringshot_fuzz_$target" -max_total_time="$share" \
        -timeout=20 -rss_limit_mb=2048 -max_len="$max_len" -dict="$root/$dict" \
        -print_final_stats=1 -artifact_prefix="$root/build-fuzz/artifacts/$target-" \
        ${options[@]+"${options[@]}"} "$corpus" "$root/$seeds")
done
