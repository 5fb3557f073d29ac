#!/usr/bin/env bash
# Runs one test command in an X session of its own: starts Xvfb on a free
# display, runs the command there with the xcb platform at 96 DPI, stops
# Xvfb, and prints Xvfb's output when the command failed.
# With --tray, Debian's trayer runs there too as XEmbed system tray host, and
# TOLVAR_X_TRAY=1 tells the command so.
# Usage: run_in_x_session.sh [--tray] COMMAND [ARGS...]
set -euo pipefail

tray=0
if [[ "${1:-}" == "--tray" ]]; then
  tray=1
  shift
  if ! command -v trayer >/dev/null; then
    echo "run_in_x_session: trayer not found (Debian package trayer, installed by scripts/bootstrap)" >&2
    exit 1
  fi
fi

if ! command -v Xvfb >/dev/null; then
  echo "run_in_x_session: Xvfb not found (Debian package xvfb, installed by scripts/bootstrap)" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=""
trayer_pid=""
cleanup() {
  if [[ -n "$trayer_pid" ]]; then
    kill "$trayer_pid" 2>/dev/null || true
    wait "$trayer_pid" 2>/dev/null || true
  fi
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: Xvfb picks a free display and writes its number once it
# accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!

display=""
for _ in $(seq 1 200); do
  if grep -q . "$work/display" 2>/dev/null && [[ "$(tail -c 1 "$work/display" | od -An -c | tr -d ' ')" == '\n' ]]; then
    display=$(tr -d '\n' <"$work/display")
    break
  fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    break
  fi
  sleep 0.05
done
if [[ -z "$display" ]]; then
  echo "run_in_x_session: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

extra=()
if [[ $tray -eq 1 ]]; then
  DISPLAY=":$display" trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    >"$work/trayer.log" 2>&1 &
  trayer_pid=$!
  extra=(TOLVAR_X_TRAY=1)
fi

status=0
# No OpenGL: widget tests paint with the raster engine, and Mesa's driver,
# loaded otherwise, keeps memory that LeakSanitizer reports without a stack.
env "${extra[@]}" DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 QT_XCB_GL_INTEGRATION=none "$@" || status=$?
if [[ $status -ne 0 ]]; then
  echo "run_in_x_session: command failed ($status); Xvfb output on :$display:" >&2
  cat "$work/xvfb.log" >&2
fi
exit $status
