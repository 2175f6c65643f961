#!/usr/bin/env bash
# Builds velmo24, installs the VST3 and LV2 bundles into the user's ~/.vst3 and ~/.lv2, installs
# the demo patch set into the computer-wide patch folder (as root, through sudo when needed), and
# starts the Standalone instrument.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$repo/scripts/setup.sh"

configure_and_build "$repo/build-run" -DCMAKE_BUILD_TYPE=Release -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF

artefacts="$repo/build-run/velmo24_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/velmo24.vst3" "$HOME/.lv2/velmo24.lv2"
cp -r "$artefacts/VST3/velmo24.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/velmo24.lv2" "$HOME/.lv2/"
echo "run: installed $HOME/.vst3/velmo24.vst3 and $HOME/.lv2/velmo24.lv2"

# A demo patch set, so that the instrument sounds at once.
as_root "$repo/build-run/tools/velmo_make_patches"

standalone="$artefacts/Standalone/velmo24"
if [ -n "${DISPLAY:-}" ]; then
  exec "$standalone"
else
  echo "run: no display; starting the Standalone instrument on a virtual one (press Ctrl-C to stop)"
  exec xvfb-run -a "$standalone"
fi
