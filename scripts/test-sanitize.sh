#!/bin/sh
# The whole suite under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer; the first report of any of them fails the run. The Python
# package's tests run too, against the sanitizer build of its module, with
# the runtimes preloaded into /usr/bin/python3 (its own leaks not judged).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux tools python
build=${BUILD_DIR:-build-asan}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTFILTER_SANITIZE=ON -DPICTFILTER_BUILD_PYTHON=ON >/dev/null
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
