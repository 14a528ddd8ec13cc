#!/usr/bin/env bash
# The test suite again under AddressSanitizer and UndefinedBehaviorSanitizer: a clang Debug
# build at -O1 (JUCE's assertions and leak checks on, fast enough to run everything), without
# the Standalone app. The host tests load the sanitized VST3 into a sanitized host. The same
# build holds the libFuzzer targets; each then fuzzes for a bounded time
# (KESTAVON_FUZZ_SECONDS, 60 by default).
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="$repo_root/build-asan"
cmake -S "$repo_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DKESTAVON_SANITIZE=address,undefined -DKESTAVON_FUZZ=ON -DKESTAVON_STANDALONE=OFF "${cmake_launcher[@]}"
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$build" -j "$jobs" --output-on-failure

# Both targets at once, from the seeds in the repository. New inputs go to a scratch corpus in
# the build folder; an input that breaks something lands in fuzz-findings/ (keep it as a
# regression case in tests/fuzz/findings/<kind>/).
fuzz_seconds="${KESTAVON_FUZZ_SECONDS:-60}"
findings="$build/fuzz-findings"
kinds=(state preset)
pids=()
for kind in "${kinds[@]}"; do
    mkdir -p "$findings" "$build/fuzz-corpus/$kind"
    "$build/tests/fuzz/kestavon_${kind}_fuzzer" -max_total_time="$fuzz_seconds" -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$findings/$kind-" \
        "$build/fuzz-corpus/$kind" "$repo_root/tests/fuzz/corpus/$kind" > "$build/fuzz-$kind.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!kinds[@]}"; do
    log="$build/fuzz-${kinds[$i]}.log"
    if wait "${pids[$i]}"; then
        echo "Fuzzing ${kinds[$i]}: $(grep -a -m1 'number_of_executed_units' "$log" | awk '{print $2}') inputs, nothing found"
    else
        status=1
        echo "Fuzzing ${kinds[$i]} FAILED; the end of $log:"
        grep -av '^midiTableInit' "$log" | tail -60
    fi
done
exit $status
