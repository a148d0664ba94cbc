#!/usr/bin/env bash
# Installs the Debian packages that the build, the asset pipeline and the tests need, only those missing.
# With everything present it prints nothing and does nothing. Given packages, it installs those instead.
set -euo pipefail
packages=("$@")
[[ $# -gt 0 ]] || packages=(
    cmake g++ make pkg-config
    libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfribidi-dev
    libsqlite3-dev sqlite3 libgtest-dev libgmock-dev libbenchmark-dev libcairo2-dev libpango1.0-dev
    libxtst-dev
    fonts-liberation2 fonts-comic-neue fonts-dejavu-core fonts-noto-color-emoji fonts-noto-core
    gettext librsvg2-bin sox clang libclang-rt-14-dev
    xvfb xauth xdotool x11-utils openbox imagemagick poppler-utils desktop-file-utils appstream
)
missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing missing packages: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
