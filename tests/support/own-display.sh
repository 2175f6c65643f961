#!/usr/bin/env bash
# Runs a command (own-display.sh COMMAND...) on a virtual X server of its own, 1920 x 1200 in true
# colour, and stops the server when the command ends. Tests that open windows, read the screen or
# send real input thus run side by side without seeing each other. The server picks a free
# display number itself and reports it once it takes connections (-displayfd), so that servers
# started at the same moment never race for one.
set -euo pipefail

exec {reports}< <(exec Xvfb -displayfd 1 -screen 0 1920x1200x24 -nolisten tcp 2>/dev/null)
server=$!
# The bound is only for a server that never starts: on a busy machine it takes a few seconds.
if ! read -r -t 120 number <&"$reports"; then
  echo "own-display: the X server did not start" >&2
  exit 1
fi

status=0
DISPLAY=":$number" "$@" || status=$?
kill "$server"
wait "$server" || true
exit "$status"
