#!/usr/bin/env bash
# A private, throw-away PostgreSQL server for tests and the demo.
#
#   scripts/pg-server.sh start DIR   # creates/starts the server in DIR, prints its URL
#   scripts/pg-server.sh url DIR     # prints the URL of the running server in DIR
#   scripts/pg-server.sh stop DIR    # stops it (the data stays; remove DIR to forget it; started
#                                    # again, it listens on its former port when that is free)
#
# The server listens on 127.0.0.1 only, on a free port, with its socket inside DIR, and runs
# as a non-root user (the `postgres` system user when called as root). The URL names its
# administrator on the socket: only the system user who made the server logs in as it (peer);
# every other login needs its password, also on 127.0.0.1. Durability is switched off (fsync,
# synchronous_commit): this is for tests and demos, never for a plant's server.
# Every step is idempotent; concurrent callers on one DIR wait for each other.
set -euo pipefail

usage() { echo "usage: $0 start|stop|url DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
cmd=$1
mkdir -p "$2"
DIR=$(cd "$2" && pwd)
DATA=$DIR/data
SOCK=$DIR/sock
SUPERUSER=desossa
DB=desossa

bindir() {
  if [ -n "${PG_BIN:-}" ]; then echo "$PG_BIN"; return; fi
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$d" ] || { echo "PostgreSQL server not found (install postgresql, see scripts/setup.sh)" >&2; exit 1; }
  echo "$d"
}
BIN=$(bindir)

# Root runs the server as the postgres system user; anyone else as themselves.
if [ "$(id -u)" -eq 0 ]; then
  RUNAS=postgres
  as_server() { runuser -u "$RUNAS" -- "$@"; }
else
  RUNAS=$(id -un)
  as_server() { "$@"; }
fi

exec 9>"$DIR/.lock"
flock 9

# The socket folder in a URL: every byte but [A-Za-z0-9._~-] percent-encoded.
encoded_socket() {
  local i c out=
  for ((i = 0; i < ${#SOCK}; i++)); do
    c=${SOCK:i:1}
    case $c in
      [A-Za-z0-9._~-]) out+=$c ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  echo "$out"
}

url_of() { echo "postgresql://$SUPERUSER@$(encoded_socket):$1/$DB"; }

running() {
  [ -f "$DATA/postmaster.pid" ] && as_server "$BIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1
}

port_of() { sed -n 4p "$DATA/postmaster.pid"; }

free_port() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A port nobody answers on: the one of the server's last run when it is still free (a server
# started again keeps its URL, so clients reconnect), else a random one; pg_ctl start is retried
# when another process took it meanwhile.
pick_port() {
  local p tries=0
  p=$(sed -n 's/.*"-p" "\([0-9]*\)".*/\1/p' "$DATA/postmaster.opts" 2>/dev/null || true)
  if [ -n "$p" ] && [ "${1:-1}" -eq 1 ] && free_port "$p"; then echo "$p"; return; fi
  while [ $tries -lt 200 ]; do
    p=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    if free_port "$p"; then echo "$p"; return; fi
    tries=$((tries + 1))
  done
  echo "no free TCP port found" >&2
  exit 1
}

init() {
  [ -f "$DATA/PG_VERSION" ] && grep -qs '^admin ' "$DATA/pg_ident.conf" && return
  # a half-made folder, or one of an older layout, starts afresh
  if running; then as_server "$BIN/pg_ctl" -D "$DATA" -w -t 60 -m immediate stop >/dev/null 2>&1 || true; fi
  rm -rf "$DATA"
  mkdir -p "$DATA" "$SOCK"
  if [ "$(id -u)" -eq 0 ]; then
    chown "$RUNAS" "$DIR" "$DATA" "$SOCK"
    if ! as_server test -w "$DATA"; then
      echo "the $RUNAS user cannot reach $DIR (a parent folder is closed to it); use a folder it can reach" >&2
      exit 1
    fi
  fi
  chmod 700 "$DATA"
  as_server "$BIN/initdb" -D "$DATA" -U "$SUPERUSER" --auth=trust --encoding=UTF8 \
    --locale=C.UTF-8 --no-sync >"$DIR/initdb.log" 2>&1 || { cat "$DIR/initdb.log" >&2; exit 1; }
  cat >>"$DATA/postgresql.conf" <<EOF
# private test server
listen_addresses = '127.0.0.1'
unix_socket_directories = '$SOCK'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
timezone = 'UTC'
EOF
  # the administrator logs in through the socket as the system user who made the server, with
  # no password; every other login needs its password, as on a plant's server
  cat >"$DATA/pg_hba.conf" <<EOF
local all $SUPERUSER peer map=admin
local all all scram-sha-256
host  all all 127.0.0.1/32 scram-sha-256
EOF
  printf 'admin %s %s\n' "$(id -un)" "$SUPERUSER" >"$DATA/pg_ident.conf"
}

start() {
  init
  if running; then url_of "$(port_of)"; return; fi
  rm -f "$DATA/postmaster.pid"
  local attempt port
  for attempt in 1 2 3 4 5; do
    port=$(pick_port "$attempt")
    if as_server "$BIN/pg_ctl" -D "$DATA" -l "$DIR/server.log" -w -t 60 -o "-p $port" start >/dev/null 2>&1 9>&-; then
      if ! "$BIN/psql" -h "$SOCK" -p "$port" -U "$SUPERUSER" -d postgres -Atqc \
           "SELECT 1 FROM pg_database WHERE datname = '$DB'" | grep -q 1; then
        "$BIN/createdb" -h "$SOCK" -p "$port" -U "$SUPERUSER" "$DB"
      fi
      url_of "$port"
      return
    fi
  done
  echo "PostgreSQL did not start; see $DIR/server.log" >&2
  tail -n 20 "$DIR/server.log" >&2 || true
  exit 1
}

stop() {
  if running; then as_server "$BIN/pg_ctl" -D "$DATA" -w -t 60 -m fast stop >/dev/null; fi
}

case $cmd in
  start) start ;;
  stop) stop ;;
  url) running || { echo "no server running in $DIR" >&2; exit 1; }; url_of "$(port_of)" ;;
  *) usage ;;
esac
