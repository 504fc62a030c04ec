#!/bin/sh
# The Debian packages, built from the tree with dpkg-buildpackage in a copy
# of it (build-deb/, or $BUILD_DIR), checked with lintian (no errors), then
# installed with dpkg -i and used from /usr with no variable set: every real
# picture converted with the installed pict2png, rendered by pictfilter
# imported with /usr/bin/python3 and thumbnailed by gdk-pixbuf-thumbnailer
# through the loader the packages' trigger registered; then purged, and
# nothing of them may be left. The install goes into a root of its own: a
# private mount namespace whose /usr, /var and /etc are overlays of the
# machine's, so that the machine and whatever else runs on it see nothing of
# it. PICTFILTER_SYSTEM_INSTALL=1 (as root, in a throwaway CI machine)
# installs into the machine itself instead.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux desktop deb
build=${BUILD_DIR:-build-deb}
jobs=${JOBS:-$(nproc)}
root=$(pwd)
rm -rf "$build"
mkdir -p "$build/src"
# The tree as it is (committed or not), without build directories.
git ls-files --cached --others --exclude-standard | tar -cf - -T - | tar -xf - -C "$build/src"
(cd "$build/src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b >../build.log 2>&1) ||
  { tail -40 "$build/build.log" >&2; echo "test-deb: dpkg-buildpackage failed (log: $build/build.log)" >&2; exit 1; }
packages="libpictfilter1 libpictrender1 libpictfilter-dev pict2png python3-pictfilter pict-pixbuf-loader"
for p in $packages; do
  ls "$build/${p}_"*.deb >/dev/null 2>&1 || { echo "test-deb: no $p package" >&2; exit 1; }
done
# lintian as root warns that it runs as root; errors fail the run.
lintian --tag-display-limit 0 "$build"/*.changes >"$build/lintian.log" 2>&1 || true
if grep -q '^E: ' "$build/lintian.log"; then
  grep '^E: ' "$build/lintian.log" >&2
  echo "test-deb: lintian reports errors" >&2
  exit 1
fi
echo "test-deb: built $(ls "$build"/*.deb | grep -vc dbgsym) packages, lintian clean of errors"

debs=""
for p in $packages; do debs="$debs $(cd "$build" && pwd)/$(cd "$build" && ls "${p}_"*.deb)"; done
corpus=${PICTFILTER_CORPUS_DIR:-../shared/corpus}
case "$corpus" in /*) ;; *) corpus="$root/$corpus" ;; esac
if [ "${PICTFILTER_SYSTEM_INSTALL:-0}" = 1 ]; then
  # shellcheck disable=SC2086
  exec sh scripts/deb-install-check.sh "$corpus" $debs
fi
layers=$(cd "$build" && pwd)/root
rm -rf "$layers"
mkdir -p "$layers"
# shellcheck disable=SC2016,SC2086
unshare --mount --propagation private sh -eu -c '
  layers=$1; shift
  for d in usr var etc; do
    mkdir -p "$layers/$d.upper" "$layers/$d.work"
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$layers/$d.upper,workdir=$layers/$d.work" "/$d"
  done
  exec sh scripts/deb-install-check.sh "$@"
' sh "$layers" "$corpus" $debs
rm -rf "$layers"
