#!/usr/bin/env bash
# The web build of the game (WebAssembly), from Debian's packages only.
#
#   scripts/web.sh build        builds the page into build/web/ (a static folder any web host
#                               can serve)
#   scripts/web.sh serve [PORT] [--lan]
#                               builds, then serves build/web/ and the day's board
#                               (build/ringshot-board) on http://127.0.0.1:PORT (8080); --lan
#                               serves them on every interface, for a phone on the same network
#                               (it prints the addresses)
#   scripts/web.sh test         builds, then checks the server (tests/web/serve.test.mjs), plays
#                               the page in headless Chromium (Playwright), then measures its
#                               speed once (tests/web/bench.mjs)
#   scripts/web.sh bench        builds, then only measures (RINGSHOT_BENCH_RUNS=3 for medians)
#   scripts/web.sh size         builds, then prints what the page downloads, compressed, against
#                               the goal
#   scripts/web.sh levels       builds the first 30 levels of a fixed day's daily run in
#                               WebAssembly (run under Node) and natively, and compares them,
#                               and the float maths' hashes over a sweep (also a step of test)
#   scripts/web.sh replays      the native bot makes 50 runs (scripts/replay-runs.sh); they are
#                               played back natively and in WebAssembly under Node, and the two
#                               compared at every level's start (also a step of test, whose page
#                               test plays them in Chromium too)
#
# RINGSHOT_WEB_BOARD=https://host[:port] builds a page that posts to a board elsewhere (its
# config.json and its CSP's connect-src name it); without it, the page served by
# build/ringshot-board --site posts there, and one served by any other host has no board.
#
# Work folders: build/web-deps/ (Box2D's Debian source package and its WebAssembly build, made
# once), build/web-cmake/ (the Emscripten build), and a native build for the font and icon
# bakers: RINGSHOT_HOST_BUILD if set, else the default preset's build/ when ./play or ./test has
# made it, else build/web-host/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/deps.sh

DEPS=$root/build/web-deps
if [ -n "${RINGSHOT_HOST_BUILD:-}" ]; then
    HOST=$RINGSHOT_HOST_BUILD
elif [ -f "$root/build/CMakeCache.txt" ]; then
    HOST=$root/build
else
    HOST=$root/build/web-host
fi
# One spelling of the folder, so the web build's configuration stays the same however it is named.
HOST=$(realpath -m "$HOST")
WEBCMAKE=$root/build/web-cmake
SITE=$root/build/web

# Emscripten's JavaScript optimiser needs Node's acorn, which Debian keeps outside Node's path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# A private, writable Emscripten cache would rebuild the system libraries: keep Debian's.
export EM_FROZEN_CACHE=1

WEB_PACKAGES=(build-essential cmake ninja-build pkg-config dpkg-dev python3
    libbox2d-dev nlohmann-json3-dev libstb-dev fonts-comfortaa
    emscripten node-acorn "${COMPRESS_PACKAGES[@]}" "${BOARD_PACKAGES[@]}")

need_packages() {
    ensure_packages "${WEB_PACKAGES[@]}"
}

