#!/bin/sh
# Every configuration and every test, from a fresh Debian 12 machine, and
# the README's first command (scripts/run-sample.sh) with its picture checked.
# JOBS (default: all cores) goes to every step.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
step() { echo "==> $*"; "$@"; }
# The shared corpus lies outside the repository; without it the tests that
# need it report themselves skipped.
corpus=${PICTFILTER_CORPUS_DIR:-../shared/corpus}
if [ -f "$corpus/real/SOURCES.tsv" ]; then
  echo "==> corpus found at $corpus"
else
  echo "==> corpus NOT found at $corpus (set PICTFILTER_CORPUS_DIR): the tests that need it are skipped"
fi
step scripts/test-linux.sh
step scripts/test-sample.sh
step scripts/test-python.sh
step scripts/test-desktop.sh
step scripts/test-deb.sh
step scripts/test-valgrind.sh
step scripts/test-bench.sh
step scripts/test-i686.sh
step scripts/test-sanitize.sh
step scripts/test-tsan.sh
step scripts/test-fuzz.sh
step scripts/test-windows.sh
echo "==> all tests passed"
