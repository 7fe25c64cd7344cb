#!/usr/bin/env bash
# What an idle window costs, beside CuteCom in the same run: processor time from
# /proc/PID/stat and the X requests each program sends, counted by xtrace (each program talks
# to the X server through an xtrace proxy of its own). Spells of IDLE_SECONDS each:
# offline; connected to a socat pty with a quiet line; connected with the cursor switched off
# by the board, so that only the status bar's time labels change. Before connecting, a spell
# offline with the cursor switched off (Alt+U), where nothing on the screen changes at all;
# after them, one more spell once the line has been quiet for over a minute, when the time
# labels have gone from tenths to whole seconds.
# First, what a thread that only wakes costs on this machine. Then for each spell and program:
# the share of a core, the requests per second and how many seconds had no request at all;
# for Pelmora also each thread's share (from the scheduler's nanosecond counts), which tells
# the window's ticks from the serial thread's 20 ms cycle. Pelmora fails the run above 0.5 %
# of a core in any spell, when any request it sends is not drawing (a question to the server,
# as a per-tick poll would be), or when it sends any request in the spell where nothing
# changes.
# Usage: idle_cost.sh PELMORA64 [SECONDS]
set -euo pipefail
pelmora="$1"
seconds="${2:-${IDLE_SECONDS:-60}}"

. "$(dirname "$0")/../tests/scripts/e2e_lib.sh"
e2e_require socat xtrace
e2e_start_xvfb 1920x1080x24
e2e_start_cable
real_display="$DISPLAY"
hz=$(getconf CLK_TCK)