# The Debian mirror this machine uses (its first bookworm-style entry that is not security).
debian_mirror() {
    local files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
    local uri=""
    uri=$(cat "${files[@]}" 2>/dev/null | awk '
        /^[[:space:]]*deb[[:space:]]/ && !/security/ {
            for (i = 2; i <= NF; i++) if ($i ~ /^(https?|ftp):\/\//) { print $i; exit } }
        /^URIs:/ && !/security/ { print $2; exit }' | head -n 1)
    echo "${uri:-http://deb.debian.org/debian}"
}

# Box2D's Debian source package, checked and compiled to a WebAssembly static library,
# through a private apt configuration: the machine's own apt setup is never touched.
box2d() {
    local prefix=$DEPS/prefix
    # Built for speed: the physics is most of a frame of play, and -O2 costs it little size.
    local flags="-O2 -DNDEBUG"
    if [ -f "$prefix/lib/libbox2d.a" ] && [ -f "$prefix/lib/cmake/box2d/box2dConfig.cmake" ] &&
        [ "$(cat "$prefix/flags" 2>/dev/null)" = "$flags" ]; then
        return 0
    fi
    local apt=$DEPS/apt src=$DEPS/src
    mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" \
        "$apt/preferences.d" "$src"
    touch "$apt/state/status"
    local suite version mirror
    suite=$( (. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}") 2>/dev/null || echo bookworm)
    mirror=$(debian_mirror)
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
        >"$apt/sources.list"
    local opts=(-o "Dir::Etc::sourcelist=$apt/sources.list"
        -o "Dir::Etc::sourceparts=$apt/sources.list.d"
        -o "Dir::Etc::preferencesparts=$apt/preferences.d"
        -o "Dir::State=$apt/state" -o "Dir::State::status=$apt/state/status"
        -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1")
    [ "$(id -u)" -eq 0 ] && opts+=(-o "APT::Sandbox::User=root")
    # The same version as the native build's library, when it is installed.
    version=$(dpkg-query -W -f='${source:Version}' libbox2d-dev 2>/dev/null || true)
    local want=box2d${version:+=$version}
    if ! ls "$src"/box2d_*.dsc >/dev/null 2>&1; then
        echo "== Box2D source ($want from $mirror $suite) =="
        apt-get "${opts[@]}" -qq update
        (cd "$src" && apt-get "${opts[@]}" -qq source --download-only "$want")
    fi
    local dsc
    dsc=$(ls "$src"/box2d_*.dsc | head -n 1)
    # apt checked the .dsc against the signed index; the .dsc's sums check the rest.
    echo "== checking $(basename "$dsc") =="
    awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $1 "  " $3 }' \
        "$dsc" | (cd "$src" && sha256sum --check --strict --quiet)
    rm -rf "$DEPS/box2d-src" "$DEPS/box2d-build" "$DEPS"/box2d_*.orig.tar.*
    # Those two checks are the real ones. dpkg-source's own would look for the uploader's key
    # in debian-keyring, which few machines have, and print gpgv's "Can't check signature"
    # with a warning that it checked nothing; its checksums are the ones checked above.
    dpkg-source --no-check --no-copy -x "$dsc" "$DEPS/box2d-src" >/dev/null
    echo "== Box2D for WebAssembly =="
    emcmake cmake -S "$DEPS/box2d-src" -B "$DEPS/box2d-build" -G Ninja \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_CXX_FLAGS="-flto" \
        -DCMAKE_CXX_FLAGS_MINSIZEREL="$flags" \
        -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
        >/dev/null
    cmake --build "$DEPS/box2d-build" -j "$(jobs)" >/dev/null
    cmake --install "$DEPS/box2d-build" >/dev/null
    echo "$flags" >"$prefix/flags"
}

# Closure Compiler from the npm registry, at the version in cmake/web/closure/package-lock.json
# (Debian's is too old for this Emscripten's glue); emcc runs it over ringshot.js.
CLOSURE=$DEPS/closure
closure() {
    local want=$root/cmake/web/closure
    if [ -x "$CLOSURE/node_modules/.bin/google-closure-compiler" ] &&
        cmp -s "$want/package-lock.json" "$CLOSURE/installed.json"; then
        return 0
    fi
    echo "== Closure Compiler (npm) =="
    command -v npm >/dev/null 2>&1 || ensure_packages npm
    rm -rf "$CLOSURE"
    mkdir -p "$CLOSURE"
    cp "$want/package.json" "$want/package-lock.json" "$CLOSURE/"
    # install, not ci: the lock cannot list the other systems' builds, which ci insists on.
    (cd "$CLOSURE" && npm install --no-audit --no-fund --no-save --loglevel=error)
    cp "$want/package-lock.json" "$CLOSURE/installed.json"
}

# The font baker and the icon baker, built for this machine.
host_tools() {
    if [ ! -f "$HOST/CMakeCache.txt" ]; then
        echo "== native bakers ($HOST) =="
        cmake -S "$root" -B "$HOST" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRINGSHOT_TESTS=OFF \
        -DRINGSHOT_BENCH=OFF -DRINGSHOT_DESKTOP=OFF >/dev/null
    fi
    cmake --build "$HOST" -j "$(jobs)" --target fontbake ringshot_iconbake ringshot_daily_levels \
        ringshot_maths_sweep ringshot ringshot_verify_replays
}

build() {
    need_packages
    box2d
    closure
    host_tools
    echo "== web build =="
    cmake -S "$root" -B "$WEBCMAKE" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/web-toolchain.cmake" \
        -DRINGSHOT_WEB_DEPS="$DEPS" -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DRINGSHOT_WEB=ON -DRINGSHOT_TESTS=OFF -DRINGSHOT_BENCH=OFF -DRINGSHOT_DESKTOP=OFF \
        -DRINGSHOT_HOST_FONTBAKE="$HOST/tools/fontbake" \
        -DRINGSHOT_HOST_ICONBAKE="$HOST/tools/ringshot_iconbake" \
        -DRINGSHOT_CLOSURE_COMPILER="$CLOSURE/node_modules/.bin/google-closure-compiler" \
        -DRINGSHOT_FONT_FILE=/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf \
        -DRINGSHOT_WEB_BOARD="${RINGSHOT_WEB_BOARD:-}" \
        -DRINGSHOT_WEB_SITE="$SITE" >/dev/null
    cmake --build "$WEBCMAKE" -j "$(jobs)" --target ringshot_site
    echo "The page is in build/web/"
}

# Serves build/web/ with the day's board beside it: build/ringshot-board --site, which sends
# each file's .br or .gz with its Content-Encoding when the browser accepts it, as a real host
# would, and keeps the board in build/board.sqlite. (The page's tests serve it with
# tests/web/serve.mjs.)
serve() {
    local port=8080 address=127.0.0.1 a
    for a in "$@"; do
        case "$a" in
        --lan) address=0.0.0.0 ;;
        *) port=$a ;;
        esac
    done
    if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
        echo "ringshot: the port must be a whole number from 1 to 65535, not \"$port\"" >&2
        exit 1
    fi
    if (: </dev/tcp/127.0.0.1/"$port") 2>/dev/null; then
        echo "ringshot: port $port is in use (another ./play --web?); stop it, or pick another" \
            "port: ./play --web $((port < 65535 ? port + 1 : 8080))" >&2
        exit 1
    fi
    cmake --build "$HOST" -j "$(jobs)" --target ringshot-board
    echo "Ringshot: http://127.0.0.1:$port/ (the day's board: http://127.0.0.1:$port/v1/)"
    if [ "$address" = 0.0.0.0 ]; then
        local found=0 ip
        for ip in $(ip -4 -o addr show scope global 2>/dev/null | awk '{ sub("/.*", "", $4); print $4 }'); do
            echo "  on this network: http://$ip:$port/"
            found=1
        done
        [ "$found" = 1 ] || echo "  (no network address found: is this machine on one?)"
    fi
    exec "$HOST/ringshot-board" --site "$SITE" --host "$address" --port "$port" \
        --db "$root/build/board.sqlite" --workers 2
}

# What the page downloads, as a host sends it: each file raw, and its .gz and .br made at build
# time. First what the first frame needs, against the goal; then the rest the service worker keeps
# for offline play (its list); then the icons a browser fetches only to install the game.
size() {
    local goal=$((300 * 1024)) kept f first=(index.html style.css main.js ringshot.js ringshot.wasm
        ringshot.data)
    kept=$(grep -o "^const FILES = \[.*\]" "$SITE/sw.js" | grep -o "'[^']*'" | tr -d "'" | grep -v '^\./$')
    kept="$(echo $kept) sw.js"
    # The size a host sends: the compressed copy when there is one.
    sent() { if [ -f "$1" ]; then stat -c %s "$1"; else stat -c %s "${1%.*}"; fi; }
    report() {
        local title=$1 raw gz br traw=0 tgz=0 tbr=0
        shift
        printf '%s\n%-24s %10s %10s %10s\n' "$title" file bytes gzip brotli
        for f in "$@"; do
            raw=$(stat -c %s "$SITE/$f")
            gz=$(sent "$SITE/$f.gz")
            br=$(sent "$SITE/$f.br")
            printf '%-24s %10d %10d %10d\n' "$f" "$raw" "$gz" "$br"
            traw=$((traw + raw)) tgz=$((tgz + gz)) tbr=$((tbr + br))
        done
        printf '%-24s %10d %10d %10d\n\n' total "$traw" "$tgz" "$tbr"
        total_gz=$tgz total_br=$tbr
    }
    report "To the first frame:" "${first[@]}"
    local verdict=met
    [ "$total_br" -le "$goal" ] || verdict="NOT met"
    printf 'To the first frame: %d KB with brotli, %d KB with gzip; goal <= %d KB (brotli): %s\n\n' \
        $((total_br / 1024)) $((total_gz / 1024)) $((goal / 1024)) "$verdict"
    local rest=()
    for f in $kept; do
        case " ${first[*]} " in *" $f "*) ;; *) rest+=("$f") ;; esac
    done
    report "The rest of the offline copy:" "${rest[@]}"
    local others=()
    for f in $(cd "$SITE" && ls | grep -v '\.\(br\|gz\)$'); do
        case " $kept " in *" $f "*) ;; *) others+=("$f") ;; esac
    done
    report "Fetched only to install the game:" "${others[@]}"
}

