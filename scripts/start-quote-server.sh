#!/usr/bin/env bash
# Starts the local quote server as the terminal's default server, and stops it again.
#
#   start-quote-server.sh start <quote-server program> <install root> [<terminal>]
#     Starts `quote-server --data <root> --clock auto --news-every 120` in the background (the
#     server serves the tree's own size, cfg/market-size; its news flashes kept in quote-server-flashes.dat beside the pid file, so that a terminal's
#     cached flashes keep their texts after a restart). With a terminal program that exists,
#     runs it in <root>/bin at once, while the server still prepares its day, and stops the
#     server when it exits (its exit status is the script's): one line says what is waited for,
#     the terminal's login (联机) waits until the server accepts (ZUVO_LOCAL_SERVER_WAIT gives it
#     the seconds below), and a line in the background says when it does, or why it did not.
#     A server that ends before it accepts leaves quote-server.exit beside the pid file (its
#     first line the reason, its second the log), which the terminal is told of
#     (ZUVO_LOCAL_SERVER_EXIT), so that its login says so at once instead of waiting out the
#     seconds.
#     Without a terminal, waits until its three ports accept, leaves the server running and
#     says how to stop it.
#   start-quote-server.sh stop <install root>
#     Stops the server that `start` left running, by its process id.
#
# The ports are 13130, 13152 and 13153, the ones the shipped bin/SERVER.INI names; ZUVO_MAIN_PORT,
# ZUVO_REQUEST_PORT and ZUVO_PUSH_PORT change them, and the start writes the ports it gives the
# server into <root>/bin/SERVER.INI (its servers on this machine, the shared request and push
# ports), so that the terminal looks for the server where it listens. ZUVO_SERVER_CONSOLE names a file (a FIFO)
# the server reads its console commands from, their answers going to its log; without it the
# server reads no console. ZUVO_SERVER_OPTIONS adds options of its own to the server's command
# line (the launch benchmark's --verbose). The process id and the server's output go
# to quote-server.pid and quote-server.log beside the install root (ZUVO_SERVER_STATE names
# another folder). A port in use, or a server that does not come up while nothing else waits for
# it, fails the start (exit 1) with the reason, and leaves no process behind.
set -uo pipefail

main_port=${ZUVO_MAIN_PORT:-13130}
request_port=${ZUVO_REQUEST_PORT:-13152}
push_port=${ZUVO_PUSH_PORT:-13153}
# How long the server may take to listen, in tenths of a second (ZUVO_SERVER_START_TENTHS: the
# tests give a sanitized server on a slow machine longer).
wait_tenths=${ZUVO_SERVER_START_TENTHS:-600}
wait_seconds=$(((wait_tenths + 9) / 10))

usage() {
  echo "usage: $0 start <quote-server program> <install root> [<terminal>]" >&2
  echo "       $0 stop <install root>" >&2
  exit 2
}

state_files() {
  local root=$1
  local state=${ZUVO_SERVER_STATE:-$(dirname "$root")}
  pid_file=$state/quote-server.pid
  log_file=$state/quote-server.log
  flash_file=$state/quote-server-flashes.dat
  exit_file=$state/quote-server.exit
}