proxy() {  # fake display number, log file: an xtrace between a client and the real server
  xtrace -d "$real_display" -D ":$1" -n -k --monotonic-timestamps -o "$2" >/dev/null 2>&1 &
  pids+=($!)
  until_true test -S "/tmp/.X11-unix/X$1" || fail "xtrace did not listen on :$1"
}
base=${real_display#:}
ours_display=$((base + 400))
theirs_display=$((base + 401))
proxy "$ours_display" "$work/ours.xt"
proxy "$theirs_display" "$work/theirs.xt"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb DISPLAY=":$ours_display" "$pelmora" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
win=$(wait_window "^Graphical VT Terminal") || fail "the main window never showed its caption"

theirs=""
if command -v cutecom >/dev/null; then
  mkdir -p "$work/home2/.config"
  HOME="$work/home2" XDG_CONFIG_HOME="$work/home2/.config" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=xcb DISPLAY=":$theirs_display" cutecom >"$work/cutecom.log" 2>&1 &
  theirs=$!
  pids+=($theirs)
  theirs_win=$(wait_window "CuteCom") || fail "CuteCom never showed its window"
  xdotool windowmove "$theirs_win" 1300 0  # clear of the terminal, which the test clicks
else
  echo "CuteCom is not installed (apt-get install cutecom): measured alone"
fi
sleep 3  # the fade-in and the first paints

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# "tid comm nanoseconds" of each thread of process $1.
thread_times() {
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" "$(awk '{ print $1 }' "$t/schedstat")"
  done 2>/dev/null
}
# Each thread's share of a core between two thread_times lists, the busiest named threads
# first, the rest summed.
thread_shares() {
  awk -v s="$seconds" -v main="$app" '
    NR == FNR { was[$1] = $3; next }
    { d = $3 - was[$1]; name = ($1 == main) ? "main" : $2
      if (name == "main" || name ~ /^pelmora-/ || name == "QXcbEventQueue") share[name] += d
      else share["other"] += d }
    END { for (n in share) printf "%s %.2f %%  ", n, 100 * share[n] / 1e9 / s; print "" }' "$1" "$2"
}
now() { python3 -c 'import time; print(f"{time.monotonic():.3f}")'; }  # xtrace's clock
# Requests in log $1 sent from monotonic time $2 for $seconds seconds:
# "count per_second quiet_seconds kinds".
requests() {
  awk -v t0="$2" -v span="$seconds" '
    ($1 >= t0 && $1 < t0 + span) && / Request\(|-Request\(/ {
      n++; per[int($1 - t0)]++
      k = $0; sub(/^.*Request\([0-9,]*\): /, "", k); sub(/ .*/, "", k); kind[k]++
    }
    END {
      busy = 0; for (s in per) busy++
      kinds = ""; for (k in kind) kinds = kinds k "=" kind[k] " "
      printf "%d %.1f %d %s\n", n, n / span, span - busy, kinds
    }' "$1"
}
others() {  # requests of log $1 in the spell from $2 that are not drawing
  awk -v t0="$2" -v span="$seconds" '($1 >= t0 && $1 < t0 + span) && / Request\(|-Request\(/' "$1" |
    grep -vE 'PutImage|SetClipRectangles|ChangeGC|GetInputFocus|CopyArea|PolyFillRectangle|ChangeWindowAttributes|ConfigureWindow|MapWindow|UnmapWindow|ClearArea|FreePixmap|CreatePixmap|CreateGC|FreeGC|Render' || true
}

# What waking alone costs on this machine: a thread that does nothing but sleep 20 ms, as the
# serial thread's cycle does, and 15 ms, as Timer1's tick did. Virtual machines charge a lot
# more for a wake-up than bare hardware, and every figure below includes that charge.
wake_cost() {  # period in ms -> share of a core, in per cent
  [ -x "$work/wake" ] || cc -O2 -x c -o "$work/wake" - <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
static long long ran(void) {
    long long ns = 0;
    FILE* f = fopen("/proc/thread-self/schedstat", "r");
    if (!f || fscanf(f, "%lld", &ns) != 1) exit(1);
    fclose(f);
    return ns;
}
int main(int argc, char** argv) {
    const long ms = atol(argv[1]);
    const struct timespec period = {0, ms * 1000000L};
    const int n = (int)(3000 / ms);
    const long long c0 = ran();
    for (int i = 0; i < n; ++i) nanosleep(&period, NULL);
    printf("%.2f\n", 100.0 * (double)(ran() - c0) / 1e9 / (n * ms / 1000.0));
    return 0;
}
C
  "$work/wake" "$1"
}
echo "this machine: a thread waking every 20 ms costs $(wake_cost 20) % of a core, every 15 ms $(wake_cost 15) %"

failed=0
spell() {  # name: both programs measured over the same seconds
  local name="$1" quiet_wanted="${2:-}" a0 a1 t0 t1 m0 share
  m0=$(now)
  a0=$(ticks "$app")
  thread_times "$app" >"$work/threads0"

  [ -n "$theirs" ] && t0=$(ticks "$theirs")
  sleep "$seconds"
  a1=$(ticks "$app")
  thread_times "$app" >"$work/threads1"
  [ -n "$theirs" ] && t1=$(ticks "$theirs")
  sleep 1  # xtrace has written the spell's last lines
  share=$(awk -v d=$((a1 - a0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
  read -r n per quiet kinds < <(requests "$work/ours.xt" "$m0")
  printf '%-26s pelmora64  %5s %% of a core  %5s requests/s  %3d of %d s without one  %s\n' \
    "$name" "$share" "$per" "$quiet" "$seconds" "$kinds"
  echo "  threads: $(thread_shares "$work/threads0" "$work/threads1")"
  awk -v s="$share" 'BEGIN { exit !(s > 0.5) }' && { echo "  over 0.5 % of a core"; failed=1; }
  if [ -n "$quiet_wanted" ] && [ "$n" -ne 0 ]; then
    echo "  $n requests while nothing on the screen changed"
    failed=1
  fi
  # Drawing and the round trip Qt makes after putting an image; anything else is a question.
  others "$work/ours.xt" "$m0" >"$work/other.txt"
  if [ -s "$work/other.txt" ]; then
    echo "  requests other than drawing: $(wc -l <"$work/other.txt")"
    cut -c1-120 "$work/other.txt" | sort -k5 | uniq -f4 -c | head -5 | sed 's/^/    /'
    failed=1
  fi
  if [ -n "$theirs" ]; then
    share=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
    read -r n per quiet kinds < <(requests "$work/theirs.xt" "$m0")
    printf '%-26s cutecom    %5s %% of a core  %5s requests/s  %3d of %d s without one  %s\n' \
      "$name" "$share" "$per" "$quiet" "$seconds" "$kinds"
  fi
}

spell "offline"
export DISPLAY="$real_display"
until_true focused "$win" || fail "the window never took the keyboard"
xdotool key alt+u  # the cursor off: nothing left to change
sleep 2
spell "offline, cursor off" quiet
xdotool key alt+u
sleep 1
e2e_connect
sleep 2
spell "connected, quiet line"
printf '\033[?25l' >"$work/board"
board_quiet_since=$SECONDS
sleep 2
spell "connected, cursor off"
sleep $((board_quiet_since + 61 - SECONDS > 0 ? board_quiet_since + 61 - SECONDS : 0))
spell "connected, quiet over 1 min"
exit "$failed"
