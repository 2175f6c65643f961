#!/usr/bin/env bash
# Applies the project's patches to an unpacked JUCE tree: patch-juce.sh TREE. They apply in the
# order of their names (juce-01-..., juce-02-...), each on top of those before it. Safe to run
# twice: a patch already in the tree is recorded and left alone. Stops when a patch neither
# applies nor is already applied (another JUCE version, or a tree changed by hand).
set -euo pipefail
tree="$1"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Names sort byte by byte, whatever the locale.
export LC_ALL=C

for file in "$repo"/patches/juce-*.patch; do
  [ -e "$file" ] || continue
  name="$(basename "$file")"
  # The marker names each applied patch with its checksum, so that a changed patch is checked again.
  marker="$tree/.velmo-patches"
  entry="$name $(sha256sum "$file" | cut -d' ' -f1)"
  grep -qxF "$entry" "$marker" 2>/dev/null && continue
  if patch -p1 -d "$tree" --dry-run -s -f -R < "$file" >/dev/null 2>&1; then
    echo "patch-juce: $name is already in $tree"
  elif patch -p1 -d "$tree" --dry-run -s -f < "$file" >/dev/null 2>&1; then
    patch -p1 -d "$tree" -s -f --no-backup-if-mismatch < "$file"
    echo "patch-juce: applied $name to $tree"
  else
    echo "patch-juce: $name neither applies to nor is applied in $tree; mend the patch for this JUCE, or drop it once JUCE has the fix" >&2
    exit 1
  fi
  echo "$entry" >> "$marker"
done
