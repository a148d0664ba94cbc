#!/usr/bin/env bash
# Installs what the browser build and its tests need beyond the desktop's, only what is missing:
# Debian's emscripten, the tools that build the libraries from Debian's sources, Chromium for
# the tests, and Node.js with npm (playwright-core, which drives that Chromium).
set -euo pipefail
packages=(emscripten dpkg-dev tcl python3 chromium nodejs npm)
# A machine with its own Node.js and npm (not Debian's) is fine as it is.
if command -v node > /dev/null && command -v npm > /dev/null; then
    packages=("${packages[@]/nodejs/}")
    packages=("${packages[@]/npm/}")
    read -ra packages <<< "${packages[*]}"
fi
exec bash "$(dirname "$0")/../setup.sh" "${packages[@]}"
