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
#     Without a terminal, waits until the server says that it listens on its three ports, leaves
#     it running and says how to stop it.
#   start-quote-server.sh stop <install root>
#     Stops the server that `start` left running, by its process id.
#   start-quote-server.sh ports <install root>
#     Only writes the ports into <root>/bin/SERVER.INI, as `start` does (below).
#   start-quote-server.sh check
#     Only refuses the settings `start` would refuse (the ports and the wait below), writing and
#     starting nothing: ./run.sh and scripts/screenshot.sh run it before they install or build
#     anything, so that a mistyped port does not wait for the whole build to be refused.
#
# The ports are 13130, 13152 and 13153, the ones the shipped bin/SERVER.INI names; ZUVO_MAIN_PORT,
# ZUVO_REQUEST_PORT and ZUVO_PUSH_PORT change them, and the start writes the ports it gives the
# server into <root>/bin/SERVER.INI (its servers on this machine, the shared request and push
# ports), so that the terminal looks for the server where it listens; a port that is not a number
# from 1 to 65535, or one given twice, is refused before anything is written. ZUVO_SERVER_CONSOLE names a file (a FIFO)
# the server reads its console commands from, their answers going to its log; without it the
# server reads no console. ZUVO_SERVER_OPTIONS adds options of its own to the server's command
# line (the launch benchmark's --verbose). The process id and the server's output go
# to quote-server.pid and quote-server.log beside the install root (ZUVO_SERVER_STATE names
# another folder). A port in use, or a server that does not come up while nothing else waits for
# it, fails the start (exit 1) with the reason, and leaves no process behind. The checks and the
# wait are the shell's own: with nothing left over, nothing on the ports and SERVER.INI already
# right, the server and the terminal are the only programs the start starts, so that a loaded
# machine does not make the trader wait for helpers.
set -uo pipefail