# The same levels everywhere: a day's run built by the WebAssembly build under Node and by the
# native one, compared (positions to 1e-4, colours, guard counts, speeds, barriers, glides).
DAILY_DATE=2026-12-24
levels() {
    cmake --build "$WEBCMAKE" -j "$(jobs)" --target ringshot_daily_levels ringshot_maths_sweep
    local out=$WEBCMAKE/daily-levels-$DAILY_DATE.json
    node "$WEBCMAKE/app/ringshot_daily_levels.js" "$DAILY_DATE" >"$out"
    "$HOST/app/ringshot_daily_levels" "$DAILY_DATE" --compare "$out"
    # The same bits of sin, cos, atan2, exp, pow and Box2D's rotations in both builds (a second
    # or so; RINGSHOT_MATHS_SWEEP=--long sweeps every float in [-100, 100), for minutes).
    node "$WEBCMAKE/app/ringshot_maths_sweep.js" ${RINGSHOT_MATHS_SWEEP:-} >"$WEBCMAKE/maths-sweep.txt"
    "$HOST/app/ringshot_maths_sweep" ${RINGSHOT_MATHS_SWEEP:-} >"$WEBCMAKE/maths-sweep-native.txt"
    if ! diff "$WEBCMAKE/maths-sweep-native.txt" "$WEBCMAKE/maths-sweep.txt"; then
        echo "the float maths differ between the native build (<) and WebAssembly (>)" >&2
        return 1
    fi
    echo "the float maths agree: $(wc -l <"$WEBCMAKE/maths-sweep.txt") hashes"
}

