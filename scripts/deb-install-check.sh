#!/bin/sh
# scripts/test-deb.sh's install check, run in the root it gets (its own
# overlays, or the machine with PICTFILTER_SYSTEM_INSTALL=1):
#   scripts/deb-install-check.sh CORPUS PACKAGE.deb...
# Installs the packages, uses them from /usr with no variable set, purges
# them and checks that nothing of them is left.
set -eu
corpus=$1
shift
names=""
for deb in "$@"; do names="$names $(dpkg-deb -f "$deb" Package)"; done
log=$(mktemp)
export DEBIAN_FRONTEND=noninteractive
dpkg -i "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
# shellcheck disable=SC2086
purge() { dpkg --purge $names >"$log" 2>&1 || { cat "$log" >&2; return 1; }; }
tmp=$(mktemp -d)
status=0
(
  cd "$tmp"
  # Nothing of the build: the system's commands and Python, no variable set.
  env -i PATH=/usr/bin:/bin HOME="$tmp" sh -eu -c '
    corpus=$1
    [ "$(command -v pict2png)" = /usr/bin/pict2png ]
    pict2png --version | grep -q "^filter library /usr/"
    /usr/bin/python3 -c "import pictfilter; assert pictfilter.__file__.startswith(\"/usr/lib/python3/dist-packages/\")"
    ls /usr/lib/*/gdk-pixbuf-2.0/2.10.0/loaders.cache >/dev/null
    grep -q libpixbufloader-pict.so /usr/lib/*/gdk-pixbuf-2.0/2.10.0/loaders.cache
    if [ ! -f "$corpus/real/SOURCES.tsv" ]; then
      echo "deb-install-check: corpus not found at $corpus: pictures skipped"
      exit 0
    fi
    n=0
    for f in "$corpus"/real/*; do
      case "$f" in *.tsv) continue ;; esac
      b=$(basename "$f")
      pict2png -q -o "$b.png" "$f"
      /usr/bin/python3 -c "import sys, pictfilter; pictfilter.render(sys.argv[1])" "$f"
      gdk-pixbuf-thumbnailer -s 128 "$f" "$b.thumb.png"
      [ -s "$b.thumb.png" ] || { echo "no thumbnail of $b" >&2; exit 1; }
      n=$((n + 1))
    done
    echo "deb-install-check: $n pictures converted by /usr/bin/pict2png, rendered from /usr/bin/python3 and thumbnailed"
  ' sh "$corpus"
) || status=$?
rm -rf "$tmp"
purge || status=1
for f in /usr/bin/pict2png /usr/lib/python3/dist-packages/pictfilter /usr/include/pictfilter; do
  [ ! -e "$f" ] || { echo "deb-install-check: $f is left after purging" >&2; status=1; }
done
for f in /usr/lib/*/libpictfilter.so* /usr/lib/*/libpictrender.so* /usr/lib/*/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-pict.so; do
  [ ! -e "$f" ] || { echo "deb-install-check: $f is left after purging" >&2; status=1; }
done
if grep -q libpixbufloader-pict.so /usr/lib/*/gdk-pixbuf-2.0/2.10.0/loaders.cache 2>/dev/null; then
  echo "deb-install-check: the loader cache still names the loader after purging" >&2
  status=1
fi
rm -f "$log"
[ "$status" -eq 0 ] && echo "deb-install-check: installed, used from /usr with nothing set, purged cleanly"
exit "$status"
