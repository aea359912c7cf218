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
# The ports are the ones bin/SERVER.INI names (13130, 13152, 13153); ZUVO_MAIN_PORT,
# ZUVO_REQUEST_PORT and ZUVO_PUSH_PORT change them. ZUVO_SERVER_CONSOLE names a file (a FIFO)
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

port_accepts() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Waits until the server's three ports accept (0), or it exits or the time runs out (1).
await_ports() {
  local pid=$1
  for _ in $(seq "$wait_tenths"); do
    alive "$pid" || return 1
    if port_accepts "$main_port" && port_accepts "$request_port" && port_accepts "$push_port"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Why the server did not come up: its own line, or that it ended, or never answered.
failure_reason() {
  local pid=$1 reason
  reason=$(grep -m 1 'quote-server:' "$log_file" 2>/dev/null)
  if [ -z "$reason" ]; then
    if alive "$pid"; then reason="no answer on its ports within $wait_seconds s"; else reason="it ended without a word"; fi
  fi
  echo "$reason"
}

# Tells the terminal that the server ended before it accepted: the reason and the log, written
# whole or not at all (the terminal may read the file at any moment).
note_exit() {
  local reason=$1
  printf '%s\n%s\n' "$reason" "$log_file" >"$exit_file.tmp" && mv -f "$exit_file.tmp" "$exit_file"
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
        alive "$pid" || note_exit "$reason"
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
