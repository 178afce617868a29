#!/usr/bin/env bash
# A throwaway PostgreSQL for the board's tests, started and stopped by ctest (tests/board).
#   scripts/board-pg.sh start STATE   initdb into a new temporary folder, start it on a free
#                                     loopback port (its socket in that folder), write its
#                                     address and folder to STATE (first stopping the one an
#                                     earlier STATE names, left by a run cut short)
#   scripts/board-pg.sh stop STATE    stop it and remove the folder and STATE
#   scripts/board-pg.sh pause STATE   stop the server only, as a restart would (its clients'
#                                     connections end); resume STATE starts it again, same port
# Where PostgreSQL is not installed, start writes no STATE and says so: the tests then skip.
# PostgreSQL will not run as root, so as root it runs as the unprivileged user nobody.
set -euo pipefail
mode=${1:?start or stop}
state=${2:?a state file}

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

# Starts the server of folder $1 on port $2.
start_server() {
    "${as_owner[@]}" "$bin/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 30 \
        -o "-p $2 -k $1 -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null
}

# Stops the PostgreSQL that STATE names, and removes its folder and STATE.
stop_recorded() {
    [ -f "$state" ] || return 0
    local dir
    dir=$(sed -n 2p "$state")
    if [ -n "$dir" ] && [ -d "$dir/data" ]; then
        "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null || true
    fi
    case "$dir" in */ringshot-board-pg.*) rm -rf "$dir" ;; esac
    rm -f "$state"
}

case "$mode" in
start)
    # A PostgreSQL that a run cut short left running goes first.
    stop_recorded
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
        echo "PostgreSQL is not installed (Debian's postgresql package): its board tests skip"
        exit 0
    fi
    # As root, in /tmp: nobody must reach the folder, and a private TMPDIR may be closed to it.
    tmp=${TMPDIR:-/tmp}
    [ ${#as_owner[@]} -eq 0 ] || tmp=/tmp
    dir=$(mktemp -d "$tmp/ringshot-board-pg.XXXXXX")
    chmod 755 "$dir"
    [ ${#as_owner[@]} -eq 0 ] || chown nobody:nogroup "$dir"
    "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --no-locale \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
    for _ in $(seq 1 20); do
        port=$((20000 + RANDOM % 20000))
        if start_server "$dir" "$port"; then
            echo "postgresql://postgres@127.0.0.1:$port/postgres" >"$state"
            echo "$dir" >>"$state"
            echo "PostgreSQL on 127.0.0.1:$port ($dir)"
            exit 0
        fi
    done
    cat "$dir/server.log" >&2
    rm -rf "$dir"
    exit 1
    ;;
stop)
    stop_recorded
    ;;
pause)
    "${as_owner[@]}" "$bin/pg_ctl" -D "$(sed -n 2p "$state")/data" -m fast -w stop >/dev/null
    ;;
resume)
    url=$(sed -n 1p "$state")
    port=${url##*:}
    start_server "$(sed -n 2p "$state")" "${port%%/*}"
    ;;
*)
    echo "usage: $0 start|stop|pause|resume STATE" >&2
    exit 2
    ;;
esac
