#!/usr/bin/env bash
# Runs every test: the unit tests and the host test on a release build, then the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, built with only the baseline
# vector loops (the release build runs the AVX2 ones on processors that have it).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$repo/scripts/setup.sh"

configure_and_build "$repo/build" -DCMAKE_BUILD_TYPE=Release
(cd "$repo/build" && xvfb-run -a ctest --output-on-failure -j "$jobs")

configure_and_build "$repo/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=address \
  -DVELMO_BASELINE_VECTORS=ON -DVELMO_BUILD_BENCH=OFF -DVELMO_BUILD_HOST_TESTS=OFF -- velmo_unit_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$repo/build-asan" && xvfb-run -a ctest --output-on-failure -j "$jobs")

# The patch loader's thread and the sample hand-off under ThreadSanitizer.
configure_and_build "$repo/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=thread \
  -DVELMO_BUILD_BENCH=OFF -DVELMO_BUILD_HOST_TESTS=OFF -- velmo_patches_tests velmo_plugin_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
(cd "$repo/build-tsan" && xvfb-run -a ctest --output-on-failure -j "$jobs" -R '^(PatchLoaderTest|PatchPlaybackTest)\.')
