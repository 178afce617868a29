#!/usr/bin/env bash
# Remakes the README's screenshots with the game's own --screenshot (needs xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
shots=docs/screenshots
shoot() {  # NAME [extra options]
    local name=$1
    shift
    xvfb-run -a -s "-screen 0 1280x1024x24" build/ringshot --screenshot "docs/images/$name.png" \
        --script "$shots/$name.txt" --seed 3 --screen 540x960 "$@" >/dev/null
}
shoot start
shoot aim
shoot barrier-glide --data "$shots/barrier-glide.json"
shoot loss
ls -l docs/images
