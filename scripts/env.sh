# Sourced by the other scripts: where things are and how the build is configured.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
# ccache keys paths inside the clone relative to it, so every clone shares one cache.
export CCACHE_BASEDIR="$repo"
# The tests' precompiled header is cached too: its macros and file times may differ from run to run
# without changing what it holds.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake_common=(-G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# JUCE is fetched once into a cache outside the clone: the computer-wide one for root, the user's
# own for anyone else (cmake/VelmoJuce.cmake looks in both).
if [ "$(id -u)" -eq 0 ]; then
  cache_dir=/var/cache/velmo24
else
  cache_dir="${XDG_CACHE_HOME:-$HOME/.cache}/velmo24"
fi

# Runs a command as root: directly when already root, else through sudo. Only package installs
# and writing the computer-wide patch folder need it.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "$(basename "$0"): '$*' needs root, and sudo is not installed: run this as root once" >&2
    return 1
  fi
}

# Configures (once) and builds one build folder: configure_and_build DIR [cmake options...] -- [targets...]
configure_and_build() {
  local dir="$1"; shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  targets=("$@")
  cmake -S "$repo" -B "$dir" "${cmake_common[@]}" "${options[@]}" >/dev/null
  # Making the LV2 manifest loads the plug-in, which needs an X display.
  if [ ${#targets[@]} -gt 0 ]; then
    xvfb-run -a cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  else
    xvfb-run -a cmake --build "$dir" -j "$jobs"
  fi
}
