# Throwaway X servers (Xvfb) for the console's tests, on display numbers they
# pick themselves. xvfb_start exports DISPLAY (and remembers the one it
# replaces) for the tests that show windows, and KESTRUM_TEST_MOUSE_DISPLAY,
# a second server for the tests that move the pointer (tests/console_mouse):
# there they meet no window but their own while the other tests run beside
# them. xvfb_stop ends both. No window manager runs on them.
XVFB_BIN=${XVFB_BIN:-/usr/bin/Xvfb}

# xvfb_server NAME: starts a server whose files go in $KESTRUM_XVFB_DIR/NAME;
# sets XVFB_DISPLAY to its display (":N") and appends its pid to
# KESTRUM_XVFB_PIDS.
xvfb_server() {
  local d=$KESTRUM_XVFB_DIR/$1
  mkdir -p "$d"
  "$XVFB_BIN" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$d/display" >"$d/log" 2>&1 &
  local pid=$!
  KESTRUM_XVFB_PIDS+=("$pid")
  for _ in $(seq 1 100); do
    [ -s "$d/display" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "Xvfb did not start: $(cat "$d/log")" >&2
      return 1
    fi
    sleep 0.1
  done
  if [ ! -s "$d/display" ]; then
    echo "Xvfb named no display after 10 s: $(cat "$d/log")" >&2
    return 1
  fi
  XVFB_DISPLAY=":$(head -n1 "$d/display")"
}

xvfb_start() {
  KESTRUM_XVFB_DIR=$(mktemp -d /tmp/kestrum-xvfb-XXXXXX)
  KESTRUM_XVFB_PIDS=()
  local shared mouse
  if ! xvfb_server shared; then xvfb_stop; return 1; fi
  shared=$XVFB_DISPLAY
  if ! xvfb_server mouse; then xvfb_stop; return 1; fi
  mouse=$XVFB_DISPLAY
  KESTRUM_XVFB_OLD_DISPLAY=${DISPLAY-}
  export DISPLAY=$shared
  export KESTRUM_TEST_MOUSE_DISPLAY=$mouse
  echo "== Xvfb on display $DISPLAY, for the pointer's tests on $KESTRUM_TEST_MOUSE_DISPLAY"
}

xvfb_stop() {
  [ -n "${KESTRUM_XVFB_DIR:-}" ] || return 0
  local pid
  for pid in "${KESTRUM_XVFB_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$KESTRUM_XVFB_DIR"
  KESTRUM_XVFB_DIR=
  KESTRUM_XVFB_PIDS=()
  unset KESTRUM_TEST_MOUSE_DISPLAY
  if [ -n "${KESTRUM_XVFB_OLD_DISPLAY:-}" ]; then export DISPLAY=$KESTRUM_XVFB_OLD_DISPLAY; else unset DISPLAY; fi
}
