#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; quick when all are present.
set -euo pipefail

packages=(g++ clang libclang-rt-14-dev cmake ninja-build pkg-config ccache libgtest-dev libbenchmark-dev libexpat1-dev juce-modules-source
          xvfb xauth x11-utils)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The JUCE package is large; a machine that already has the modules does not need it again.
if [[ -d /usr/share/juce/modules && -n "$(ls /usr/lib/*/cmake/JUCE-7.0.5/JUCEConfig.cmake 2>/dev/null)" ]]; then
    missing=("${missing[@]/juce-modules-source/}")
fi
missing=($(printf '%s\n' "${missing[@]}" | grep -v '^$' || true))

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
