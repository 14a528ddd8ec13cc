# Shared by the build and test scripts: repository root, ccache and job count.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${KESTAVON_JOBS:-$(nproc)}"
cmake_launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$repo_root" CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=time_macros
    cmake_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
