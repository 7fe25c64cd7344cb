#!/usr/bin/env bash
# pelmora-replay's memory on an input that never ends: /dev/zero as the capture, random
# bytes through a pipe (escape sequences and graphics commands among them), and requests that
# a connected terminal answers (ENQ), ten seconds each.
# Prints the peak resident size of each and fails when one passes 100 MB.
# Usage: bench/replay_memory.sh build/pelmora-replay [SECONDS]
set -euo pipefail
replay="$1"
seconds="${2:-10}"
limit_kb=$((100 * 1024))
export QT_QPA_PLATFORM=offscreen
status=0

peak() {  # pid -> the peak resident size in kB so far
  awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"
}
measure() {  # name, then the replay's input: a file, - for random bytes or enq for ENQs
  local name="$1" input="$2" pid kb
  if [ "$input" = - ]; then
    "$replay" - < <(cat /dev/urandom) >/dev/null 2>&1 &
  elif [ "$input" = enq ]; then
    "$replay" --connected - < <(tr '\0' '\005' < /dev/zero) >/dev/null 2>&1 &
  else
    "$replay" "$input" >/dev/null 2>&1 &
  fi
  pid=$!
  sleep "$seconds"
  kill -0 "$pid" 2>/dev/null || { echo "$name: the tool ended early"; status=1; return; }
  kb=$(peak "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$name: peak_rss_kb=$kb limit_kb=$limit_kb"
  [ "$kb" -le "$limit_kb" ] || { echo "$name: over the limit"; status=1; }
}

measure "/dev/zero as the capture" /dev/zero
measure "random bytes through a pipe" -
measure "ENQ answered, through a pipe" enq
exit $status
