#!/usr/bin/env bash
# ./run.sh and scripts/screenshot.sh refuse a setting of the local quote server that start-quote-server.sh
# would refuse (a port that is not a port, a port given twice, a wait that is not one or that the
# terminal cannot keep) with that script's own words, before they install or build anything;
# valid settings and the defaults go on to the install step. Every run is in a scratch copy of the
# scripts whose install, build and assembly steps, like the programs they start (cmake, apt-get,
# Xvfb), only note that they were started and fail, so that nothing is installed or built even
# where a script goes on.
#
#   server-settings-test.sh <source top>
set -uo pipefail
top=${1:?usage: $0 <source top>}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zuvo-server-settings-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/copy
started=$scratch/started
mkdir -p "$copy" "$scratch/path"
cp "$top/run.sh" "$copy/"
cp -r "$top/scripts" "$copy/"

stand_in() {
  local file=$1 name=$2
  printf '#!/bin/sh\necho %s >>"%s"\nexit 1\n' "$name" "$started" >"$file"
  chmod +x "$file"
}
for step in install-deps build-release assemble-install; do stand_in "$copy/scripts/$step.sh" "$step"; done
for program in cmake ninja apt-get dpkg-query sudo Xvfb; do stand_in "$scratch/path/$program" "$program"; done

# Each case: the settings (shell assignments) and what the refusal says, empty where the settings
# are accepted.
cases=(
  "ZUVO_MAIN_PORT=abc"
  "start-quote-server: ZUVO_MAIN_PORT is 'abc', which is not a port: give a number from 1 to 65535"
  "ZUVO_REQUEST_PORT=\$'13152\\nPort=1'"
  "start-quote-server: ZUVO_REQUEST_PORT is \$'13152\\nPort=1', which is not a port: give a number from 1 to 65535"
  "ZUVO_PUSH_PORT=65536"
  "start-quote-server: ZUVO_PUSH_PORT is '65536', which is not a port: give a number from 1 to 65535"
  "ZUVO_MAIN_PORT=0"
  "start-quote-server: ZUVO_MAIN_PORT is '0', which is not a port: give a number from 1 to 65535"
  "ZUVO_PUSH_PORT=013153"
  "start-quote-server: ZUVO_PUSH_PORT is '013153', which is not a port: give a number from 1 to 65535"
  "ZUVO_MAIN_PORT=13152"
  "start-quote-server: the main, request and push ports must differ (they are 13152, 13152 and 13153)"
  "ZUVO_SERVER_START_TENTHS=soon"
  "start-quote-server: ZUVO_SERVER_START_TENTHS is 'soon', which is not a number of tenths of a second"
  "ZUVO_SERVER_START_TENTHS=0"
  "start-quote-server: ZUVO_SERVER_START_TENTHS is '0', which is no wait the terminal can keep: give a number of tenths of a second from 1 to 36000"
  "ZUVO_SERVER_START_TENTHS=000"
  "start-quote-server: ZUVO_SERVER_START_TENTHS is '000', which is no wait the terminal can keep: give a number of tenths of a second from 1 to 36000"
  "ZUVO_SERVER_START_TENTHS=36001"
  "start-quote-server: ZUVO_SERVER_START_TENTHS is '36001', which is no wait the terminal can keep: give a number of tenths of a second from 1 to 36000"
  ""
  ""
  "ZUVO_MAIN_PORT= ZUVO_REQUEST_PORT= ZUVO_PUSH_PORT="
  ""
  "ZUVO_MAIN_PORT=1 ZUVO_REQUEST_PORT=65535 ZUVO_PUSH_PORT=13130 ZUVO_SERVER_START_TENTHS=5"
  ""
  "ZUVO_SERVER_START_TENTHS=36000"
  ""
)

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

for script in run.sh scripts/screenshot.sh; do
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    settings=${cases[i]}
    said=${cases[i + 1]}
    what="$script with settings [$settings]"
    rm -rf "$started" "$copy/build"
    # Only the case's settings: none of the caller's reach the script.
    eval "env -u ZUVO_MAIN_PORT -u ZUVO_REQUEST_PORT -u ZUVO_PUSH_PORT -u ZUVO_SERVER_START_TENTHS \
          -u ZUVO_BUILD PATH=\"\$scratch/path:\$PATH\" $settings \"\$copy/$script\"" \
      >"$scratch/out" 2>"$scratch/err" </dev/null
    status=$?
    steps=$(cat "$started" 2>/dev/null)
    if [ -n "$said" ]; then
      [ "$status" -ne 0 ] || fail "$what: exit status 0"
      grep -qxF -- "$said" "$scratch/err" || fail "$what: the refusal is missing; errors: $(cat "$scratch/err")"
      [ -z "$steps" ] || fail "$what: started before the refusal: $steps"
      [ ! -e "$copy/build" ] || fail "$what: made a build folder"
    else
      ! grep -q 'start-quote-server' "$scratch/err" || fail "$what: refused: $(cat "$scratch/err")"
      [ "${steps%%$'\n'*}" = install-deps ] || fail "$what: did not go on to the install step (started: $steps)"
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "All settings refused or accepted before the install step."
