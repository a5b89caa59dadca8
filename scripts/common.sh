# Shared by the run and test commands: installs missing Debian packages,
# then configures and builds with CMake and Ninja.
# shellcheck shell=bash
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# What is built once and kept outside the clone: a clean Debian for the packages.
CACHE="${QUORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane}"
# This system's Debian release (bookworm on Debian 12).
CODENAME="$(. /etc/os-release && echo "$VERSION_CODENAME")"

# What the editor needs to build and run, on X11 and on Wayland.
EDITOR_PACKAGES=(
    cmake ninja-build g++
    qt6-base-dev libgl-dev qt6-wayland
    fonts-liberation
)
# What everything else needs: the command-line companion, the tests (a
# headless Wayland compositor among them, and Qt's window-system interface,
# which delivers drops as a file manager does), the benchmarks, the manual pages
# and the checks of the install tree, and a screen reader's view of the
# editor (AT-SPI). The Debian packages have their own
# script (build-deb.sh).
ALL_PACKAGES=(
    "${EDITOR_PACKAGES[@]}"
    libcli11-dev nlohmann-json3-dev
    qt6-base-private-dev doctest-dev
    libbenchmark-dev strace binutils
    desktop-file-utils libxml2-utils appstream shared-mime-info
    help2man man-db bash-completion
    weston
    dbus at-spi2-core gir1.2-atspi-2.0 python3-gi
)

# What the page needs to build: Debian's emscripten (it brings Node.js and
# Python, which the build uses too), and terser, which takes the comments and
# blanks out of the page's script.
WEB_PACKAGES=(emscripten cmake ninja-build node-terser)
# What its tests need besides: Debian's Chromium and Firefox ESR, driven by
# puppeteer-core from npm (web/tests/package-lock.json); npm comes with some
# Node.js packages and is a package of its own in Debian's.
WEB_TEST_PACKAGES=("${WEB_PACKAGES[@]}" chromium firefox-esr)
command -v npm >/dev/null || WEB_TEST_PACKAGES+=(npm)

# install_packages NAME...: installs those that are missing.
install_packages() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# configure DIR [-DNAME=VALUE...]: configures DIR on first use, and again
# whenever one of the given options differs from what DIR holds.
configure() {
    local dir="$1" option
    shift
    if [ -f "$dir/build.ninja" ]; then
        for option in "$@"; do
            option="${option#-D}"
            grep -q "^${option%%=*}:[A-Z]*=${option#*=}\$" "$dir/CMakeCache.txt" || {
                cmake -S "$ROOT" -B "$dir" "$@"
                return
            }
        done
        return 0
    fi
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# The options of a build with everything the test command checks.
FULL_BUILD=(-DBUILD_TESTING=ON -DQUORVANE_CLI=ON -DQUORVANE_BENCHMARKS=ON)

# The Debian mirror this system already uses for its own release.
debian_mirror() {
    local mirror
    mirror="$(
        {
            cat /etc/apt/sources.list.d/*.sources
            awk -v s="$CODENAME" '$1 == "deb" && $3 == s { print "URIs: " $2; print "Suites: " s }' \
                /etc/apt/sources.list /etc/apt/sources.list.d/*.list
        } 2>/dev/null | awk -v s="$CODENAME" '
            /^URIs:/ { uri = $2 }
            /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s && found == "") found = uri }
            END { print found }'
    )" || true
    [ -n "$mirror" ] || { echo "no Debian mirror for $CODENAME in the apt sources" >&2; exit 1; }
    echo "$mirror"
}

# The time every release artefact carries: that of the newest changelog entry.
source_date_epoch() {
    dpkg-parsechangelog -l "$ROOT/debian/changelog" -STimestamp
}
