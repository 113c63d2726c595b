# A throwaway Samba server on 127.0.0.1 and a private session bus with the
# gvfs daemons, for the network-share tests. Runs as root (as CI does); as
# another user it starts nothing. smb_start exports
#   KESTRUM_TEST_SMB_PORT           the port smbd listens on
#   KESTRUM_TEST_SMB_USER           the user that may log in ("nobody")
#   KESTRUM_TEST_SMB_PASSWORD       that user's password (made up here)
#   KESTRUM_TEST_SMB_SHARES         the folder holding the shares' folders
#                                   kestrum1 ... kestrum4 (one per test, so
#                                   that tests running at once never share a mount)
#   KESTRUM_TEST_DBUS_ADDRESS       the private session bus
#   KESTRUM_TEST_GVFS_RUNTIME_DIR   XDG_RUNTIME_DIR for the tests; gvfsd-fuse
#                                   shows the mounts below its gvfs folder
# smb_stop ends the daemons, unmounts what is left and removes the files.
# A server that cannot be started is reported and exports nothing: the
# network-share tests then fail for want of it, the others still run.
SMBD_BIN=${SMBD_BIN:-/usr/sbin/smbd}
GVFSD_BIN=${GVFSD_BIN:-/usr/libexec/gvfsd}

smb_start() {
  smb_start_services && return 0
  echo "== the network-share tests will not find a server" >&2
  smb_stop
  return 0
}

smb_start_services() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "== smbd needs root" >&2
    return 1
  fi
  KESTRUM_TEST_SMB_DIR=$(mktemp -d /tmp/kestrum-smb-XXXXXX)
  local d=$KESTRUM_TEST_SMB_DIR
  mkdir -p "$d"/{private,lock,state,cache,pid,ncalrpc,shares,run}
  chmod 755 "$d" "$d/shares"
  chmod 700 "$d/run"
  local n
  for n in 1 2 3 4; do
    mkdir "$d/shares/kestrum$n"
    chown nobody: "$d/shares/kestrum$n"
  done
  KESTRUM_TEST_SMB_PORT=$(free_port)
  {
    echo "[global]"
    echo "  smb ports = $KESTRUM_TEST_SMB_PORT"
    echo "  interfaces = lo"
    echo "  bind interfaces only = yes"
    echo "  server role = standalone server"
    echo "  passdb backend = tdbsam:$d/private/passdb.tdb"
    echo "  private dir = $d/private"
    echo "  lock directory = $d/lock"
    echo "  state directory = $d/state"
    echo "  cache directory = $d/cache"
    echo "  pid directory = $d/pid"
    echo "  ncalrpc dir = $d/ncalrpc"
    echo "  log file = $d/smbd.log"
    echo "  map to guest = never"
    echo "  load printers = no"
    echo "  printcap name = /dev/null"
    echo "  disable spoolss = yes"
    echo "  server min protocol = SMB2"
    for n in 1 2 3 4; do
      echo "[kestrum$n]"
      echo "  path = $d/shares/kestrum$n"
      echo "  read only = no"
      echo "  valid users = nobody"
    done
  } >"$d/smb.conf"
  KESTRUM_TEST_SMB_USER=nobody
  KESTRUM_TEST_SMB_PASSWORD=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  if ! printf '%s\n%s\n' "$KESTRUM_TEST_SMB_PASSWORD" "$KESTRUM_TEST_SMB_PASSWORD" |
      smbpasswd -c "$d/smb.conf" -s -a "$KESTRUM_TEST_SMB_USER" >"$d/smbpasswd.out" 2>&1; then
    echo "smbpasswd failed: $(cat "$d/smbpasswd.out")" >&2
    return 1
  fi
  # In a process group of its own: smbd ends its whole group when it stops.
  "$SMBD_BIN" --foreground -s "$d/smb.conf" >"$d/smbd.out" 2>&1 &
  KESTRUM_TEST_SMB_PID=$!
  local listening=
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$KESTRUM_TEST_SMB_PORT") 2>/dev/null; then
      listening=1
      break
    fi
    if ! kill -0 "$KESTRUM_TEST_SMB_PID" 2>/dev/null; then
      echo "smbd did not start: $(cat "$d/smbd.out")" >&2
      return 1
    fi
    sleep 0.1
  done
  if [ -z "$listening" ]; then
    echo "smbd does not listen on 127.0.0.1:$KESTRUM_TEST_SMB_PORT after 10 s" >&2
    return 1
  fi

  # The session bus and gvfsd, which starts gvfsd-fuse on $run/gvfs.
  KESTRUM_TEST_DBUS_ADDRESS="unix:path=$d/bus"
  KESTRUM_TEST_SMB_DBUS_PID=$(dbus-daemon --config-file=/usr/share/dbus-1/session.conf \
    --address="$KESTRUM_TEST_DBUS_ADDRESS" --fork --print-pid 2>"$d/dbus.out")
  if [ -z "$KESTRUM_TEST_SMB_DBUS_PID" ]; then
    echo "dbus-daemon did not start: $(cat "$d/dbus.out")" >&2
    return 1
  fi
  KESTRUM_TEST_GVFS_RUNTIME_DIR="$d/run"
  DBUS_SESSION_BUS_ADDRESS="$KESTRUM_TEST_DBUS_ADDRESS" XDG_RUNTIME_DIR="$d/run" \
    "$GVFSD_BIN" >"$d/gvfsd.out" 2>&1 &
  KESTRUM_TEST_SMB_GVFSD_PID=$!
  local mounted=
  for _ in $(seq 1 100); do
    if grep -q " $d/run/gvfs " /proc/mounts; then
      mounted=1
      break
    fi
    sleep 0.1
  done
  if [ -z "$mounted" ]; then
    echo "gvfsd-fuse did not mount $d/run/gvfs: $(cat "$d/gvfsd.out")" >&2
    return 1
  fi
  KESTRUM_TEST_SMB_SHARES="$d/shares"
  export KESTRUM_TEST_SMB_PORT KESTRUM_TEST_SMB_USER KESTRUM_TEST_SMB_PASSWORD \
    KESTRUM_TEST_SMB_SHARES KESTRUM_TEST_DBUS_ADDRESS KESTRUM_TEST_GVFS_RUNTIME_DIR
  echo "== smbd on 127.0.0.1:$KESTRUM_TEST_SMB_PORT, gvfsd on a private session bus"
}

