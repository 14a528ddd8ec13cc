#!/usr/bin/env bash
# Installs what is missing, builds the VST3, the Standalone app and the render tool (Release),
# then renders the demo phrase to a WAV file so the synth can be heard without a host.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$repo_root/scripts/install-deps.sh"

cmake -S "$repo_root" -B "$repo_root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTAVON_TESTS=OFF "${cmake_launcher[@]}"
cmake --build "$repo_root/build" -j "$jobs"

demo="$repo_root/build/kestavon-demo.wav"
"$repo_root/build/tools/render/kestavon_render" --demo --seed 1 "$demo"

artefacts="$repo_root/build/Kestavon_artefacts/Release"
echo
echo "VST3:       $artefacts/VST3/Kestavon.vst3"
echo "Standalone: $artefacts/Standalone/Kestavon"
echo "Render:     $repo_root/build/tools/render/kestavon_render --help"
echo "Demo:       $demo"
