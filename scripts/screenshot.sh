#!/usr/bin/env bash
# Photographs the terminal without a display: starts a virtual X server (1280x1024, 24 bits) on
# a free display number, builds and assembles the install tree as ./run.sh does, starts the
# local quote server and the terminal on that screen, answers the first dialog (the offline
# warning "警告", later the login dialog) with its default button, waits for the main window
# and writes build/screenshot.png with ImageMagick's `import -window root`. Every process it
# started is ended by its process id when it exits, however it exits.
#
#   scripts/screenshot.sh [<output png>]
#
# ZUVO_BUILD names another build folder, configured already, in which only the programs the
# tree needs are built (by default build/release, configured and built as ./run.sh does), or
# none with ZUVO_SCREENSHOT_NO_BUILD=1 (while another build runs in that folder, say);
# ZUVO_SCREENSHOT_TIMEOUT the seconds to wait for each window (default 60);
# ZUVO_SCREENSHOT_WAIT seconds to let the terminal run before the photograph (default 0);
# ZUVO_SCREENSHOT_CLICK screen points "x,y x,y,3" pressed with the left button (or the button
# after a second comma), after the typing, with "k:<key>" for a key pressed and "w:<seconds>" for
# a wait between them; ZUVO_SCREENSHOT_KEYS_AFTER keys typed after them.
# ZUVO_SCREENSHOT_TYPE text typed into the main window before it (xdotool key names separated by
# blanks, e.g. "6 0 0" or "Return"; ZUVO_SCREENSHOT_FOCUS=dialog types them into a dialog the
# terminal shows, when there is one). The terminal's output goes to build/screenshot-terminal.log.
# ZUVO_SCREENSHOT_SERIES="N:S" takes N photographs S seconds apart instead of one, written as
# <output>-1.png .. <output>-N.png, and after each asks the quote server for its `status`, which
# goes to build/screenshot-status.log; ZUVO_SCREENSHOT_SERVER_COMMAND is a console command given
# to the quote server after the first of them (e.g. "down 20"). ZUVO_FAKETIME="@YYYY-MM-DD HH:MM:SS" runs the quote
# server and the terminal (not the build, nor the X server) under libfaketime from that UTC
# moment, e.g. to see the local market on a Saturday or at night.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
output=${1:-$top/build/screenshot.png}
case $output in /*) ;; *) output=$top/$output ;; esac
build=${ZUVO_BUILD:-}
timeout=${ZUVO_SCREENSHOT_TIMEOUT:-60}
root=$top/build/install
terminal_log=$top/build/screenshot-terminal.log
# Window names are UTF-8 on the X server: xdotool matches them in a UTF-8 locale.
export LC_ALL=C.UTF-8

# Settings of the local quote server that are not what they must be (a port that is not a port)
# are refused before the packages and the build, as ./run.sh does.
./scripts/start-quote-server.sh check
./scripts/install-deps.sh
if [ -z "$build" ]; then
  build=build/release
  ./scripts/build-release.sh
elif [ "${ZUVO_SCREENSHOT_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$build" --parallel "$(nproc)" --target sample-market default-page system-indicator-file alarm-sound-file quote-server zuvo
fi
if ! ./scripts/assemble-install.sh "$build" "$root"; then
  echo "screenshot: the install tree at $root is not ready (see the message above)" >&2
  exit 1
fi
if [ ! -x "$root/bin/zuvo" ]; then
  echo "screenshot: no terminal at $root/bin/zuvo (build the target zuvo in $build)" >&2
  exit 1
fi

series=${ZUVO_SCREENSHOT_SERIES:-}
if [ -n "$series" ] && ! [[ "$series" =~ ^[1-9][0-9]*:[0-9]+$ ]]; then
  echo "screenshot: ZUVO_SCREENSHOT_SERIES needs COUNT:SECONDS, got \"$series\"" >&2
  exit 2
fi
# The server and the terminal under libfaketime (the threaded library: both run threads).
faked=()
if [ -n "${ZUVO_FAKETIME:-}" ]; then
  faketime_library=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n 1 || true)
  if [ -z "$faketime_library" ]; then
    echo "screenshot: ZUVO_FAKETIME needs libfaketime (apt-get install faketime)" >&2
    exit 1
  fi
  # A sanitized build would refuse a library loaded ahead of its runtime. NO_FAKE_STAT keeps the
  # files' times as the file system holds them: faked as well, a cache file stamped with the
  # market's clock would read back shifted and the terminal would judge it by the wrong day.
  # FAKETIME_DONT_FAKE_MONOTONIC leaves the monotonic clock alone: the terminal's timed waits
  # (request limits, the login's waits) measure intervals with it and would otherwise end late.
  faked=(env "LD_PRELOAD=$faketime_library" "FAKETIME=$ZUVO_FAKETIME" FAKETIME_DONT_RESET=1 NO_FAKE_STAT=1
         FAKETIME_DONT_FAKE_MONOTONIC=1
         "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zuvo-screenshot-XXXXXX")
xvfb_pid=
terminal_pid=
server_started=0

# Ends a process of ours: SIGTERM, then SIGKILL after five seconds.
end_process() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  end_process "$terminal_pid"
  if [ "$server_started" -eq 1 ]; then
    ./scripts/start-quote-server.sh stop "$root" || true
  fi
  end_process "$xvfb_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The virtual screen: -displayfd makes the server pick a free display number and write it out.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
  echo "screenshot: the virtual X server did not start: $(tail -n 3 "$scratch/xvfb.log")" >&2
  exit 1
fi
export DISPLAY=:$(head -n 1 "$scratch/display")
echo "Virtual screen on display $DISPLAY (1280x1024x24)"

# A series asks the server for its status through a console FIFO, held open here so that the
# server never reads its end.
server_log=$top/build/quote-server.log
status_log=$top/build/screenshot-status.log
if [ -n "$series" ]; then
  mkfifo "$scratch/console"
  exec 5<>"$scratch/console"
  export ZUVO_SERVER_CONSOLE=$scratch/console
  : >"$status_log"
fi
if "${faked[@]}" ./scripts/start-quote-server.sh start "$build/tools/quote-server/quote-server" "$root"; then
  server_started=1
else
  echo "screenshot: going on without the local quote server (the terminal runs offline)" >&2
fi

(cd "$root/bin" && QT_QPA_PLATFORM=xcb exec "${faked[@]}" ./zuvo) >"$terminal_log" 2>&1 &
terminal_pid=$!

# The terminal's visible windows as "id width height name" lines.
terminal_windows() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$terminal_pid" 2>/dev/null); do
    local width=0 height=0
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
    echo "$id $width $height $(xdotool getwindowname "$id" 2>/dev/null)"
  done
}
terminal_running() {
  if ! kill -0 "$terminal_pid" 2>/dev/null; then
    echo "screenshot: the terminal exited; its output:" >&2
    tail -n 20 "$terminal_log" >&2
    return 1
  fi
}

# The first dialog: the offline warning (or the login dialog), answered with its default button.
dialog=
deadline=$((SECONDS + timeout))
while [ -z "$dialog" ]; do
  terminal_running || exit 1
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "screenshot: no dialog of the terminal appeared within $timeout seconds" >&2
    exit 1
  fi
  windows=$(terminal_windows)
  dialog=$(awk '$4 == "警告" { print $1; exit }' <<<"$windows")
  [ -n "$dialog" ] || dialog=$(awk '$2 > 0 && $2 < 900 { print $1; exit }' <<<"$windows")
  [ -n "$dialog" ] || sleep 0.2
done
echo "Answering the dialog \"$(xdotool getwindowname "$dialog" 2>/dev/null)\" with its default button"
sleep 0.5   # the dialog takes keys once it has been mapped and focused
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key --clearmodifiers Return

# The main window: a visible window of the terminal wider than any dialog, once the dialog is gone.
main=
deadline=$((SECONDS + timeout))
while [ -z "$main" ]; do
  terminal_running || exit 1
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "screenshot: the main window did not appear within $timeout seconds; windows now:" >&2
    terminal_windows >&2
    exit 1
  fi
  windows=$(terminal_windows)
  if ! grep -q "^$dialog " <<<"$windows"; then
    main=$(awk '$2 >= 900 { print $1; exit }' <<<"$windows")
  fi
  [ -n "$main" ] || sleep 0.2
done
echo "Main window \"$(xdotool getwindowname "$main" 2>/dev/null)\""
sleep "${ZUVO_SCREENSHOT_WAIT:-0}"
if [ -n "${ZUVO_SCREENSHOT_TYPE:-}" ]; then
  # The keys go to the main window, or with ZUVO_SCREENSHOT_FOCUS=dialog to a dialog the terminal
  # shows (such as the system message) when there is one: with no window manager on the virtual
  # screen, nothing gives a new window the focus as a desktop would.
  target=$main
  if [ "${ZUVO_SCREENSHOT_FOCUS:-main}" = dialog ]; then
    shown=$(awk '$2 > 0 && $2 < 900 { print $1; exit }' <<<"$(terminal_windows)")
    [ -z "$shown" ] || target=$shown
  fi
  xdotool windowfocus --sync "$target" 2>/dev/null || true
  # shellcheck disable=SC2086 # one key name per word
  for key in $ZUVO_SCREENSHOT_TYPE; do
    xdotool key --clearmodifiers "$key"
    sleep 0.3
  done
fi

if [ -n "${ZUVO_SCREENSHOT_CLICK:-}" ]; then
  # Presses a button at each "x,y" (the left one) or "x,y,b" (button b, 3 the right one) of the
  # screen in turn: a cell to activate, a context menu, an item.
  # "k:<key>" among them presses a key there (xdotool key names), "w:<seconds>" waits.
  for point in $ZUVO_SCREENSHOT_CLICK; do
    case $point in
      k:*) xdotool key --clearmodifiers "${point#k:}"; sleep 0.3; continue ;;
      w:*) sleep "${point#w:}"; continue ;;
    esac
    IFS=, read -r x y button <<<"$point"
    xdotool mousemove --sync "$x" "$y" click "${button:-1}"
    sleep 0.5
  done
fi
if [ -n "${ZUVO_SCREENSHOT_KEYS_AFTER:-}" ]; then
  # Keys after the presses go to whatever has the focus then (the cell pressed, a menu).
  for key in $ZUVO_SCREENSHOT_KEYS_AFTER; do
    xdotool key --clearmodifiers "$key"
    sleep 0.3
  done
fi

# Photographs the screen into $1 once two pictures a second apart are alike (the page has
# painted), or after ten tries.
photograph() {
  local target=$1 previous= current
  mkdir -p "$(dirname "$target")"
  for _ in $(seq 10); do
    sleep 1
    import -window root "$scratch/shot.png"
    current=$(convert "$scratch/shot.png" -depth 8 rgb:- | md5sum)
    cp "$scratch/shot.png" "$target"
    [ "$current" = "$previous" ] && break
    previous=$current
  done
  echo "Screenshot written: $target"
}

# The server's answer to `status`, from its log, appended to the status log under a heading.
server_status() {
  [ "$server_started" -eq 1 ] || return 0
  local lines_before
  lines_before=$(wc -l <"$server_log")
  echo status >&5
  sleep 1
  { echo "== $1, $(date -u '+%H:%M:%S') UTC on the wall clock"; tail -n "+$((lines_before + 1))" "$server_log"; } \
    >>"$status_log"
}

if [ -z "$series" ]; then
  photograph "$output"
else
  count=${series%%:*}
  every=${series#*:}
  for shot in $(seq "$count"); do
    [ "$shot" -eq 1 ] || sleep "$every"
    terminal_running || exit 1
    photograph "${output%.png}-$shot.png"
    server_status "shot $shot"
    # A console command for the server after the first picture (e.g. "down 20").
    if [ "$shot" -eq 1 ] && [ -n "${ZUVO_SCREENSHOT_SERVER_COMMAND:-}" ] && [ "$server_started" -eq 1 ]; then
      echo "$ZUVO_SCREENSHOT_SERVER_COMMAND" >&5
    fi
  done
  echo "The server's status after each: $status_log"
fi
