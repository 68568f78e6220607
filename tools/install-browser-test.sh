#!/usr/bin/env bash
# Installs the browser test's one npm module (playwright-core, pinned) into
# a build tree: BUILD/npm/node_modules. It drives Debian's chromium; no
# browser is downloaded. Does nothing when that version is there already.
# Usage: install-browser-test.sh BUILD_DIR
set -euo pipefail

PLAYWRIGHT_VERSION=1.61.1

if [ $# -ne 1 ]; then
    echo "usage: install-browser-test.sh BUILD_DIR" >&2
    exit 2
fi
prefix="$1/npm"
installed="$prefix/node_modules/playwright-core/package.json"

if [ -f "$installed" ] && grep -q "\"version\": \"$PLAYWRIGHT_VERSION\"" "$installed"; then
    exit 0
fi
for tool in node npm; do
    if ! command -v "$tool" >/dev/null; then
        echo "install-browser-test.sh: $tool is missing (Debian: apt-get install nodejs npm chromium)" >&2
        exit 1
    fi
done
mkdir -p "$prefix"
# The browser comes from Debian (/usr/bin/chromium): playwright-core never
# fetches one, and no install script of the module is run.
npm install --prefix "$prefix" --no-audit --no-fund --ignore-scripts --save-exact \
    "playwright-core@$PLAYWRIGHT_VERSION"
