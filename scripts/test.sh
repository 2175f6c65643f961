#!/usr/bin/env bash
# Runs every test, building JUCE once per configuration:
# - release: everything (the benchmarks are compiled here, not run), then the unit tests and the
#   host test, which loads the built bundles from a patch folder of its own;
# - AddressSanitizer and UndefinedBehaviorSanitizer: the unit tests but the page's real-view suites,
#   built with only the baseline vector loops (the release build runs the AVX2 ones on processors
#   that have it);
# - ThreadSanitizer: the thread suites (PatchLoaderTest, PatchPlaybackTest and every suite whose
#   name ends in "ThreadTest"), built into only the test binaries that hold them.
# Neither sanitizer build compiles the plug-in formats, the tools or the benchmarks.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$repo/scripts/setup.sh"

# The editor tests open windows of up to 1872 x 1120 in true colour; they and the host test take
# turns on the one display (their CTest resource lock).
xvfb=(xvfb-run -a -s "-screen 0 1920x1200x24")

configure_and_build "$repo/build" -DCMAKE_BUILD_TYPE=Release
(cd "$repo/build" && "${xvfb[@]}" ctest --output-on-failure -j "$jobs")

# The sanitizer builds compile at -O1 with line tables only: less than half the compile time of
# -O2 -g, and their reports still name the function and line.
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
           "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DVELMO_BUILD_BENCH=OFF -DVELMO_BUILD_HOST_TESTS=OFF)

configure_and_build "$repo/build-asan" "${sanitized[@]}" -DVELMO_SANITIZE=address -DVELMO_BASELINE_VECTORS=ON -- velmo_unit_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The page's own suites in the real web view (label "page") test the page's script; the C++ they
# reach has suites of its own here, and under the sanitizer each page load runs several times slower.
(cd "$repo/build-asan" && "${xvfb[@]}" ctest --output-on-failure -j "$jobs" -LE page)

configure_and_build "$repo/build-tsan" "${sanitized[@]}" -DVELMO_SANITIZE=thread -- velmo_thread_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
(cd "$repo/build-tsan" && "${xvfb[@]}" ctest --output-on-failure -j "$jobs")
