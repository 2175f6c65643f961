# Sourced by the other scripts: where things are and how the build is configured.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
# ccache keys paths inside the clone relative to it, so every clone shares one cache.
export CCACHE_BASEDIR="$repo"
cmake_common=(-G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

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
