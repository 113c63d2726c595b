# A throwaway vsftpd on 127.0.0.1 for the FTP client tests: anonymous login
# with write access to one directory, passive ports above 32767, run as root
# (as CI does), as the package's user "ftp". ftp_start exports
#   KESTRUM_TEST_FTP_PORT        the control port
#   KESTRUM_TEST_FTP_USER        the user name that logs in ("anonymous")
#   KESTRUM_TEST_FTP_REMOTE_DIR  the writable directory as the client names it
#   KESTRUM_TEST_FTP_ROOT        the same directory in the file system
#   KESTRUM_TEST_FTP_CONFIG      the configuration, for tests that start a
#                                server of their own from it
# ftp_stop ends the server and removes its files.
VSFTPD_BIN=${VSFTPD_BIN:-/usr/sbin/vsftpd}

ftp_start() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "== vsftpd needs root; the FTP tests will not find a server" >&2
    return 0
  fi
  KESTRUM_TEST_FTP_DIR=$(mktemp -d /tmp/kestrum-ftp-XXXXXX)
  local d=$KESTRUM_TEST_FTP_DIR
  # vsftpd refuses a writable anonymous root; the writable part is below it.
  mkdir -p "$d/root/pub" "$d/empty"
  chmod 755 "$d" "$d/root" "$d/empty"
  chown ftp: "$d/root/pub"
  chmod 777 "$d/root/pub"
  KESTRUM_TEST_FTP_PORT=$(free_port)
  local pasv=$(( 40000 + (RANDOM % 20000) ))
  cat >"$d/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$KESTRUM_TEST_FTP_PORT
background=NO
seccomp_sandbox=NO
anonymous_enable=YES
local_enable=NO
no_anon_password=NO
write_enable=YES
anon_root=$d/root
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_world_readable_only=NO
anon_umask=022
ftp_username=ftp
nopriv_user=nobody
secure_chroot_dir=$d/empty
pasv_enable=YES
pasv_min_port=$pasv
pasv_max_port=$(( pasv + 200 ))
connect_from_port_20=NO
max_clients=0
max_per_ip=0
xferlog_enable=NO
vsftpd_log_file=$d/vsftpd.log
CONF
  "$VSFTPD_BIN" "$d/vsftpd.conf" >"$d/stderr" 2>&1 &
  KESTRUM_TEST_FTP_PID=$!
  local listening=
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$KESTRUM_TEST_FTP_PORT") 2>/dev/null; then
      listening=1
      break
    fi
    if ! kill -0 "$KESTRUM_TEST_FTP_PID" 2>/dev/null; then
      echo "vsftpd did not start: $(cat "$d/stderr")" >&2
      return 1
    fi
    sleep 0.1
  done
  if [ -z "$listening" ]; then
    echo "vsftpd does not listen on 127.0.0.1:$KESTRUM_TEST_FTP_PORT after 10 s: $(cat "$d/stderr")" >&2
    ftp_stop
    return 1
  fi
  KESTRUM_TEST_FTP_USER=anonymous
  KESTRUM_TEST_FTP_REMOTE_DIR=/pub
  KESTRUM_TEST_FTP_ROOT=$d/root/pub
  KESTRUM_TEST_FTP_CONFIG=$d/vsftpd.conf
  export KESTRUM_TEST_FTP_PORT KESTRUM_TEST_FTP_USER KESTRUM_TEST_FTP_REMOTE_DIR \
    KESTRUM_TEST_FTP_ROOT KESTRUM_TEST_FTP_CONFIG
  echo "== vsftpd on 127.0.0.1:$KESTRUM_TEST_FTP_PORT"
}

# ftp_kill_tree PID: ends PID and every process below it, by id (vsftpd puts
# each client session into a session of its own).
ftp_kill_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do ftp_kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}

ftp_stop() {
  [ -n "${KESTRUM_TEST_FTP_DIR:-}" ] || return 0
  if [ -n "${KESTRUM_TEST_FTP_PID:-}" ]; then
    ftp_kill_tree "$KESTRUM_TEST_FTP_PID"
    wait "$KESTRUM_TEST_FTP_PID" 2>/dev/null || true
  fi
  rm -rf "$KESTRUM_TEST_FTP_DIR"
  KESTRUM_TEST_FTP_DIR=
  KESTRUM_TEST_FTP_PID=
}
