#!/usr/bin/env bash
# Runs every test, building JUCE once per configuration:
# - release: everything (the benchmarks are compiled here, not run), then the unit tests and the
#   host test, which loads the built bundles from a patch folder of its own;
# - AddressSanitizer and UndefinedBehaviorSanitizer: the unit tests but the page's real-view suites
#   (tests/CMakeLists.txt leaves them out), built with only the baseline vector loops (the release
#   build runs the AVX2 ones on processors that have it), with JUCE itself uninstrumented;
# - ThreadSanitizer: the thread suites (PatchLoaderTest, PatchPlaybackTest and every suite whose
#   name ends in "ThreadTest"), built into only the test binaries that hold them.
# Neither sanitizer build compiles the plug-in formats, the tools or the benchmarks.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$repo/scripts/setup.sh"

# The run has a temporary folder of its own (TMPDIR), which must be empty again after every stage:
# nothing a build or a test makes may outlive it. The folder goes at the end however the run ends.
TMPDIR="$(mktemp -d -t velmo-run.XXXXXX)"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

# Runs one stage (stage NAME COMMAND...), says how long it took and checks that it left nothing
# in the temporary folder.
stage() {
  local name="$1" start=$SECONDS left
  shift
  "$@"
  local took=$((SECONDS - start))
  echo "test: $name took $((took / 60)) min $((took % 60)) s"
  left="$(ls -A "$TMPDIR")"
  if [ -n "$left" ]; then
    echo "test: the $name left these in the temporary folder:" $left >&2
    return 1
  fi
}

# Runs CTest in a build folder: run_tests DIR [ctest options...].
run_tests() {
  local dir="$1"
  shift
  (cd "$dir" && "${xvfb[@]}" ctest --output-on-failure -j "$jobs" "$@")
}

# The editor tests open windows of up to 1872 x 1120 in true colour; those that need the display
# to themselves (the editor's suites and the host test) start an X server of their own
# (tests/support/own-display.sh), the others share this one.
xvfb=(xvfb-run -a -s "-screen 0 1920x1200x24")

stage "release build" configure_and_build "$repo/build" -DCMAKE_BUILD_TYPE=Release
stage "release tests" run_tests "$repo/build"

# The sanitizer builds compile at -O1 with line tables only: less than half the compile time of
# -O2 -g, and their reports still name the function and line.
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
           "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DVELMO_BUILD_BENCH=OFF -DVELMO_BUILD_HOST_TESTS=OFF)

stage "AddressSanitizer build" configure_and_build "$repo/build-asan" "${sanitized[@]}" -DVELMO_SANITIZE=address \
  -DVELMO_BASELINE_VECTORS=ON -- velmo_unit_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
stage "AddressSanitizer tests" run_tests "$repo/build-asan"

stage "ThreadSanitizer build" configure_and_build "$repo/build-tsan" "${sanitized[@]}" -DVELMO_SANITIZE=thread -- velmo_thread_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
stage "ThreadSanitizer tests" run_tests "$repo/build-tsan"
echo "test: everything passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
