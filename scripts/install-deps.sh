#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing; quick when all are present.
#   scripts/install-deps.sh build   what the build needs (scripts/build.sh)
#   scripts/install-deps.sh         that and what the tests need besides (scripts/test.sh, CI):
#                                   clang and its sanitizer runtime, GoogleTest, Benchmark, Xvfb
#                                   and a comma-decimal locale
# ccache is left to the user: the scripts use it when it is there, and installing it between two
# runs would change every compile command of an existing build folder and so rebuild it whole.
set -euo pipefail

build_packages=(g++ cmake ninja-build pkg-config libexpat1-dev juce-modules-source)
test_packages=(clang libclang-rt-14-dev libgtest-dev libbenchmark-dev xvfb xauth x11-utils locales)

case "${1:-tests}" in
    build) packages=("${build_packages[@]}") ;;
    tests) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 [build|tests]" >&2; exit 2 ;;
esac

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

if [[ "${1:-tests}" == build ]]; then
    exit 0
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
