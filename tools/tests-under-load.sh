#!/usr/bin/env bash
# Runs the editor's suites (every CTest entry of velmo_editor_tests: the page in the real web view,
# the editor's lifetime, its windows and events) on a small machine kept busy: pinned to two cores
# beside two busy loops per core, as many suites at once as the test command runs there (one per
# core), each on an X server of its own.
# They must pass so: every wait in them ends on its event, with a bound only a broken build reaches.
#   tools/tests-under-load.sh [BUILD [CORES [SUITES]]]
# BUILD is a release build folder that holds velmo_editor_tests (default: build), CORES a taskset
# list (default: 0,1), SUITES a CTest regular expression that narrows the suites (for example
# PluginEditorLifetimeTest). Says how long the suites took. The busy loops end with the script,
# and on their own should it be killed.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
cores="${2:-0,1}"
narrow="${3:-.}"
binary="$build/tests/velmo_editor_tests"
if [ ! -x "$binary" ]; then
  echo "tests-under-load: $binary is missing; build velmo_editor_tests first" >&2
  exit 1
fi

# The CTest entries that run the editor's binary, whose names pass the narrowing expression.
suites="$(cd "$build" && ctest --show-only=json-v1 | python3 -c '
import json, re, sys
narrow = re.compile (sys.argv[1])
names = [t["name"] for t in json.load (sys.stdin)["tests"]
         if any (part.endswith ("/velmo_editor_tests") for part in t.get ("command", [])) and narrow.search (t["name"])]
print ("|".join (names))' "$narrow")"
if [ -z "$suites" ]; then
  echo "tests-under-load: no suite of velmo_editor_tests in $build matches '$narrow'" >&2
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
echo "tests-under-load: $(tr '|' '\n' <<<"$suites" | wc -l) suites on cores $cores beside ${#busy[@]} busy loops"

start="$(date +%s)"
status=0
(cd "$build" && taskset -c "$cores" ctest --output-on-failure -j "$count" -R "^($suites)\$") || status=$?
took="$(($(date +%s) - start))"
echo "tests-under-load: the suites took $((took / 60)) min $((took % 60)) s under load ($([ "$status" -eq 0 ] && echo passed || echo failed))"
exit "$status"
