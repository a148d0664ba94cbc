#!/usr/bin/env bash
# Installs what the browser build and its tests need beyond the desktop's, only what is missing:
# Debian's emscripten, the tools that build the libraries from Debian's sources, Chromium for
# the tests, Node.js with npm (playwright-core, which drives that Chromium), brotli for the
# files a server sends compressed and fonttools to cut the first screens' fonts.
set -euo pipefail
packages=(emscripten dpkg-dev tcl python3 chromium brotli fonttools nodejs npm)
# A machine with its own Node.js and npm (not Debian's) is fine as it is.
if command -v node > /dev/null && command -v npm > /dev/null; then
    packages=("${packages[@]/nodejs/}")
    packages=("${packages[@]/npm/}")
    read -ra packages <<< "${packages[*]}"
fi
exec bash "$(dirname "$0")/../setup.sh" "${packages[@]}"
