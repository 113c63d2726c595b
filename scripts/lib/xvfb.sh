# A throwaway X server (Xvfb) for the console's tests, on a display number
# it picks itself. xvfb_start exports DISPLAY (and remembers the one it
# replaces); xvfb_stop ends the server. No window manager runs on it.
XVFB_BIN=${XVFB_BIN:-/usr/bin/Xvfb}

xvfb_start() {
  KESTRUM_XVFB_DIR=$(mktemp -d /tmp/kestrum-xvfb-XXXXXX)
  local d=$KESTRUM_XVFB_DIR
  "$XVFB_BIN" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$d/display" >"$d/log" 2>&1 &
  KESTRUM_XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$d/display" ] && break
    if ! kill -0 "$KESTRUM_XVFB_PID" 2>/dev/null; then
      echo "Xvfb did not start: $(cat "$d/log")" >&2
      return 1
    fi
    sleep 0.1
  done
  if [ ! -s "$d/display" ]; then
    echo "Xvfb named no display after 10 s: $(cat "$d/log")" >&2
    xvfb_stop
    return 1
  fi
  KESTRUM_XVFB_OLD_DISPLAY=${DISPLAY-}
  export DISPLAY=":$(head -n1 "$d/display")"
  echo "== Xvfb on display $DISPLAY"
}

xvfb_stop() {
  [ -n "${KESTRUM_XVFB_DIR:-}" ] || return 0
  if [ -n "${KESTRUM_XVFB_PID:-}" ]; then
    kill "$KESTRUM_XVFB_PID" 2>/dev/null || true
    wait "$KESTRUM_XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$KESTRUM_XVFB_DIR"
  KESTRUM_XVFB_DIR=
  KESTRUM_XVFB_PID=
  if [ -n "${KESTRUM_XVFB_OLD_DISPLAY:-}" ]; then export DISPLAY=$KESTRUM_XVFB_OLD_DISPLAY; else unset DISPLAY; fi
}
