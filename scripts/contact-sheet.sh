#!/bin/sh
# Draws every picture in DIR with pict2png --render and lays the results out
# on one sheet, each under its file name and canvas size, so a whole corpus
# can be looked at at once. A picture drawn with warnings (something not
# drawn) says so under its name; one that fails shows its exit status on a
# red tile.
# Usage: scripts/contact-sheet.sh DIR OUT.png
#   PICT2PNG=path   a built pict2png (default: build it in BUILD_DIR, "build")
#   SHEET_OPTIONS   more pict2png options (e.g. "--dpi 72")
#   JOBS            build jobs (default: all cores)
#   SHEET_FONT      the labels' font file (default: DejaVu Sans, from fontconfig)
set -eu
[ $# -eq 2 ] || { echo "usage: $0 DIR OUT.png" >&2; exit 2; }
dir=$1
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
pict2png=${PICT2PNG:-}
if [ -z "$pict2png" ]; then
  "$root/scripts/install-deps.sh" linux tools >&2
  build=${BUILD_DIR:-$root/build}
  case "$build" in /*) ;; *) build="$root/$build" ;; esac
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target pict2png pictfilter -j"${JOBS:-$(nproc)}" >/dev/null
  pict2png=$build/pict2png/pict2png
fi
# ImageMagick 6 by its own names: a plain `convert` may be another program.
convert=/usr/bin/convert-im6.q16
montage=/usr/bin/montage-im6.q16
[ -x "$montage" ] || { echo "$0: needs ImageMagick 6 ($montage)" >&2; exit 1; }
# The labels' font by file: ImageMagick's default names (helvetica) are not
# installed here, and it would then draw tiles without their labels.
font=${SHEET_FONT:-$(fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null || true)}
for f in "$font" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
         /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf; do
  if [ -n "$f" ] && [ -f "$f" ]; then font=$f; break; fi
done
[ -f "$font" ] || { echo "$0: no font file for the labels (install fonts-dejavu-core, or set SHEET_FONT)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
n=0
for f in "$dir"/*; do
  [ -f "$f" ] || continue
  case "$f" in *.tsv|*.txt|*.md) continue ;; esac
  name=$(basename "$f")
  n=$((n + 1))
  tile=$tmp/$(printf '%04d' "$n").png
  status=0
  # shellcheck disable=SC2086  # SHEET_OPTIONS is a list of options
  "$pict2png" --render ${SHEET_OPTIONS:-} "$f" "$tile" 2>"$tile.err" || status=$?
  label=$name
  if [ "$status" -ne 0 ] && [ "$status" -ne 4 ] || [ ! -s "$tile" ]; then
    "$convert" -size 240x180 xc:'#f4c7c3' -font "$font" -gravity center -pointsize 20 -annotate 0 "status $status" "$tile"
    label="$label
failed ($status)"
  else
    size=$("$convert" "$tile" -format '%wx%h' info:)
    warnings=$(grep -c ': warning: ' "$tile.err" || true)
    label="$label
$size"
    if [ "$warnings" -gt 0 ]; then label="$label, $warnings warning(s)"; fi
  fi
  printf '%s\n' "$label" > "$tile.label"
done
[ "$n" -gt 0 ] || { echo "$0: no files in $dir" >&2; exit 1; }
set --
for tile in "$tmp"/*.png; do set -- "$@" -label "$(cat "$tile.label")" "$tile"; done
"$montage" "$@" -font "$font" -geometry '240x180>+8+8' -tile 6x -background '#e8e8e8' -pointsize 11 "$out"
echo "contact sheet of $n pictures written to $out"
