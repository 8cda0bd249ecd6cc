#!/usr/bin/env bash
# The test suite and the host program built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/, -O1 with line tables only), then
# run: every test suite, and a scripted login through the sanitized host. Any report fails the run: an
# error stops its program with a non-zero status, an undefined behaviour is
# not recovered from, and a leak fails the process unless it lies in a
# library the project cannot mend (tests/sanitizers/lsan.supp, one reason a
# line).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
bash scripts/setup.sh
BUILD=build-asan
SUPPRESSIONS="$PWD/tests/sanitizers/lsan.supp"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=86:detect_leaks=1:strict_init_order=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1:exitcode=87"
export LSAN_OPTIONS="suppressions=$SUPPRESSIONS:print_suppressions=0:exitcode=88"

started=$(date +%s)
# The sanitizers' environment above also covers the build, which runs the
# test program to list its tests.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DINVENTAIRE_SANITIZE=address,undefined -DINVENTAIRE_BUILD_BENCHMARKS=OFF >/dev/null
# Only what runs here: the test program (with the generator it starts) and
# the host with its module; the benchmarks, tools, crash check and corpus
# replays run in the normal build.
cmake --build "$BUILD" --parallel "$(nproc)" --target inventaire_tests inventaire
built=$(date +%s)

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure --timeout 900 -j "$(nproc)" -L '^suite$'
# The scripted login through the sanitized host (first start, login, forced
# password change, refusals), on a throw-away data folder.
bash tests/runner/checklogin_test.sh "$BUILD/run/inventaire"
echo "sanitizers: build $((built - started)) s, runs $(($(date +%s) - built)) s"
