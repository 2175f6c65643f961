#!/usr/bin/env bash
# Runs the editor's lifetime suite (fifty opens and closes, and a web view that is stopped,
# killed or never answers) on a machine kept busy: two busy loops per core, pinned to the cores
# the suite runs on. tools/editor-lifetime-under-load.sh [BUILD [CORES]]: BUILD is a build folder
# that holds the editor's tests (default: build), CORES a taskset list (default: the cores this
# script may use). The busy loops end with the script, and on their own should it be killed.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build}"
cores="${2:-$(taskset -cp $$ | sed 's/.*: //')}"
binary="$build/tests/velmo_editor_tests"
if [ ! -x "$binary" ]; then
  echo "editor-lifetime-under-load: $binary is missing; build velmo_editor_tests first" >&2
  exit 1
fi

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${busy[@]}" 2>/dev/null || true
}
trap stop_busy EXIT
trap 'exit 1' INT TERM HUP

count="$(taskset -c "$cores" nproc)"
for ((i = 0; i < 2 * count; ++i)); do
  taskset -c "$cores" sh -c "while kill -0 $$ 2>/dev/null; do :; done" &
  busy+=("$!")
done
echo "editor-lifetime-under-load: ${#busy[@]} busy loops on cores $cores"

taskset -c "$cores" xvfb-run -a -s "-screen 0 1920x1200x24" \
  "$binary" --gtest_filter='PluginEditorLifetimeTest.*'
