# ensure_packages PKG...: installs with apt-get whatever of PKG is missing.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Packages every build needs.
KESTRUM_BUILD_PACKAGES=(build-essential clang cmake pkg-config git python3 libgtest-dev libgmock-dev googletest
  libbenchmark-dev libsqlite3-dev sqlite3 unixodbc unixodbc-dev odbcinst libsqliteodbc
  odbc-postgresql libpq-dev libgcab-dev gcab cabextract zlib1g-dev libasound2-dev libwxgtk3.2-dev libglib2.0-dev
  libx11-dev)
# Services the tests start on loopback.
KESTRUM_TEST_PACKAGES=(postgresql vsftpd procps ppp xvfb xauth imagemagick trayer samba gvfs
  gvfs-backends gvfs-fuse dbus fuse3)
