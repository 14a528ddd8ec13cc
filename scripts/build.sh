#!/usr/bin/env bash
# Installs what the build needs that is missing, builds the VST3, the Standalone app and the
# render tool (Release), installs them for the current user (cmake --install: the VST3 into
# ~/.vst3, the app into ~/.local/bin, the factory presets into the preset folder; see
# scripts/install.cmake), then renders the demo phrase to a WAV file so the synth can be heard
# without a host.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$repo_root/scripts/install-deps.sh" build

cmake -S "$repo_root" -B "$repo_root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTAVON_TESTS=OFF "${cmake_launcher[@]}"
cmake --build "$repo_root/build" -j "$jobs"
cmake --install "$repo_root/build"

demo="$repo_root/build/kestavon-demo.wav"
"$repo_root/build/tools/render/kestavon_render" --demo --seed 1 "$demo"

echo
echo "Installed: the VST3, the Standalone app and the factory presets where listed above."
echo "Render:     $repo_root/build/tools/render/kestavon_render --help"
echo "Demo:       $demo"