# True while the process runs (an exited process not yet reaped counts as gone).
alive() {
  local pid=$1 stat
  # One read, quiet: the process may be gone between any check and the read.
  stat=$({ cat "/proc/$pid/stat"; } 2>/dev/null) || return 1
  local state=${stat##*) }
  state=${state%% *}
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# True when the process is a quote server: a recycled process id is never stopped.
is_quote_server() {
  local pid=$1
  alive "$pid" && { tr '\0' '\n' <"/proc/$pid/cmdline"; } 2>/dev/null | head -n 1 | grep -q 'quote-server$'
}

# True when a connection to the port completes within a second. One that neither completes nor
# is refused (a program that listens on the port but never accepts, its queue full) counts as
# not accepting: the server's own listen then says what holds the port.
port_accepts() {
  # shellcheck disable=SC2016 # the port goes in as $0 of the inner shell
  timeout 1 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"' "$1" 2>/dev/null
}

# Waits until the server's three ports accept (0), or it exits or the time runs out (1).
await_ports() {
  local pid=$1 deadline=$((SECONDS + wait_seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    alive "$pid" || return 1
    if port_accepts "$main_port" && port_accepts "$request_port" && port_accepts "$push_port"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# The server's own line on why it ended (empty when it said none).
server_line() {
  grep -m 1 'quote-server:' "$log_file" 2>/dev/null
}

# Why the server did not come up: its own line, or that it ended, or never answered.
failure_reason() {
  local pid=$1 reason
  reason=$(server_line)
  if [ -z "$reason" ]; then
    if alive "$pid"; then reason="no answer on its ports within $wait_seconds s"; else reason="it ended without a word"; fi
  fi
  echo "$reason"
}

# Tells the terminal that the server ended before it accepted: the server's own line (empty when
# it said none; the terminal shows it as the server's words) and the log, written whole or not at
# all (the terminal may read the file at any moment).
note_exit() {
  local reason=$1
  printf '%s\n%s\n' "$reason" "$log_file" >"$exit_file.tmp" && mv -f "$exit_file.tmp" "$exit_file"
}

# Points the terminal of the tree at the server's ports: in <root>/bin/SERVER.INI the list's
# servers on this machine ([RIGHT] svrportN where svraddrN is 127.x.x.x or localhost, as the
# terminal judges an address) and [Server] Port, while the server it names is on this machine, get
# the main port; [Server] Port1 and Port2, the request and push ports every server of the list
# shares, get the other two (added when missing). Keys and sections in any case, values quoted
# or not, as the terminal reads them. The file is replaced whole, and only when this changes it;
# its other bytes (GBK texts, CRLF line ends, the user's other servers) stay as they are. A tree
# without the file has no terminal to point.
point_terminal_at_ports() {
  local ini=$1/bin/SERVER.INI
  [ -f "$ini" ] || return 0
  LC_ALL=C awk -v main="$main_port" -v request="$request_port" -v push="$push_port" '
    function trim(text) { gsub(/^[ \t]+|[ \t]+$/, "", text); return text }
    function unquoted(text) {
      text = trim(text)
      if (length(text) >= 2 && substr(text, 1, 1) == "\"" && substr(text, length(text), 1) == "\"") {
        text = substr(text, 2, length(text) - 2)
      }
      return text
    }
    function local_address(text) { text = tolower(unquoted(text)); return text ~ /^127\./ || text == "localhost" }
    # The line without its CR, its section or key (lower case) and value.
    function parse(line) {
      eol = ""
      if (sub(/\r$/, "", line)) eol = "\r"
      body = line
      kind = ""
      if (body ~ /^[ \t]*\[/) {
        kind = "section"
        name = tolower(trim(body))
        sub(/^\[/, "", name)
        sub(/\].*$/, "", name)
        return
      }
      equals = index(body, "=")
      if (equals == 0) { kind = (trim(body) == "" ? "blank" : "other"); return }
      kind = "key"
      key = tolower(trim(substr(body, 1, equals - 1)))
      value = substr(body, equals + 1)
    }
    # The [Server] keys it lacks, before the blank lines that end it.
    function end_server() {
      if (section != "server") return
      if (!seen["port1"]) print "Port1=" request newline
      if (!seen["port2"]) print "Port2=" push newline
      printf "%s", held
      held = ""
      done_server = 1
    }
    FNR == NR {
      parse($0)
      if (FNR == 1) newline = eol
      if (kind == "section") { section = name; next }
      if (kind != "key") next
      if (section == "right" && key ~ /^svraddr[0-9]+$/ && local_address(value)) on_machine[substr(key, 8)] = 1
      if (section == "server" && key == "address") server_on_machine = local_address(value)
      next
    }
    FNR == 1 { section = ""; held = "" }
    {
      parse($0)
      if (kind == "section") {
        end_server()
        section = name
        printf "%s%s\n", held, $0
        held = ""
        next
      }
      if (section == "server" && kind == "blank") { held = held $0 "\n"; next }
      printf "%s", held
      held = ""
      if (kind == "key") {
        replacement = ""
        if (section == "right" && key ~ /^svrport[0-9]+$/ && (substr(key, 8) in on_machine)) replacement = main
        if (section == "server") {
          seen[key] = 1
          if (key == "port" && server_on_machine) replacement = main
          if (key == "port1") replacement = request
          if (key == "port2") replacement = push
        }
        if (replacement != "") { print substr(body, 1, equals) replacement eol; next }
      }
      print $0
    }
    END {
      end_server()
      if (!done_server) printf "%s[Server]%s\nPort1=%s%s\nPort2=%s%s\n", held, newline, request, newline, push, newline
    }
  ' "$ini" "$ini" >"$ini.ports" || { rm -f "$ini.ports"; return 1; }
  if cmp -s "$ini" "$ini.ports"; then
    rm -f "$ini.ports"
  else
    mv -f "$ini.ports" "$ini"
  fi
}

# Stops the server of the pid file: SIGTERM, then SIGKILL after ten seconds.
stop_server() {
  rm -f "$exit_file" "$exit_file.tmp"
  [ -f "$pid_file" ] || return 0
  local pid
  pid=$(cat "$pid_file")
  if [[ "$pid" =~ ^[0-9]+$ ]] && is_quote_server "$pid"; then
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 100); do
      alive "$pid" || break
      sleep 0.1
    done
    if alive "$pid"; then
      kill -KILL "$pid" 2>/dev/null
      for _ in $(seq 50); do
        alive "$pid" || break
        sleep 0.1
      done
    fi
    wait "$pid" 2>/dev/null
  fi
  rm -f "$pid_file"
}

start() {
  local program=$1 root=$2 terminal=${3:-}
  state_files "$root"
  if [ ! -x "$program" ]; then
    echo "start-quote-server: no quote server program at $program" >&2
    return 1
  fi
  if [ -f "$pid_file" ] && is_quote_server "$(cat "$pid_file")"; then
    echo "start-quote-server: a quote server is still running (process $(cat "$pid_file")); stop it with" \
         "$0 stop $root" >&2
    return 1
  fi
  rm -f "$pid_file" "$exit_file" "$exit_file.tmp"
  for port in "$main_port" "$request_port" "$push_port"; do
    if port_accepts "$port"; then
      echo "start-quote-server: port $port is in use by another program; the quote server needs" \
           "ports $main_port, $request_port and $push_port" >&2
      return 1
    fi
  done
  if ! point_terminal_at_ports "$root"; then
    echo "start-quote-server: cannot write the server's ports into $root/bin/SERVER.INI" >&2
    return 1
  fi

  # In the background, immune to the terminal's hang-up, reading no console unless asked to.
  local console=${ZUVO_SERVER_CONSOLE:-/dev/null}
  local options=()
  # shellcheck disable=SC2206 # one option per word
  [ -z "${ZUVO_SERVER_OPTIONS:-}" ] || options=($ZUVO_SERVER_OPTIONS)
  ( trap '' HUP; exec "$program" --data "$root" --clock auto --news-every 120 --flash-file "$flash_file" \
      --main-port "$main_port" \
      --request-port "$request_port" --push-port "$push_port" "${options[@]}" <"$console" >"$log_file" 2>&1 ) &
  local pid=$!
  echo "$pid" >"$pid_file"

  if [ -n "$terminal" ] && [ -x "$terminal" ]; then
    # The terminal runs in its program folder at once; the server stops when it exits, however.
    echo "Local quote server starting (process $pid), preparing today's market (a few seconds, at most" \
         "$wait_seconds s): the terminal opens meanwhile and its 联机 waits for the server."
    local started=$SECONDS
    (
      if await_ports "$pid"; then
        echo "Local quote server ready after $((SECONDS - started)) s: main port $main_port, request port" \
             "$request_port, push port $push_port; its output goes to $log_file."
      else
        local reason
        reason=$(failure_reason "$pid")
        alive "$pid" || note_exit "$(server_line)"
        echo "start-quote-server: the quote server did not come up: $reason" >&2
      fi
    ) &
    watcher_pid=$!
    trap 'kill "$watcher_pid" 2>/dev/null; stop_server' EXIT
    trap 'exit 130' INT TERM
    (cd "$root/bin" && ZUVO_LOCAL_SERVER_WAIT=$wait_seconds ZUVO_LOCAL_SERVER_EXIT=$exit_file exec "$terminal")
    return $?
  fi

  if ! await_ports "$pid"; then
    local reason
    reason=$(failure_reason "$pid")
    stop_server
    echo "start-quote-server: the quote server did not come up: $reason" >&2
    return 1
  fi
  echo "Local quote server running (process $pid): main port $main_port, request port $request_port," \
       "push port $push_port; its output goes to $log_file."
  echo "Stop it with: $0 stop $root"
  return 0
}

case "${1:-}" in
  start)
    [ $# -ge 3 ] && [ $# -le 4 ] || usage
    start "$2" "$3" "${4:-}"
    exit $?
    ;;
  stop)
    [ $# -eq 2 ] || usage
    state_files "$2"
    stop_server
    ;;
  *) usage ;;
esac