# The same runs everywhere: the bot's runs played back by the native build and by the
# WebAssembly one under Node, to the same score, level, end and state at every level's start.
# The page test plays them again in Chromium (RINGSHOT_REPLAYS), in the tests' build of the
# page's program (RINGSHOT_VERIFY_PAGE), which can play a replay beside the game.
REPLAYS=$WEBCMAKE/replay-runs
VERIFY_PAGE=$WEBCMAKE/web-verify
replays() {
    cmake --build "$WEBCMAKE" -j "$(jobs)" --target ringshot_verify_replays ringshot_web_verify
    RINGSHOT_JOBS=$(jobs) scripts/replay-runs.sh make "$HOST" "$REPLAYS"
    echo "== the bot's runs played back in WebAssembly under Node, then natively =="
    # A run that ends otherwise there (status 1) is named where it parts by the comparison.
    node "$WEBCMAKE/app/ringshot_verify_replays.js" "$REPLAYS"/*.rsr >"$REPLAYS/node.jsonl" ||
        [ $? -eq 1 ]
    "$HOST/app/ringshot_verify_replays" --compare "$REPLAYS/node.jsonl" "$REPLAYS"/*.rsr \
        >"$REPLAYS/native.jsonl"
}

test_browser() {
    ensure_packages chromium
    command -v npm >/dev/null 2>&1 || ensure_packages npm
    local tests=$root/tests/web
    if [ ! -d "$tests/node_modules/playwright-core" ]; then
        (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
    fi
    if [ "${1:-}" != bench ]; then
        RINGSHOT_SITE="$SITE" CHROMIUM="$(command -v chromium)" RINGSHOT_REPLAYS="$REPLAYS" \
            RINGSHOT_VERIFY_PAGE="$VERIFY_PAGE" RINGSHOT_NATIVE_GAME="$HOST/ringshot" \
            node --test --test-reporter=spec \
            "$tests/serve.test.mjs" "$tests/page.test.mjs"
    fi
    echo "== the page's speed (a benchmark: it fails only if the page does not start) =="
    RINGSHOT_SITE="$SITE" CHROMIUM="$(command -v chromium)" \
        RINGSHOT_NATIVE_BENCH="${RINGSHOT_NATIVE_BENCH:-$HOST/bench/ringshot_bench}" \
        node "$tests/bench.mjs"
}

# Each step a command of its own, not joined by &&: inside a function joined so, set -e is off
# and a failed build would go on to test what it left.
case "${1:-build}" in
    build) build ;;
    serve) build; serve "${@:2}" ;;
    test) build; levels; replays; test_browser ;;
    bench) build; test_browser bench ;;
    size) build; size ;;
    levels) build; levels ;;
    replays) build; replays ;;
    *)
        echo "usage: scripts/web.sh build | serve [PORT] [--lan] | test | bench | size | levels | replays" >&2
        exit 2
        ;;
esac
