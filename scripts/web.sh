#!/usr/bin/env bash
# The web build of the game (WebAssembly), from Debian's packages only.
#
#   scripts/web.sh build        builds the page into build/web/ (a static folder any web host
#                               can serve)
#   scripts/web.sh serve [PORT] builds, then serves build/web/ on http://127.0.0.1:PORT (8080)
#   scripts/web.sh test         builds, then plays the page in headless Chromium (Playwright)
#   scripts/web.sh size         builds, then prints what the page downloads, compressed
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
    emscripten node-acorn)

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
    if [ -f "$prefix/lib/libbox2d.a" ] && [ -f "$prefix/lib/cmake/box2d/box2dConfig.cmake" ]; then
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
    rm -rf "$DEPS/box2d-src" "$DEPS/box2d-build"
    dpkg-source -x "$dsc" "$DEPS/box2d-src" >/dev/null
    echo "== Box2D for WebAssembly =="
    emcmake cmake -S "$DEPS/box2d-src" -B "$DEPS/box2d-build" -G Ninja \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_CXX_FLAGS="-flto" \
        -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -DNDEBUG" \
        -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
        >/dev/null
    cmake --build "$DEPS/box2d-build" -j "$(jobs)" >/dev/null
    cmake --install "$DEPS/box2d-build" >/dev/null
}

# The font baker and the icon baker, built for this machine.
host_tools() {
    if [ ! -f "$HOST/CMakeCache.txt" ]; then
        echo "== native bakers ($HOST) =="
        cmake -S "$root" -B "$HOST" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRINGSHOT_TESTS=OFF \
        -DRINGSHOT_BENCH=OFF -DRINGSHOT_DESKTOP=OFF >/dev/null
    fi
    cmake --build "$HOST" -j "$(jobs)" --target fontbake ringshot_iconbake
}

build() {
    need_packages
    box2d
    host_tools
    echo "== web build =="
    cmake -S "$root" -B "$WEBCMAKE" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/web-toolchain.cmake" \
        -DRINGSHOT_WEB_DEPS="$DEPS" -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DRINGSHOT_WEB=ON -DRINGSHOT_TESTS=OFF -DRINGSHOT_BENCH=OFF -DRINGSHOT_DESKTOP=OFF \
        -DRINGSHOT_HOST_FONTBAKE="$HOST/tools/fontbake" \
        -DRINGSHOT_HOST_ICONBAKE="$HOST/platform/web/ringshot_iconbake" \
        -DRINGSHOT_FONT_FILE=/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf \
        -DRINGSHOT_WEB_SITE="$SITE" >/dev/null
    cmake --build "$WEBCMAKE" -j "$(jobs)" --target ringshot_site
    echo "The page is in build/web/"
}

# A static server for build/web/ with the types the page needs (.wasm, .webmanifest).
serve() {
    local port=${1:-8080}
    echo "Ringshot: http://127.0.0.1:$port/  (Ctrl-C stops)"
    exec python3 - "$SITE" "$port" <<'PY'
import functools, http.server, sys
site, port = sys.argv[1], int(sys.argv[2])
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript", ".data": "application/octet-stream"}
    def end_headers(self):
        # Always ask: the service worker keeps the offline copy, not the HTTP cache.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                functools.partial(Handler, directory=site)).serve_forever()
PY
}

# What the page downloads, as sent with gzip and with brotli: the page itself and what the
# service worker keeps for offline play (its list), then the icons a browser fetches only to
# install the game.
size() {
    command -v brotli >/dev/null 2>&1 || ensure_packages brotli
    local kept f
    kept=$(grep -o "^const FILES = \[.*\]" "$SITE/sw.js" | grep -o "'[^']*'" | tr -d "'" | grep -v '^\./$')
    kept="$(echo $kept) sw.js"
    report() {
        local title=$1 raw gz br traw=0 tgz=0 tbr=0
        shift
        printf '%s\n%-24s %10s %10s %10s\n' "$title" file bytes gzip-9 brotli-11
        for f in "$@"; do
            raw=$(stat -c %s "$SITE/$f")
            gz=$(gzip -9 -c "$SITE/$f" | wc -c)
            br=$(brotli -q 11 -c "$SITE/$f" | wc -c)
            printf '%-24s %10d %10d %10d\n' "$f" "$raw" "$gz" "$br"
            traw=$((traw + raw)) tgz=$((tgz + gz)) tbr=$((tbr + br))
        done
        printf '%-24s %10d %10d %10d\n\n' total "$traw" "$tgz" "$tbr"
    }
    # shellcheck disable=SC2086
    report "The page and its offline copy:" $kept
    local others=()
    for f in $(cd "$SITE" && ls); do
        case " $kept " in *" $f "*) ;; *) others+=("$f") ;; esac
    done
    report "Fetched only to install the game:" "${others[@]}"
}

test_browser() {
    ensure_packages chromium
    command -v npm >/dev/null 2>&1 || ensure_packages npm
    local tests=$root/tests/web
    if [ ! -d "$tests/node_modules/playwright-core" ]; then
        (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
    fi
    RINGSHOT_SITE="$SITE" CHROMIUM="$(command -v chromium)" node --test --test-reporter=spec "$tests/page.test.mjs"
}

case "${1:-build}" in
    build) build ;;
    serve) build && serve "${2:-8080}" ;;
    test) build && test_browser ;;
    size) build && size ;;
    *)
        echo "usage: scripts/web.sh build | serve [PORT] | test | size" >&2
        exit 2
        ;;
esac
