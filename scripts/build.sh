#!/usr/bin/env bash
# Installs what is missing, then builds the VST3 and the Standalone app (Release).
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$repo_root/scripts/install-deps.sh"

cmake -S "$repo_root" -B "$repo_root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTAVON_TESTS=OFF "${cmake_launcher[@]}"
cmake --build "$repo_root/build" -j "$jobs"

artefacts="$repo_root/build/Kestavon_artefacts/Release"
echo
echo "VST3:       $artefacts/VST3/Kestavon.vst3"
echo "Standalone: $artefacts/Standalone/Kestavon"
