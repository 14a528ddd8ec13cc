#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; quick when all are present.
set -euo pipefail

packages=(g++ clang libclang-rt-14-dev cmake ninja-build pkg-config ccache libgtest-dev libbenchmark-dev libexpat1-dev juce-modules-source
          xvfb xauth x11-utils locales)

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

# A comma-decimal locale, for the test that state and preset text read back the same whatever
# locale a host sets for the process (the test skips where the locale is missing).
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Generating the de_DE.UTF-8 locale"
    if grep -q '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
        $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    elif ! grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
        echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    fi
    $sudo locale-gen >/dev/null
fi
