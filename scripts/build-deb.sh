#!/usr/bin/env bash
# Builds the Debian source package and the binary packages from this tree,
# running the test suite during the build, and checks source and binaries
# with lintian. The results go to build-deb/ (or the folder named by
# --out DIR).
#
# With --clean, the binary packages are built as a build daemon builds them:
# in a clean Debian 12 made with debootstrap (kept in the cache), where only
# the Build-Depends are installed, as a user without rights and without a
# network; the package's own tests (autopkgtest) then run there against the
# packages built.
source "$(dirname "$0")/common.sh"

usage() { echo "usage: $0 [--clean] [--out DIR]" >&2 && exit 2; }

OUT="$ROOT/build-deb"
CLEAN=false
while [ $# -gt 0 ]; do
    case "$1" in
    --clean) CLEAN=true ;;
    --out) [ $# -ge 2 ] || usage && OUT="$(realpath -m -- "$2")" && shift ;;
    *) usage ;;
    esac
    shift
done

PACKAGES=(dpkg-dev debhelper lintian git)
$CLEAN && PACKAGES+=(debootstrap)
install_packages "${PACKAGES[@]}"

NAME="$(dpkg-parsechangelog -l "$ROOT/debian/changelog" -SSource)"
VERSION="$(dpkg-parsechangelog -l "$ROOT/debian/changelog" -SVersion)"
WORK="$(mktemp -d)"
chmod 755 "$WORK"  # the clean build's user reads the source package from here

# The mounts of an interrupted clean build go first: nothing is ever removed
# through them (/dev is the machine's own).
cleanup() {
    local mount
    for mount in dev proc work; do
        if mountpoint -q "$WORK/system/$mount"; then umount -R --lazy "$WORK/system/$mount"; fi
    done
    rm -rf --one-file-system "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The source package, from the files git knows in this tree (committed or not).
make_source() {
    local tree="$WORK/$NAME-$VERSION"
    mkdir -p "$tree"
    (cd "$ROOT" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - -cf - | tar -xf - -C "$tree")
    (cd "$WORK" && dpkg-source -b "$NAME-$VERSION")
}

# On this machine: the Build-Depends installed here, then the build.
build_here() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -q "$WORK/$NAME-$VERSION"
    (cd "$WORK/$NAME-$VERSION" && dpkg-buildpackage -us -uc -b)
}

# A clean Debian of this machine's release, made once.
clean_system() {
    local system="$CACHE/debian-$CODENAME"
    if [ ! -f "$system/.complete" ]; then
        rm -rf "$system"
        debootstrap --variant=minbase "$CODENAME" "$system" "$(debian_mirror)" >&2
        touch "$system/.complete"
    fi
    echo "$system"
}

# Runs a shell script as root inside a throwaway copy of the clean system,
# with /proc and /dev of its own, this work folder at /work, and the network.
in_clean_copy() {
    local copy="$WORK/system" status=0
    rm -rf "$copy"
    cp -a "$(clean_system)" "$copy"
    mkdir -p "$copy/work"
    mount --bind "$WORK" "$copy/work"
    mount -t proc proc "$copy/proc"
    mount --rbind /dev "$copy/dev"
    cp /etc/resolv.conf "$copy/etc/resolv.conf"
    chroot "$copy" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive /bin/bash -euc "$1" || status=$?
    umount -R "$copy/dev" "$copy/proc" "$copy/work"
    rm -rf --one-file-system "$copy"
    return "$status"
}

build_clean() {
    in_clean_copy "
        apt-get update -q
        apt-get install -y -q --no-install-recommends dpkg-dev
        apt-get build-dep -y -q /work/${NAME}_${VERSION}.dsc
        useradd --create-home builder
        install -d -o builder /build
        cd /build
        runuser -u builder -- dpkg-source -x /work/${NAME}_${VERSION}.dsc $NAME-$VERSION
        cd $NAME-$VERSION
        unshare --net runuser -u builder -- dpkg-buildpackage -us -uc -b
        cp ../*.deb ../*.buildinfo ../*.changes /work/"
}

autopkgtest_clean() {
    in_clean_copy "
        apt-get update -q
        apt-get install -y -q --no-install-recommends autopkgtest
        autopkgtest /work/*.deb /work/${NAME}_${VERSION}.dsc -- null"
}

make_source
if $CLEAN; then
    build_clean
    autopkgtest_clean
else
    build_here
fi
# Every tag lintian gives as an error or a warning fails the build.
lintian --fail-on error,warning --info "$WORK"/*.changes "$WORK/${NAME}_${VERSION}.dsc"

mkdir -p "$OUT"
cp "$WORK"/*.dsc "$WORK"/*.tar.* "$WORK"/*.deb "$WORK"/*.buildinfo "$WORK"/*.changes "$OUT/"
ls -l "$OUT"
