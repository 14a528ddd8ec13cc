#!/usr/bin/env bash
# Installs what is missing, builds the plug-in's shared code, the VST3 and the tests, and runs
# them; then runs them again under AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize.sh), and once more under ThreadSanitizer: the host, processor and editor
# tests drive the plug-in from an audio thread, automation threads and the message thread at
# once, as hosts do.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$repo_root/scripts/install-deps.sh"

# The host test that attaches the editor to a window needs an X display. Without one (CI, a fresh
# machine) the three runs below share a virtual display, which goes when the script ends.
if [[ -z "${DISPLAY:-}" ]]; then
    display_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; rm -f "$display_file"' EXIT
    # Xvfb writes the number of the display it took once it accepts clients.
    for _ in $(seq 100); do
        [[ -s "$display_file" ]] || ! kill -0 "$xvfb_pid" 2>/dev/null && break
        sleep 0.1
    done
    [[ -s "$display_file" ]] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$display_file")"
fi

build="$repo_root/build-tests"
cmake -S "$repo_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTAVON_STANDALONE=OFF "${cmake_launcher[@]}"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure

"$repo_root/scripts/sanitize.sh"

tsan="$repo_root/build-tsan"
cmake -S "$repo_root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAVON_JUCE=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DKESTAVON_SANITIZE=thread -DKESTAVON_STANDALONE=OFF "${cmake_launcher[@]}"
cmake --build "$tsan" -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir "$tsan" -j "$jobs" --output-on-failure
