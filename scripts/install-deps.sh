#!/bin/sh
# Installs the Debian packages the builds and tests need, only those missing.
# Usage: scripts/install-deps.sh [linux|i686|windows|tools|fuzz|bench|python|desktop|deb|all]...
set -eu

want=""
i386=""  # set when a group needs 32-bit Debian packages (Wine)
add() { for p in "$@"; do want="$want $p"; done; }
# pict2png's fast deflate; Debian builds ISA-L for these two only.
isal=""
case "$(dpkg --print-architecture 2>/dev/null)" in amd64|arm64) isal=libisal-dev ;; esac

# Every library the renderer builds with: its QuickTime codecs (a missing one
# is a configure error unless that codec is turned off by name), its text and
# cairo's headers for PDF (the library itself is opened at run time).
render="libpng-dev zlib1g-dev libjpeg62-turbo-dev libtiff-dev libgif-dev libavcodec-dev libswscale-dev libfreetype-dev libfontconfig-dev libcairo2-dev"

[ $# -eq 0 ] && set -- all
for group in "$@"; do
  case "$group" in
    linux)   add g++ cmake make pkg-config dpkg-dev googletest libgtest-dev $render time imagemagick $isal \
                 librsvg2-bin poppler-utils qpdf \
                 fonts-liberation2 fonts-dejavu-core \
                 libreoffice-draw-nogui libgsf-1-dev libexpat1-dev ;;  # expat: the vector tests parse the SVG; libgsf: compound files (opened at run time; its writer builds the tests' documents); ImageMagick: the pixel comparison; dpkg-dev: the hardening flags; FreeType, fontconfig and fonts: the renderer's text; libreoffice-draw-nogui: soffice, the peer the renderer is compared with (~190 MB installed, no GUI; the test skips without it); librsvg2-bin, poppler-utils, qpdf: rasterising and checking the SVG and PDF output (scripts/vector-check.py)
    i686)    add g++-multilib googletest ;;
    windows) add g++-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev googletest \
                 wine wine32:i386 imagemagick  # ImageMagick: reads pict2png.exe's PNG files
             i386=1 ;;
    tools)   add $render netpbm imagemagick valgrind hfsutils macutils ;;  # hfsutils, macutils: container peers
    fuzz)    add clang libclang-rt-14-dev libgsf-1-dev zlib1g-dev ;;  # libgsf: the compound-file harness and its seeds
    bench)   add libbenchmark-dev $render libdeflate-dev graphicsmagick netpbm imagemagick time $isal ;;
    python)  add g++ cmake make pkg-config $render pybind11-dev python3-pybind11 python3-dev python3-setuptools \
                 python3-pip python3-venv python3-pil python3-numpy python3-pytest \
                 python3-distributed libgsf-1-dev ;;  # every Python dependency from Debian, none from a registry
    desktop) add g++ cmake make pkg-config $render pybind11-dev python3-pybind11 python3-dev python3-pil \
                 python3-numpy python3-pytest libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin \
                 gir1.2-gdkpixbuf-2.0 python3-gi shared-mime-info ;;  # libgdk-pixbuf2.0-bin: gdk-pixbuf-thumbnailer
    deb)     add $render debhelper dh-python lintian fakeroot dpkg-dev cmake pkg-config python3-dev pybind11-dev \
                 libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin ;;  # the Debian packages (scripts/test-deb.sh)
    all)     add g++ cmake make pkg-config dpkg-dev googletest libgtest-dev $render time $isal libgsf-1-dev \
                 fonts-liberation2 fonts-dejavu-core libreoffice-draw-nogui poppler-utils qpdf librsvg2-bin libexpat1-dev \
                 g++-multilib g++-mingw-w64-i686-posix binutils-mingw-w64-i686 \
                 libz-mingw-w64-dev wine wine32:i386 \
                 netpbm imagemagick valgrind hfsutils macutils clang libclang-rt-14-dev libbenchmark-dev \
                 libdeflate-dev graphicsmagick \
                 pybind11-dev python3-pybind11 python3-dev \
                 python3-setuptools python3-pip python3-venv python3-pil python3-numpy python3-pytest python3-distributed \
                 libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin gir1.2-gdkpixbuf-2.0 python3-gi shared-mime-info \
                 debhelper dh-python lintian fakeroot
             i386=1 ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=""
for p in $want; do
  case " $missing " in *" $p "*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ -n "$i386" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "install-deps: installing$missing" >&2
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
