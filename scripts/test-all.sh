#!/bin/sh
# Every configuration and every test, from a fresh Debian 12 machine.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
step() { echo "==> $*"; "$@"; }
step scripts/test-linux.sh
step scripts/test-i686.sh
echo "==> all tests passed"
