#!/usr/bin/env bash
# Installs the Debian packages a make target needs, when they are missing.
# As root it runs apt-get; otherwise it prints the line to run and fails.
# Usage: install-deps.sh GROUP...   (groups: build, windows, browser)
set -euo pipefail

packages_for() {
    case "$1" in
    build)
        echo cmake make g++ pkg-config python3 googletest libgtest-dev libgmock-dev libbenchmark-dev \
            libcli11-dev libcairo2-dev libpango1.0-dev libpng-dev fonts-liberation libgif-dev libstb-dev \
            espeak-ng sox imagemagick ffmpeg clang libclang-rt-14-dev libcpp-httplib-dev \
            help2man groff-base dpkg-dev file nlohmann-json3-dev ninja-build curl
        ;;
    windows)
        echo g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32 icoutils
        ;;
    browser)
        # A Node.js that is there already (with its own npm) is used as it is.
        echo chromium
        command -v node >/dev/null || echo nodejs
        command -v npm >/dev/null || echo npm
        ;;
    *)
        echo "install-deps.sh: unknown group '$1'" >&2
        exit 2
        ;;
    esac
}

needs_i386=0
missing=()
for group in "$@"; do
    [ "$group" = windows ] && needs_i386=1
    for pkg in $(packages_for "$group"); do
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
        [ "$status" = "install ok installed" ] || missing+=("$pkg")
    done
done
if [ "$needs_i386" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_arch=1
else
    add_arch=0
fi

[ ${#missing[@]} -eq 0 ] && [ "$add_arch" = 0 ] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" != 0 ]; then
    echo "Missing packages. Run as root:" >&2
    [ "$add_arch" = 1 ] && echo "  dpkg --add-architecture i386" >&2
    echo "  apt-get update && $line" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
[ "$add_arch" = 1 ] && dpkg --add-architecture i386
echo "Installing: ${missing[*]}"
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
