#!/usr/bin/env bash
# Builds the WebAssembly libraries the browser build links (SDL2, SDL2_image, SDL2_ttf,
# SDL2_mixer, FreeType, SQLite) from Debian's own source packages, once: each step is skipped
# when its result is already under DEPS (build-web/deps by default).
#   deps.sh [DEPS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
D=$(mkdir -p "${1:-$here/../../build-web/deps}" && cd "${1:-$here/../../build-web/deps}" && pwd)
S=$D/src B=$D/build P=$D/prefix L=$D/logs
JOBS=${JOBS:-$(nproc)}
mkdir -p "$S" "$B" "$P" "$L"
source "$here/env.sh"

step() {  # step NAME CMD...: quietly, with its log shown when it fails
    local name=$1 t0
    shift
    t0=$(date +%s)
    echo "web deps: $name"
    if ! ("$@") > "$L/$name.log" 2>&1; then
        echo "web deps: $name failed (log: $L/$name.log)"
        tail -40 "$L/$name.log"
        exit 1
    fi
    echo "web deps: $name done in $(($(date +%s) - t0)) s"
}
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

# Debian's source packages, from the archive the machine already uses, through a source entry
# that is removed again at once.
srclist=/etc/apt/sources.list.d/zz-quorvel-web-src.sources
drop_srclist() {
    if [[ -e $srclist ]]; then
        "${sudo[@]}" rm -f "$srclist"
        "${sudo[@]}" apt-get update -qq > /dev/null 2>&1 || true
    fi
}
get_sources() {
    trap drop_srclist EXIT
    local uri
    uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2> /dev/null || true)
    [[ -n $uri ]] || uri=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list)
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$uri" | "${sudo[@]}" tee "$srclist" > /dev/null
    "${sudo[@]}" apt-get update -qq
    cd "$S"
    apt-get source --download-only libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype sqlite3
    drop_srclist
    trap - EXIT
    for d in *.dsc; do dpkg-source --no-check -x "$d"; done
}
src() { ls -d "$S"/$1/ 2> /dev/null | head -1; }
have_sources() {
    for p in 'libsdl2-[0-9]*' 'libsdl2-image-*' 'libsdl2-ttf-*' 'libsdl2-mixer-*' 'freetype-*' 'sqlite3-*'; do
        [[ -n $(src "$p") ]] || return 1
    done
}
have_sources || step sources get_sources

# SDL is optimised for speed (its blitters are most of a frame's work); the libraries that work
# only as a file is opened or a glyph first drawn are optimised for size, which is download time
# on a slow connection. A change of this recipe builds every library again.
type=Release
recipe="$type sized-4"
if [[ $(cat "$P/build-type" 2> /dev/null) != "$recipe" ]]; then
    rm -rf "$P" "$B"
    mkdir -p "$P" "$B"
    echo "$recipe" > "$P/build-type"
fi
CM=(-DCMAKE_BUILD_TYPE="$type" -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_FIND_ROOT_PATH="$P"
    -DCMAKE_PREFIX_PATH="$P" -DBUILD_SHARED_LIBS=OFF)
SIZED=(-DCMAKE_C_FLAGS_RELEASE="-Os -DNDEBUG")
cmbuild() {  # cmbuild SRC BUILD_DIR cmake-args...
    local s=$1 b=$2
    shift 2
    rm -rf "$b"
    emcmake cmake -S "$s" -B "$b" "${CM[@]}" "$@"
    cmake --build "$b" -j"$JOBS"
    cmake --install "$b"
}
# SDL2 draws nothing itself here (the game hands finished pixels to the canvas); it brings the
# events, the window's canvas size and Web Audio. Game controllers, haptics, sensors, the
# battery and YUV video are never used: left out, they are not downloaded; nor the C library's
# character set tables (SDL's own conversions do UTF-8 and the others it needs).
[[ -e $P/lib/libSDL2.a ]] || step sdl2 cmbuild "$(src 'libsdl2-[0-9]*')" "$B/sdl2" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_SYSTEM_ICONV=OFF \
    -DCMAKE_C_FLAGS="-DSDL_HAVE_YUV=0"
# FreeType with the font formats the game ships only (TrueType and OpenType/CFF): the others'
# drivers are never registered, so the linker leaves them out; nor compressed, variable, SVG,
# Mac or incremental fonts, nor the table naming glyphs of fonts without a character map.
mkdir -p "$P/ftconfig"
sed -E '/^#define (FT_CONFIG_OPTION_(USE_ZLIB|ADOBE_GLYPH_LIST|MAC_FONTS|INCREMENTAL|SVG)|TT_CONFIG_OPTION_(GX_VAR_SUPPORT|BDF))$/d' \
    "$(src 'freetype-*')/include/freetype/config/ftoption.h" > "$P/ftconfig/qv_ftoption.h"
cat > "$P/ftconfig/qv_ftmodule.h" << 'EOF2'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
EOF2
[[ -e $P/lib/libfreetype.a ]] || step freetype cmbuild "$(src 'freetype-*')" "$B/freetype" \
    "${SIZED[@]}" -DCMAKE_C_FLAGS="-DFT_CONFIG_MODULES_H='\"$P/ftconfig/qv_ftmodule.h\"' -DFT_CONFIG_OPTIONS_H='\"$P/ftconfig/qv_ftoption.h\"'" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
[[ -e $P/lib/libSDL2_ttf.a ]] || step sdl2_ttf cmbuild "$(src 'libsdl2-ttf-*')" "$B/ttf" "${SIZED[@]}" \
    -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
# PNG (and SVG) through SDL_image's own loaders: no libpng or zlib to build, and no loader of
# a format the game does not ship (IMG_Load would otherwise try each of them).
[[ -e $P/lib/libSDL2_image.a ]] || step sdl2_image cmbuild "$(src 'libsdl2-image-*')" "$B/image" \
    "${SIZED[@]}" -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_LBM=OFF \
    -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF \
    -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
    -DSDL2IMAGE_WEBP=OFF
# WAV and OGG (SDL_mixer's own stb_vorbis); nothing that needs another library.
[[ -e $P/lib/libSDL2_mixer.a ]] || step sdl2_mixer cmbuild "$(src 'libsdl2-mixer-*')" "$B/mixer" "${SIZED[@]}" \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
# SQLite's amalgamation, generated from Debian's source with the host compiler and tclsh, then
# compiled by the game's build like any of its sources.
amalgamation() {
    rm -rf "$B/sqlite"
    mkdir -p "$B/sqlite" "$P/sqlite"
    cd "$B/sqlite"
    "$(src 'sqlite3-*')/configure" --disable-tcl
    make -j"$JOBS" sqlite3.c
    cp sqlite3.c sqlite3.h "$P/sqlite/"
}
[[ -e $P/sqlite/sqlite3.c ]] || step sqlite amalgamation
ls "$S"/*.dsc | sed 's#.*/##' > "$P/source-versions.txt"
