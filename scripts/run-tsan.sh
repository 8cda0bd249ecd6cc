#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer (GCC, as Qt itself is built) into
# build-tsan/ and runs those that issue database jobs or hand work to other
# threads: the data layer and its worker, login and passwords, and the pages.
# The reports go to build-tsan/tsan/ (one log per process); then
# scripts/tsan/check-reports.py fails when a data race has the program's own
# code (app/ or tests/) in both stacks. Races whose other side lies only in
# Qt, GLib or system libraries are counted and listed.
#
#   bash scripts/run-tsan.sh                 # build, run, check
#   bash scripts/run-tsan.sh --gtest_filter='DatabaseWorker*'   # other tests
#
# Long: run it at a low priority on a shared machine (nice -n 19).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/setup.sh

BUILD=${TSAN_BUILD_DIR:-build-tsan}
SANITIZE="-fsanitize=thread -fno-omit-frame-pointer"
started=$(date +%s)

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DINVENTAIRE_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$SANITIZE" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$BUILD" --target inventaire_tests --parallel "$(nproc)"
built=$(date +%s)

# The tests that issue database jobs (worker, pages) or run work on other
# threads (passwords, export, backup, the entry point).
FILTER='DatabaseWorker*:DatabaseFile*:AppDatabase*'
FILTER+=':Login*:ChangePassword*:AccountPages*:Passwords*'
FILTER+=':*Page*:*Pages*:*Screens*:PurchaseEditor*:ProductSheetPrint*'
FILTER+=':Backups*:ListExport*:EntryPoint*:ShellTest*'
FILTER+='-*Screenshots*'

LOGS="$(cd "$BUILD" && pwd)/tsan"
rm -rf "$LOGS"
mkdir -p "$LOGS"
# die_after_fork=0: the print preview's printing system starts threads in
# a process it forks, which ThreadSanitizer would otherwise end silently
# (with exitcode=0, as if the tests had passed).
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 history_size=7 \
suppressions=$ROOT/scripts/tsan/suppressions.txt log_path=$LOGS/report \
exitcode=0 report_signal_unsafe=0 die_after_fork=0"

status=0
timeout "${TSAN_TIMEOUT:-3000}" env QT_QPA_PLATFORM=offscreen \
    "$BUILD/tests/inventaire_tests" --gtest_filter="$FILTER" "$@" \
    >"$LOGS/tests.txt" 2>&1 || status=$?
tail -n 3 "$LOGS/tests.txt"
ran=$(date +%s)
echo "tsan: build $((built - started)) s, tests $((ran - built)) s"
# A run the sanitizer cut short exits 0 here: it must have reached the
# test program's own summary.
if [ "$status" -eq 0 ] && ! grep -q '^\[  PASSED  \]' "$LOGS/tests.txt"; then
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "tsan: the tests failed, timed out or were cut short (exit $status), see $LOGS/tests.txt"
fi

checked=0
python3 scripts/tsan/check-reports.py "$LOGS" || checked=$?
[ "$status" -eq 0 ] && [ "$checked" -eq 0 ]
