#!/bin/bash
# Whole-process timings for reading a file once, peers alternated in one run:
# 4000 x 3000 bitmaps (32-bit direct, 8-bit indexed) to a PPM file against
# the I/O floor (reading the input and writing a file of the output's size,
# `cat`), and to PNG against ImageMagick 6; then a folder of pictures in one
# pict2png run against ImageMagick once per file and the office suite once
# for the whole list. Prints the medians and the load. Run on demand.
#
#   bench/reading_once.sh NEW_PICT2PNG [OLD_PICT2PNG] WORK FOLDER
#
# WORK holds direct32.pict and indexed8.pict (bench/compare_png.sh's
# 4000x3000 pictures, or any two); FOLDER the pictures of the folder run.
# RUNS (default 9), IM_RUNS (3), FOLDER_RUNS (5), OFFICE_RUNS (2).
set -u
NEW=$1
if [ $# -ge 4 ]; then OLD=$2; shift; else OLD=; fi
W=$2
FOLDER=$3
IM=/usr/bin/convert-im6.q16
RUNS=${RUNS:-9}
declare -A T
t() { # LABEL CMD...: the command's wall time in microseconds, its output discarded
  local label=$1; shift
  local s=$(date +%s%N); "$@" >/dev/null 2>&1; local e=$(date +%s%N)
  T[$label]="${T[$label]:-} $(( (e-s)/1000 ))"
}
for f in direct32 indexed8; do "$NEW" "$W/$f.pict" -o "$W/ref_$f.ppm"; done
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$RUNS"); do
  for f in direct32 indexed8; do
    rm -f "$W/o.ppm"; t "$f ppm floor" sh -c "cat '$W/$f.pict' >/dev/null; cat '$W/ref_$f.ppm' >'$W/o.ppm'"
    rm -f "$W/o.ppm"; t "$f ppm new" "$NEW" "$W/$f.pict" -o "$W/o.ppm"
    [ -n "$OLD" ] && { rm -f "$W/o.ppm"; t "$f ppm old" "$OLD" "$W/$f.pict" -o "$W/o.ppm"; }
    rm -f "$W/o.png"; t "$f png new" "$NEW" "$W/$f.pict" -o "$W/o.png"
    [ -n "$OLD" ] && { rm -f "$W/o.png"; t "$f png old" "$OLD" "$W/$f.pict" -o "$W/o.png"; }
    [ "$i" -le "${IM_RUNS:-3}" ] && { rm -f "$W/o.png"; t "$f png im6" "$IM" "PICT:$W/$f.pict" "PNG:$W/o.png"; }
  done
done
files=()
for f in "$FOLDER"/*; do case $f in *.tsv) ;; *) files+=("$f") ;; esac; done
D=$W/folder
im_each() { for f in "${files[@]}"; do timeout 60 "$IM" "PICT:$f" "PNG:$D/im/$(basename "$f").png"; done; }
for i in $(seq "${FOLDER_RUNS:-5}"); do
  rm -rf "$D"; mkdir -p "$D/new" "$D/new1" "$D/old" "$D/im" "$D/office"
  t "folder: pict2png one run" "$NEW" -q -d "$D/new" "${files[@]}"
  t "folder: pict2png one run --threads 1" "$NEW" -q --threads 1 -d "$D/new1" "${files[@]}"
  [ -n "$OLD" ] && t "folder: old pict2png one run" "$OLD" -q -d "$D/old" "${files[@]}"
  t "folder: ImageMagick once per file" im_each
  [ "$i" -le "${OFFICE_RUNS:-2}" ] && t "folder: office suite once for the list" \
    soffice --headless --convert-to png --outdir "$D/office" "${files[@]}"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg); ${#files[@]} pictures in the folder"
for k in "${!T[@]}"; do
  echo "$k: $(echo ${T[$k]} | tr ' ' '\n' | sort -n |
    awk '{a[NR]=$1} END {printf "median %.1f ms of %d (min %.1f, max %.1f)", a[int((NR+1)/2)]/1000, NR, a[1]/1000, a[NR]/1000}')"
done | sort
