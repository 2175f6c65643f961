#!/usr/bin/env bash
# Installs everything velmo24 needs to build and test on a Debian 12 machine, and fetches
# JUCE 8.0.x (Debian 13's packages) into a cache outside the clone. Safe to run twice: each
# step checks first and does nothing when its work is already done. Only the package installs
# run as root (through sudo when needed).
set -euo pipefail
source "$(dirname "$0")/env.sh"

MIRROR="http://deb.debian.org/debian"

packages=(build-essential cmake pkg-config ninja-build ccache juce-modules-source
  libwebkit2gtk-4.1-dev libgtk-3-dev libasound2-dev libfreetype-dev libfontconfig-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev lv2-dev
  libcurl4-openssl-dev xvfb xauth libgtest-dev libgmock-dev libbenchmark-dev xdotool)
# Node builds the editor page (src/ui, with esbuild and the fonts from npm). A Node.js that brings
# its own npm (from another source than Debian) serves as well, and Debian's npm package would
# conflict with it.
command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# JUCE from Debian 13 through a private apt configuration: the system's own apt setup stays
# untouched, apt still checks the archive signatures, and no root is needed. It is unpacked into
# $cache_dir/juce-<version>, the version read from what was fetched.
if ! compgen -G "$cache_dir/juce-8.0.*/.complete" >/dev/null; then
  echo "setup: fetching JUCE into $cache_dir"
  mkdir -p "$cache_dir"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs" "$work/juce"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $MIRROR trixie main" > "$work/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Architecture=amd64")
  apt-get "${apt_opts[@]}" update -qq
  (cd "$work/debs" && apt-get "${apt_opts[@]}" download juce-modules-source-data juce-modules-source >/dev/null)
  for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$work/juce"; done

  found=("$work"/juce/usr/lib/x86_64-linux-gnu/cmake/JUCE-*)
  [ -d "${found[0]}" ] || { echo "setup: the fetched JUCE packages hold no CMake files" >&2; exit 1; }
  version="${found[0]##*/JUCE-}"
  if [[ ! "$version" =~ ^8\.0\.[0-9]+$ ]]; then
    echo "setup: Debian 13 serves JUCE $version, but velmo24 builds with JUCE 8.0.x only" >&2
    exit 1
  fi
  rm -rf "$cache_dir/juce-$version"
  mv "$work/juce" "$cache_dir/juce-$version"
  touch "$cache_dir/juce-$version/.complete"
  echo "setup: JUCE $version is in $cache_dir/juce-$version"
fi

# The project's own fixes to JUCE (patches/), applied once to every unpacked tree.
for tree in "$cache_dir"/juce-8.0.*/; do
  if [ -e "$tree/.complete" ]; then bash "$repo/scripts/patch-juce.sh" "${tree%/}"; fi
done

# The page's build tools and fonts, pinned by src/ui/package-lock.json. npm ci empties
# node_modules first, so the copy of the lockfile it leaves there says what was installed last.
ui="$repo/src/ui"
if ! cmp -s "$ui/package-lock.json" "$ui/node_modules/.velmo-installed-lock.json"; then
  echo "setup: installing the page's build tools in $ui/node_modules"
  (cd "$ui" && npm ci --silent --no-audit --no-fund >/dev/null)
  cp "$ui/package-lock.json" "$ui/node_modules/.velmo-installed-lock.json"
fi
echo "setup: done"
