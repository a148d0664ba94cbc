#!/usr/bin/env bash
# Installs what the browser build and its tests need beyond the desktop's, only what is missing:
# Debian's emscripten, the tools that build the libraries from Debian's sources, Chromium for
# the tests, and Node.js with npm (playwright-core, which drives that Chromium).
set -euo pipefail
packages=(emscripten dpkg-dev tcl python3 chromium nodejs npm)
missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2> /dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$p")
done
# A machine with its own Node.js and npm (not Debian's) is fine as it is.
if command -v node > /dev/null && command -v npm > /dev/null; then
    missing=("${missing[@]/nodejs/}")
    missing=("${missing[@]/npm/}")
fi
read -ra missing <<< "${missing[*]}"
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing missing packages: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
