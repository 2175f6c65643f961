#!/usr/bin/env bash
# Installs everything velmo24 needs to build and test on a Debian 12 machine, and fetches
# JUCE 8.0.6 (Debian 13's packages) into a cache outside the clone. Safe to run twice: each
# step checks first and does nothing when its work is already done.
set -euo pipefail

JUCE_CACHE="${VELMO_JUCE_CACHE:-/var/cache/velmo24/juce-8.0.6}"
MIRROR="http://deb.debian.org/debian"

packages=(build-essential cmake pkg-config ninja-build ccache juce-modules-source
  libwebkit2gtk-4.1-dev libgtk-3-dev libasound2-dev libfreetype-dev libfontconfig-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev lv2-dev
  libcurl4-openssl-dev xvfb xauth libgtest-dev libgmock-dev libbenchmark-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# JUCE 8.0.6 from Debian 13 through a private apt configuration: the system's own apt setup
# stays untouched and apt still checks the archive signatures.
if [ ! -f "$JUCE_CACHE/.complete" ]; then
  echo "setup: fetching JUCE 8.0.6 into $JUCE_CACHE"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $MIRROR trixie main" > "$work/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Architecture=amd64")
  apt-get "${apt_opts[@]}" update -qq
  (cd "$work/debs" && apt-get "${apt_opts[@]}" download juce-modules-source-data juce-modules-source >/dev/null)
  rm -rf "$JUCE_CACHE.tmp" && mkdir -p "$JUCE_CACHE.tmp"
  for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$JUCE_CACHE.tmp"; done
  rm -rf "$JUCE_CACHE" && mv "$JUCE_CACHE.tmp" "$JUCE_CACHE"
  touch "$JUCE_CACHE/.complete"
fi

# esbuild bundles JUCE's web-view frontend module into one classic script for the page.
command -v npm >/dev/null || { echo "setup: Node.js with npm is required"; exit 1; }
TOOLS_DIR="${VELMO_TOOLS_DIR:-/var/cache/velmo24/node-tools}"
if [ ! -x "$TOOLS_DIR/node_modules/.bin/esbuild" ]; then
  mkdir -p "$TOOLS_DIR"
  (cd "$TOOLS_DIR" && npm install --silent --no-audit --no-fund esbuild@0.24.2 >/dev/null)
fi
echo "setup: done"
