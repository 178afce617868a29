# Shared by ./play and ./test: installs missing Debian packages.
# Usage: ensure_packages NAME...
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "error: missing packages (${missing[*]}) and no sudo to install them" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The formatter scripts/format.sh checks with; ./test runs that check first.
FORMAT_PACKAGES=(clang-format-14)

# The day's board server (build/ringshot-board): its HTTP library, SQLite, PostgreSQL's client.
BOARD_PACKAGES=(libcpp-httplib-dev libsqlite3-dev libpq-dev)

# The packages every build needs.
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config
    libbox2d-dev nlohmann-json3-dev libstb-dev
    libglfw3-dev libgles-dev libegl-dev libgl1-mesa-dri libopenal-dev fonts-comfortaa
    libgtest-dev libgmock-dev libbenchmark-dev "${BOARD_PACKAGES[@]}")
# Only ./test needs these: a virtual display for the window tests; clang and its libFuzzer
# runtime for the designer-data fuzzing; the PostgreSQL server the board's tests start.
TEST_PACKAGES=(xvfb xauth clang libclang-rt-dev postgresql)

# The web build's compressors, for the .br and .gz files a host serves beside each file.
COMPRESS_PACKAGES=(brotli zopfli)

# RINGSHOT_JOBS caps the parallel jobs on a shared machine.
jobs() { echo "${RINGSHOT_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }
