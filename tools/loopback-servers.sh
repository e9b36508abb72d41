# Sourced by tools/windows.sh's users, after tools/ssh-servers.sh and tools/ftp-servers.sh: servers for programs that
# cannot start one, which are those of Windows under Wine.

loopback_servers=()

# start_loopback_servers FOLDER: starts them, each on a free port of 127.0.0.1, with keys and settings in FOLDER, and
# exports
#   TREVANE_LOOPBACK_FOLDER       empty, for the tests to work in, as all servers name it
#   TREVANE_SSHD_PORT, _USER, _KEY (the private key's file, without a passphrase), _KNOWN_HOSTS (the file)
#   TREVANE_VSFTPD, TREVANE_VSFTPD_TLS     as URLs, with user and password; over TLS data connections must resume the
#                                          session
#   TREVANE_FTPS_FINGERPRINT      SHA-256 of its certificate, hexadecimal
start_loopback_servers() {
  local folder=$1
  mkdir "$folder/work"
  export TREVANE_LOOPBACK_FOLDER=$folder/work
  start_sshd "$folder"
  start_ftp_servers "$folder"
}

stop_loopback_servers() {
  local server
  for server in "${loopback_servers[@]}"; do
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  done
  loopback_servers=()
}

start_sshd() {
  local folder=$1 programs=$TREVANE_SSH_SERVERS/usr
  "$programs/bin/ssh-keygen" -q -t ed25519 -N '' -C '' -f "$folder/host"
  "$programs/bin/ssh-keygen" -q -t ed25519 -N '' -C '' -f "$folder/key"
  start_on_loopback "$folder/sshd" sshd_config "$programs/sbin/sshd" -D -e -f || return 1
  echo "[127.0.0.1]:$loopback_port $(cat "$folder/host.pub")" >"$folder/known_hosts"
  TREVANE_SSHD_USER=$(id -un)
  export TREVANE_SSHD_PORT=$loopback_port TREVANE_SSHD_USER TREVANE_SSHD_KEY=$folder/key \
    TREVANE_SSHD_KNOWN_HOSTS=$folder/known_hosts
}

start_ftp_servers() {
  local folder=$1 programs=$TREVANE_FTP_SERVERS/usr/sbin
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 -subj /CN=localhost \
          -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout "$folder/key.pem" -out "$folder/certificate.pem" \
          2>"$folder/openssl.log" || { cat "$folder/openssl.log" >&2; return 1; }
  TREVANE_FTPS_FINGERPRINT=$(openssl x509 -in "$folder/certificate.pem" -noout -fingerprint -sha256 | sed 's/.*=//; s/://g')
  start_on_loopback "$folder/vsftpd" vsftpd_config "$programs/vsftpd" || return 1
  export TREVANE_VSFTPD=ftp://anonymous:secret@127.0.0.1:$loopback_port
  start_on_loopback "$folder/vsftpd-tls" vsftpd_tls_config "$programs/vsftpd" || return 1
  export TREVANE_VSFTPD_TLS=ftp://anonymous:secret@127.0.0.1:$loopback_port TREVANE_FTPS_FINGERPRINT
}

# start_on_loopback BASE CONFIG COMMAND...: starts a server with a file of settings, which CONFIG FOLDER PORT prints, as
# the last argument, and waits until it listens. BASE is the beginning of its files' names. Sets $loopback_port.
start_on_loopback() {
  local base=$1 config=$2 server
  shift 2
  for _ in 1 2 3 4 5; do
    loopback_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    "$config" "$(dirname "$base")" "$loopback_port" >"$base.conf"
    "$@" "$base.conf" >"$base.out" 2>&1 &
    server=$!
    loopback_servers+=("$server")
    if comes_to_listen "$server" "$loopback_port"; then
      ! listens_elsewhere "$loopback_port" || { echo "$1 listens on another address than 127.0.0.1." >&2; return 1; }
      return 0
    fi
    # Somebody else may have taken the port meanwhile.
    kill "$server" 2>/dev/null || true
  done
  cat "$base.out" >&2
  return 1
}

# comes_to_listen PROCESS PORT: waits until it does, or has ended.
comes_to_listen() {
  local socket
  for _ in $(seq 300); do
    socket=$(awk -v at="0100007F:$(printf %04X "$2")" '$2 == at && $4 == "0A" { print $10 }' /proc/net/tcp)
    if [ -n "$socket" ] && readlink /proc/"$1"/fd/* 2>/dev/null | grep -qxF "socket:[$socket]"; then
      return 0
    fi
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

listens_elsewhere() {
  awk -v port="$(printf %04X "$1")" '
    $4 == "0A" { split($2, at, ":"); if (at[2] == port && at[1] != "0100007F") elsewhere = 1 }
    END { exit !elsewhere }' /proc/net/tcp /proc/net/tcp6
}

sshd_config() {
  cat <<CONFIG
AddressFamily inet
ListenAddress 127.0.0.1
Port $2
HostKey $1/host
AuthorizedKeysFile $1/key.pub
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
AllowTcpForwarding no
AllowAgentForwarding no
X11Forwarding no
PermitUserRC no
PidFile none
# The tests of several programs connect at once.
MaxStartups 200
Subsystem sftp $TREVANE_SSH_SERVERS/usr/lib/openssh/sftp-server
CONFIG
}

# As in tests/support/ftp/FtpDaemon.cpp. The ports for data are none that the system gives to others.
vsftpd_config() {
  cat <<CONFIG
listen=YES
listen_address=127.0.0.1
listen_port=$2
pasv_min_port=10000
pasv_max_port=29999
background=NO
run_as_launching_user=YES
seccomp_sandbox=NO
local_enable=NO
anonymous_enable=YES
ftp_username=$(id -un)
anon_root=$1/work
secure_chroot_dir=$1/work
allow_writeable_chroot=YES
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=022
anon_world_readable_only=NO
xferlog_enable=NO
CONFIG
}

vsftpd_tls_config() {
  vsftpd_config "$@"
  cat <<CONFIG
ssl_enable=YES
allow_anon_ssl=YES
ssl_ciphers=HIGH
rsa_cert_file=$1/certificate.pem
rsa_private_key_file=$1/key.pem
require_ssl_reuse=YES
CONFIG
}