main_port=${ZUVO_MAIN_PORT:-13130}
request_port=${ZUVO_REQUEST_PORT:-13152}
push_port=${ZUVO_PUSH_PORT:-13153}
# How long the server may take to listen, in tenths of a second (ZUVO_SERVER_START_TENTHS: the
# tests give a sanitized server on a slow machine longer). The terminal's login gets it in seconds
# (ZUVO_LOCAL_SERVER_WAIT) and waits at most an hour: 0 would have it give up at its first try, and
# more than an hour would not be waited for.
wait_tenths=${ZUVO_SERVER_START_TENTHS:-600}
max_wait_tenths=36000
wait_seconds=
if [[ $wait_tenths =~ ^[0-9]{1,6}$ ]]; then wait_seconds=$(((10#$wait_tenths + 9) / 10)); fi

usage() {
  echo "usage: $0 start <quote-server program> <install root> [<terminal>]" >&2
  echo "       $0 stop <install root>" >&2
  echo "       $0 ports <install root>" >&2
  echo "       $0 check" >&2
  exit 2
}

# The folder that holds `path`, as dirname says it, in `parent` (no program or subshell started).
parent_folder() {
  local path=$1
  while [[ $path == *?/ ]]; do path=${path%/}; done
  case $path in
    */*) path=${path%/*} ;;
    *) path=. ;;
  esac
  while [[ $path == *?/ ]]; do path=${path%/}; done
  parent=${path:-/}
}

state_files() {
  local root=$1 parent
  parent_folder "$root"
  local state=${ZUVO_SERVER_STATE:-$parent}
  pid_file=$state/quote-server.pid
  log_file=$state/quote-server.log
  flash_file=$state/quote-server-flashes.dat
  exit_file=$state/quote-server.exit
}

# True while the process runs (an exited process not yet reaped counts as gone).
alive() {
  local pid=$1 stat
  # One read, quiet: the process may be gone between any check and the read.
  { IFS= read -r stat <"/proc/$pid/stat"; } 2>/dev/null || return 1
  local state=${stat##*) }
  state=${state%% *}
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# True when the process is a quote server: a recycled process id is never stopped.
is_quote_server() {
  local pid=$1
  alive "$pid" && { tr '\0' '\n' <"/proc/$pid/cmdline"; } 2>/dev/null | head -n 1 | grep -q 'quote-server$'
}

# A port the start gives the server and writes into SERVER.INI: a number from 1 to 65535, plainly
# written (no sign, no leading zero, nothing around it).
valid_port() {
  [[ $1 =~ ^[1-9][0-9]{0,4}$ ]] && (($1 <= 65535))
}

# Refuses ports and waits that are not what they must be, before anything is started or written:
# a value from the environment goes into the server's command line and into SERVER.INI as it is.
check_settings() {
  local name value
  for name in ZUVO_MAIN_PORT ZUVO_REQUEST_PORT ZUVO_PUSH_PORT; do
    value=${!name-}
    if [ -n "$value" ] && ! valid_port "$value"; then
      echo "start-quote-server: $name is ${value@Q}, which is not a port: give a number from 1 to 65535" >&2
      return 1
    fi
  done
  if [ -z "$wait_seconds" ]; then
    echo "start-quote-server: ZUVO_SERVER_START_TENTHS is ${wait_tenths@Q}, which is not a number of tenths of a" \
         "second" >&2
    return 1
  fi
  if ((10#$wait_tenths < 1 || 10#$wait_tenths > max_wait_tenths)); then
    echo "start-quote-server: ZUVO_SERVER_START_TENTHS is ${wait_tenths@Q}, which is no wait the terminal can keep:" \
         "give a number of tenths of a second from 1 to $max_wait_tenths" >&2
    return 1
  fi
  if [ "$main_port" = "$request_port" ] || [ "$main_port" = "$push_port" ] || [ "$request_port" = "$push_port" ]; then
    echo "start-quote-server: the main, request and push ports must differ (they are $main_port, $request_port" \
         "and $push_port)" >&2
    return 1
  fi
}

# The ports of `main_port`, `request_port` and `push_port` that another program accepts connections
# on, in `in_use`. Only a port something listens on (the kernel's socket tables, read without
# starting a program) is tried, with a connection in a forked shell given a second: one that
# neither completes nor is refused (a program that listens but never accepts, its queue full) is
# given up and counts as not accepting, and the server's own listen then says what holds the port.
# Without the tables every port is tried so.
find_ports_in_use() {
  in_use=()
  local -A listened=()
  local table row port tables=0
  local -a rows fields
  for table in /proc/net/tcp /proc/net/tcp6; do
    { mapfile -t -s 1 rows <"$table"; } 2>/dev/null || continue
    tables=1
    for row in "${rows[@]}"; do
      # "sl local_address rem_address st ...": the state 0A is LISTEN.
      # shellcheck disable=SC2206 # hexadecimal fields, split on blanks
      fields=($row)
      [ "${fields[3]-}" = 0A ] && [[ ${fields[1]-} =~ :([0-9A-F]{4})$ ]] || continue
      listened[$((16#${BASH_REMATCH[1]}))]=1
    done
  done
  for port in "$main_port" "$request_port" "$push_port"; do
    [ "$tables" -eq 0 ] || [ -n "${listened[$port]-}" ] || continue
    local probe answer=
    exec {probe}< <(exec 2>/dev/null 3<>"/dev/tcp/127.0.0.1/$port" && echo accepts)
    local prober=$!
    read -r -t 1 -u "$probe" answer
    exec {probe}<&-
    kill "$prober" 2>/dev/null
    wait "$prober" 2>/dev/null
    [ "$answer" != accepts ] || in_use+=("$port")
  done
}

# Waits until the server says that it listens on its three ports (0), or it ends or the time runs
# out (1). Its log is read as it grows and the wait naps on a pipe nothing writes to: no program is
# started while the server prepares and the terminal starts beside it.
await_listening() {
  local pid=$1 deadline=$((SECONDS + wait_seconds)) log='' nap line partial=''
  exec {nap}<> <(:)
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ -n "$log" ] || { exec {log}<"$log_file"; } 2>/dev/null || log=
    if [ -n "$log" ]; then
      while IFS= read -r line <&"$log"; do
        line=$partial$line
        partial=
        [[ $line != "quote-server: listening on "* ]] || return 0
      done
      partial+=$line
    fi
    alive "$pid" || return 1
    read -r -t 0.1 -u "$nap" _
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
    if alive "$pid"; then reason="it did not listen on its ports within $wait_seconds s"; else reason="it ended without a word"; fi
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

# Takes the blanks (space, tab, CR, LF, VT, FF) off both ends of the variable named.
trim_variable() {
  local -n trimmed_text=$1
  trimmed_text=${trimmed_text#"${trimmed_text%%[![:space:]]*}"}
  trimmed_text=${trimmed_text%"${trimmed_text##*[![:space:]]}"}
}

# True for an address of this machine as the terminal judges one: 127.x.x.x or localhost in any case.
on_this_machine() {
  [[ $1 == 127.* ]] || [ "${1,,}" = localhost ]
}

# Points the terminal of the tree at the server's ports: in <root>/bin/SERVER.INI the list's
# servers on this machine ([RIGHT] svrportN where svraddrN is 127.x.x.x or localhost) and [Server]
# Port, while the server it names is on this machine, get the main port; [Server] Port1 and Port2,
# the request and push ports every server of the list shares, get the other two. A key the
# terminal would miss is added: svrportN after its svraddrN (the terminal reads a missing one as
# 13130), Port, Port1 and Port2 at the end of [Server] (a [Server] section at the end when there is
# none). The file is read as the terminal reads it: a line ends at CR LF, LF or a lone CR; names of
# sections and keys in any case, blanks around them and around values and one pair of quotes around
# a value are not part of them, a line starting with ';' is a comment; the first section of a name
# and the first key of a name in it count. It is replaced whole (a new file renamed over it), and
# only when this changes it; its other bytes (GBK texts, line ends, the user's other servers) stay
# as they are. Parsed by the shell itself, starting no program unless the file changes. A tree
# without the file has no terminal to point.
point_terminal_at_ports() {
  local ini=$1/bin/SERVER.INI
  [ -f "$ini" ] || return 0
  local LC_ALL=C
  local -a raw=() texts=() ends=() kinds=() names=() values=()
  # The shell holds no NUL byte: a file with one would lose bytes, so it is left alone (the read
  # up to a NUL byte ends well only when it finds one).
  if { IFS= read -r -d '' _ <"$ini"; } 2>/dev/null; then
    echo "start-quote-server: $ini holds a NUL byte" >&2
    return 1
  fi
  { mapfile raw <"$ini"; } 2>/dev/null || return 1
  local i count=${#raw[@]} text end name value
  # The lines and their ends.
  for ((i = 0; i < count; i++)); do
    text=${raw[i]}
    end=
    if [[ $text == *$'\n' ]]; then
      text=${text%$'\n'}
      end=$'\n'
      if [[ $text == *$'\r' ]]; then
        text=${text%$'\r'}
        end=$'\r\n'
      fi
    fi
    while [[ $text == *$'\r'* ]]; do
      texts+=("${text%%$'\r'*}")
      ends+=($'\r')
      text=${text#*$'\r'}
    done
    texts+=("$text")
    ends+=("$end")
  done
  # What each line is: a section (its name), a key (its name and value), a blank line or other.
  count=${#texts[@]}
  for ((i = 0; i < count; i++)); do
    text=${texts[i]}
    trim_variable text
    kinds[i]=other
    case $text in
      '' ) kinds[i]=blank ;;
      ';'*) ;;
      '['*)
        name=${text#?}
        name=${name%%]*}
        trim_variable name
        kinds[i]=section
        names[i]=${name,,}
        ;;
      *=*)
        name=${text%%=*}
        value=${text#*=}
        trim_variable name
        trim_variable value
        if [ "${#value}" -ge 2 ] && [[ $value == \"*\" || $value == \'*\' ]]; then value=${value:1:${#value}-2}; fi
        # A key without a name is none.
        [ -n "$name" ] || continue
        kinds[i]=key
        names[i]=${name,,}
        values[i]=$value
        ;;
    esac
  done
  # What the terminal reads: the first [RIGHT] and [Server] sections, the first key of a name.
  local -A local_entry=() entry_port=() server_keys=()
  local in_right=0 in_server=0 seen_right=0 seen_server=0 server_local=0 entry
  local entry_key='^svr(addr|port)(0|[1-9][0-9]*)$'
  for ((i = 0; i < count; i++)); do
    name=${names[i]-}
    case ${kinds[i]} in
      section)
        in_right=0
        in_server=0
        if [ "$name" = right ] && [ "$seen_right" -eq 0 ]; then in_right=1 seen_right=1; fi
        if [ "$name" = server ] && [ "$seen_server" -eq 0 ]; then in_server=1 seen_server=1; fi
        ;;
      key)
        if [ "$in_right" -eq 1 ] && [[ $name =~ $entry_key ]]; then
          entry=${BASH_REMATCH[2]}
          if [ "${BASH_REMATCH[1]}" = port ]; then
            entry_port[$entry]=1
          elif [ -z "${local_entry[$entry]-}" ]; then
            local_entry[$entry]=0
            ! on_this_machine "${values[i]}" || local_entry[$entry]=1
          fi
        fi
        if [ "$in_server" -eq 1 ] && [ -z "${server_keys[$name]-}" ]; then
          server_keys[$name]=1
          if [ "$name" = address ] && on_this_machine "${values[i]}"; then server_local=1; fi
        fi
        ;;
    esac
  done
  # The file again, with the ports.
  local newline=${ends[0]-}
  [ "$newline" = $'\n' ] || newline=$'\r\n'
  local old='' new='' held='' last_end=$'\n' replacement
  local -A added=()
  add_line() {
    [ -n "$last_end" ] || new+=$newline
    new+=$1$newline
    last_end=$newline
  }
  end_server() {
    if [ "$server_local" -eq 1 ] && [ -z "${server_keys[port]-}" ]; then add_line "Port=$main_port"; fi
    [ -n "${server_keys[port1]-}" ] || add_line "Port1=$request_port"
    [ -n "${server_keys[port2]-}" ] || add_line "Port2=$push_port"
    new+=$held
    held=
  }
  in_right=0
  in_server=0
  seen_right=0
  seen_server=0
  for ((i = 0; i < count; i++)); do
    text=${texts[i]}
    end=${ends[i]}
    name=${names[i]-}
    old+=$text$end
    if [ "${kinds[i]}" = section ]; then
      [ "$in_server" -eq 0 ] || end_server
      in_right=0
      in_server=0
      if [ "$name" = right ] && [ "$seen_right" -eq 0 ]; then in_right=1 seen_right=1; fi
      if [ "$name" = server ] && [ "$seen_server" -eq 0 ]; then in_server=1 seen_server=1; fi
    elif [ "$in_server" -eq 1 ] && [ "${kinds[i]}" = blank ]; then
      # Blank lines that may end the section: what it lacks goes before them.
      held+=$text$end
      continue
    fi
    new+=$held
    held=
    replacement=
    entry=
    if [ "${kinds[i]}" = key ]; then
      if [ "$in_right" -eq 1 ] && [[ $name =~ $entry_key ]] && [ "${local_entry[${BASH_REMATCH[2]}]-}" = 1 ]; then
        entry=${BASH_REMATCH[2]}
        [ "${BASH_REMATCH[1]}" = addr ] || replacement=$main_port
      fi
      if [ "$in_server" -eq 1 ]; then
        case $name in
          port) [ "$server_local" -eq 0 ] || replacement=$main_port ;;
          port1) replacement=$request_port ;;
          port2) replacement=$push_port ;;
        esac
      fi
    fi
    if [ -n "$replacement" ]; then new+=${text%%=*}=$replacement$end; else new+=$text$end; fi
    last_end=$end
    if [ -n "$entry" ] && [ "$replacement" = "" ] && [ -z "${entry_port[$entry]-}" ] && [ -z "${added[$entry]-}" ]; then
      added[$entry]=1
      add_line "svrport$entry=$main_port"
    fi
  done
  if [ "$in_server" -eq 1 ]; then end_server; fi
  if [ "$seen_server" -eq 0 ]; then
    add_line "[Server]"
    end_server
  fi
  unset -f add_line end_server
  [ "$new" != "$old" ] || return 0
  { printf '%s' "$new" >"$ini.ports" && mv -f "$ini.ports" "$ini"; } 2>/dev/null || { rm -f "$ini.ports"; return 1; }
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
  check_settings || return 1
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
  local file
  for file in "$pid_file" "$exit_file" "$exit_file.tmp"; do
    if [ -e "$file" ] || [ -L "$file" ]; then rm -f "$pid_file" "$exit_file" "$exit_file.tmp"; break; fi
  done
  local in_use
  find_ports_in_use
  if [ "${#in_use[@]}" -gt 0 ]; then
    echo "start-quote-server: port ${in_use[0]} is in use by another program; the quote server needs" \
         "ports $main_port, $request_port and $push_port" >&2
    return 1
  fi
  if ! point_terminal_at_ports "$root"; then
    echo "start-quote-server: cannot write the server's ports into $root/bin/SERVER.INI" >&2
    return 1
  fi

  # In the background, immune to the terminal's hang-up, reading no console unless asked to.
  local console=${ZUVO_SERVER_CONSOLE:-/dev/null}
  local options=()
  # One option per word, as written (no file name patterns).
  [ -z "${ZUVO_SERVER_OPTIONS:-}" ] || read -r -a options <<<"$ZUVO_SERVER_OPTIONS"
  # The log starts empty before the server starts, so that the wait reads only this server's lines.
  if ! : >"$log_file"; then
    echo "start-quote-server: cannot write the server's log $log_file" >&2
    return 1
  fi
  ( trap '' HUP; exec "$program" --data "$root" --clock auto --news-every 120 --flash-file "$flash_file" \
      --main-port "$main_port" \
      --request-port "$request_port" --push-port "$push_port" "${options[@]}" <"$console" >>"$log_file" 2>&1 ) &
  local pid=$!
  echo "$pid" >"$pid_file"

  if [ -n "$terminal" ] && [ -x "$terminal" ]; then
    # The terminal runs in its program folder at once; the server stops when it exits, however.
    echo "Local quote server starting (process $pid), preparing today's market (up to about 15 s on a" \
         "loaded machine, at most $wait_seconds s): the terminal opens meanwhile and its 联机 waits for the server."
    local started=$SECONDS
    (
      if await_listening "$pid"; then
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

  if ! await_listening "$pid"; then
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
  ports)
    [ $# -eq 2 ] || usage
    check_settings || exit 1
    if ! point_terminal_at_ports "$2"; then
      echo "start-quote-server: cannot write the server's ports into $2/bin/SERVER.INI" >&2
      exit 1
    fi
    ;;
  check)
    [ $# -eq 1 ] || usage
    check_settings || exit 1
    ;;
  *) usage ;;
esac
