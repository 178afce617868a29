#!/usr/bin/env bash
# Remakes the README's screenshots with the game's own --screenshot (needs xvfb-run), at a
# phone's size: 390x844 points at 3x.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=docs/screenshots
out=${SHOTS_OUT:-docs/images}
mkdir -p "$out"
shoot() {  # NAME [extra options]; SCRIPT=NAME plays another picture's script
    local name=$1
    shift
    xvfb-run -a -s "-screen 0 1280x1024x24" build/ringshot --screenshot "$out/$name.png" \
        --script "$shots/${SCRIPT:-$name}.txt" --seed 3 --screen 1170x2532 "$@" >/dev/null
}
# A device that has played before: the start screen shows its best score.
played=$(mktemp -d)
trap 'rm -rf "$played"' EXIT
echo '{"Best score": 24}' >"$played/start.json"
echo '{"Best score": 24}' >"$played/settings.json"
shoot start --settings "$played/start.json"
shoot aim
shoot barrier-glide --data "$shots/barrier-glide.json"
shoot popup
SCRIPT=popup shoot popup-tr --lang tr
SCRIPT=loss shoot loss-tr --lang tr
shoot loss
shoot loss-plain
shoot pause
shoot settings --settings "$played/settings.json"
shoot ad
ls -l "$out"
