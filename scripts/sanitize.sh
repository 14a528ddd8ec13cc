#!/usr/bin/env bash
# The test suite again under AddressSanitizer and UndefinedBehaviorSanitizer: a clang Debug
# build at -O1 (JUCE's assertions and leak checks on, fast enough to run everything), without
# the Standalone app. The host tests load the sanitized VST3 into a sanitized host.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="$repo_root/build-asan"
cmake -S "$repo_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DKESTAVON_SANITIZE=address,undefined -DKESTAVON_STANDALONE=OFF "${cmake_launcher[@]}"
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
