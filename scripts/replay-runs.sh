#!/usr/bin/env bash
# The set of bot-made runs every build plays back to the same bits (docs/replay.md).
#
#   scripts/replay-runs.sh make BUILD DIR    the bot of BUILD (a native build folder) writes 50
#                                            runs to DIR: from the first level with a pause, a
#                                            restart and continues; from later steps (barriers,
#                                            glides); a day's daily run
#   scripts/replay-runs.sh check BUILD DIR   makes them, then plays them back with BUILD's
#                                            ringshot_verify_replays: each must end as recorded,
#                                            and the set must hold every feature (a ctest)
set -euo pipefail
usage() {
    echo "usage: scripts/replay-runs.sh make|check BUILD DIR" >&2
    exit 2
}
[ $# -eq 3 ] || usage
build=$2 dir=$3
jobs=${RINGSHOT_JOBS:-$(nproc 2>/dev/null || echo 2)}

make_runs() {
    rm -rf "$dir"
    mkdir -p "$dir"
    # Quiet: the bot's summary is for a designer; a run that breaks still fails the bot.
    bot() { "$build/ringshot" --bot "$@" --throws 15 --replays "$dir" --jobs "$jobs" >/dev/null; }
    bot 10 --skill beginner,strong --seed 1 --pause-once --restart-once
    bot 8 --skill beginner,0.5 --seed 101 --start-score 60
    bot 4 --skill beginner,strong --seed 201 --start-score 150
    bot 3 --skill beginner,strong --seed 301 --daily 2026-12-24
    local made
    made=$(find "$dir" -name '*.rsr' | wc -l)
    if [ "$made" -ne 50 ]; then
        echo "scripts/replay-runs.sh: the bot wrote $made runs to $dir, not 50" >&2
        exit 1
    fi
}

case "$1" in
    make) make_runs ;;
    check)
        make_runs
        "$build/app/ringshot_verify_replays" --features "$dir"/*.rsr >"$dir/native.jsonl"
        ;;
    *) usage ;;
esac
