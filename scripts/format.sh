#!/usr/bin/env bash
# Checks or applies .clang-format on the project's C++ files (tracked, or new and not ignored).
#   scripts/format.sh check   lists the files clang-format would change; fails if there are any
#   scripts/format.sh fix     formats them in place
# Uses clang-format 14 (Debian's clang-format package), since other versions format differently.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-check}

tool=
for t in clang-format-14 clang-format; do
    if command -v "$t" >/dev/null 2>&1 && "$t" --version | grep -q 'version 14\.'; then
        tool=$t
        break
    fi
done
if [ -z "$tool" ]; then
    echo "error: clang-format 14 not found (apt-get install clang-format-14)" >&2
    exit 1
fi

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    '*.cpp' '*.h' '*.hpp' '*.cc' | sort -u)
# git ls-files --cached still lists a file deleted from the worktree.
present=()
for f in "${files[@]}"; do
    [ -f "$f" ] && present+=("$f")
done

case "$mode" in
check)
    # One run over every file; each misformatted spot is reported as "FILE:LINE:COL: warning".
    report=$("$tool" --style=file --dry-run "${present[@]}" 2>&1) || {
        echo "$report" >&2
        exit 1
    }
    mapfile -t bad < <(printf '%s\n' "$report" |
        sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
    if [ ${#bad[@]} -gt 0 ]; then
        echo "error: ${#bad[@]} file(s) not formatted (scripts/format.sh fix):" >&2
        printf '  %s\n' "${bad[@]}" >&2
        exit 1
    fi
    echo "format: ${#present[@]} files clean"
    ;;
fix)
    "$tool" --style=file -i "${present[@]}"
    ;;
*)
    echo "usage: scripts/format.sh check|fix" >&2
    exit 2
    ;;
esac
