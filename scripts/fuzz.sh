#!/usr/bin/env bash
# Fuzzes the parsers and checks that read outside input, with libFuzzer,
# AddressSanitizer and UBSan (clang; build folder build-fuzz).
#   bash scripts/fuzz.sh [seconds-per-target] [target...]
#   FUZZ_RUNS=10000000 bash scripts/fuzz.sh [seconds] [target...]
#       stops each target after that many executions (or the time, first)
#   FUZZ_WORKER=2 bash scripts/fuzz.sh [seconds] [target...]
#       a further process on the same targets, beside a run already going
#       (a second core): its own seeds and log, the same found inputs and
#       history, so the executions of both add up
#   FUZZ_FLAGS="-purge_allocator_interval=-1" bash scripts/fuzz.sh ...
#       further libFuzzer options. For long runs, with
#       ASAN_OPTIONS=malloc_context_size=0, a process keeps its speed: it
#       no longer records where each block was allocated (a failing input,
#       replayed, shows it) nor hands its free memory back every second.
# Each target starts from a scratch copy of its committed corpus
# (fuzz/corpus/<target>); the inputs it finds go to
# build-fuzz/campaign/<target>/found (kept from one run to the next), what
# makes it fail to build-fuzz/campaign/<target>/artifacts. Prints, per
# target, the executions, their rate and the result; fails when one failed.
# Each run is added to build-fuzz/campaign/<target>/history (date, commit,
# executions, result), and the summary gives the executions of the runs
# made on the current commit of the fuzzed code (app/ and fuzz/).
# Runs at the lowest priority.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
all=(numbers_dates named_parameters statement_guard translations restore_file)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

max_len() {
    case "$1" in
        numbers_dates) echo 128 ;;
        translations) echo 512 ;;
        named_parameters | statement_guard) echo 1024 ;;
        restore_file) echo 65536 ;;
        *) echo 4096 ;;
    esac
}

# The code a target reaches: its runs count together while none of it
# changes.
sources() {
    case "$1" in
        numbers_dates) echo app/core app/stock/purchases ;;
        named_parameters | statement_guard) echo app/core app/data ;;
        translations) echo app/core ;;
        restore_file) echo app/core app/data app/backup ;;
    esac
    echo fuzz/CMakeLists.txt fuzz/fuzzsupport.h "fuzz/$1.cpp"
}

# The version of that code: the last commit that changed it, with a mark
# when the working tree changes it too.
version() {
    local paths code
    read -r -a paths <<<"$(sources "$1" | tr '\n' ' ')"
    code=$(git log -1 --format=%h -- "${paths[@]}" 2>/dev/null || true)
    [ -n "$code" ] || code=unknown
    git diff --quiet HEAD -- "${paths[@]}" 2>/dev/null || code="$code+"
    echo "$code"
}

bash scripts/setup.sh
# clang 14 and its libFuzzer and sanitizer runtimes (Debian 12).
missing=()
for p in clang-14 libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

CC=clang-14 CXX=clang++-14 nice -n 19 cmake -S . -B build-fuzz -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINVENTAIRE_FUZZ=ON \
    -DINVENTAIRE_BUILD_TESTS=OFF -DINVENTAIRE_BUILD_BENCHMARKS=OFF >/dev/null
nice -n 19 cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The version each target is built from, taken now: the tree may change
# while the targets run.
declare -A built_from
for t in "${targets[@]}"; do
    built_from[$t]=$(version "$t")
done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
summary=()
failed=0
for t in "${targets[@]}"; do
    work="build-fuzz/campaign/$t"
    run="$work${FUZZ_WORKER:+/worker-$FUZZ_WORKER}"
    rm -rf "$run/seeds"
    mkdir -p "$run/seeds" "$work/found" "$work/artifacts"
    cp -r "fuzz/corpus/$t/." "$run/seeds/"
    dict=()
    [ -f "fuzz/dicts/$t.dict" ] && dict=("-dict=fuzz/dicts/$t.dict")
    echo "== $t: ${seconds} s"
    set +e
    nice -n 19 "build-fuzz/fuzz/fuzz_$t" "$work/found" "$run/seeds" "${dict[@]}" \
        -max_total_time="$seconds" ${FUZZ_RUNS:+-runs="$FUZZ_RUNS"} -max_len="$(max_len "$t")" -timeout=60 \
        -artifact_prefix="$work/artifacts/" -print_final_stats=1 ${FUZZ_FLAGS:-} 2>&1 | tee "$run/last.log" | grep -v -e '^#' -e '# Uses:'
    rc=${PIPESTATUS[0]}
    set -e
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$run/last.log" | grep -o '[0-9]*$' || echo "?")
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$run/last.log" | grep -o '[0-9]*$' || echo "?")
    if [ "$rc" -eq 0 ]; then
        result="ok"
    elif [ "$rc" -eq 72 ]; then
        result="interrupted (no failure)"
    else
        result="FAILED (exit $rc, see $work/artifacts and $run/last.log)"
        failed=1
    fi
    code=${built_from[$t]}
    printf '%s %s %s %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$code" "$runs" "${result// /_}" >>"$work/history"
    # Executions without a failure on this version of the code, all runs
    # (those stopped by hand included: they found nothing either).
    total=$(awk -v c="$code" '$2 == c && ($4 == "ok" || $4 ~ /^interrupted/) { n += $3 } END { print n + 0 }' "$work/history")
    summary+=("$(printf '%-18s %12s runs %8s exec/s  %s; %s runs on %s in all' "$t" "$runs" "$rate" "$result" "$total" "$code")")
done

echo
echo "== fuzzing summary (${seconds} s per target)"
printf '%s\n' "${summary[@]}"
exit "$failed"