# smb_kill_tree PID: ends PID and every process below it, by id.
smb_kill_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do smb_kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}

smb_stop() {
  [ -n "${KESTRUM_TEST_SMB_DIR:-}" ] || return 0
  local d=$KESTRUM_TEST_SMB_DIR
  if [ -n "${KESTRUM_TEST_SMB_GVFSD_PID:-}" ]; then
    smb_kill_tree "$KESTRUM_TEST_SMB_GVFSD_PID"
    wait "$KESTRUM_TEST_SMB_GVFSD_PID" 2>/dev/null || true
  fi
  # gvfsd-fuse unmounts on its way out; a mount left behind would take the
  # removal below into the share.
  if grep -q " $d/run/gvfs " /proc/mounts; then
    fusermount3 -u -z "$d/run/gvfs" 2>/dev/null || umount -l "$d/run/gvfs" 2>/dev/null || true
  fi
  [ -n "${KESTRUM_TEST_SMB_DBUS_PID:-}" ] && kill "$KESTRUM_TEST_SMB_DBUS_PID" 2>/dev/null
  if [ -n "${KESTRUM_TEST_SMB_PID:-}" ]; then
    smb_kill_tree "$KESTRUM_TEST_SMB_PID"
    wait "$KESTRUM_TEST_SMB_PID" 2>/dev/null || true
  fi
  if grep -q " $d/" /proc/mounts; then
    echo "smb_stop: something is still mounted below $d; leaving it" >&2
  else
    rm -rf "$d"
  fi
  KESTRUM_TEST_SMB_DIR=
  KESTRUM_TEST_SMB_PID=
  KESTRUM_TEST_SMB_GVFSD_PID=
  KESTRUM_TEST_SMB_DBUS_PID=
}
