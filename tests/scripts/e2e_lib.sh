# What every end-to-end script under Xvfb needs, sourced after it has set `work`-free globals:
# the skip when Xvfb is missing, a scratch folder with its processes cleaned up, a display, the
# socat cable and the waits for what can be seen. The waits have generous bounds: a loaded
# machine may take seconds for what an idle one does at once.
#   e2e_require TOOL...        skip (77) without Xvfb, fail without a TOOL
#   e2e_start_xvfb WxHxD [ARG...]
#   e2e_start_cable            $work/link for Pelmora, $work/board for the test
#   e2e_start_window           $pelmora on a HOME of its own in $work: $app, and $win once shown
#   e2e_exit_from_menu         "exit" from the bottom of the popup menu: closed, status 0
#   menu X Y KEY...            keys in the popup menu opened at (X, Y) of $win (of process $app)
#   e2e_connect                CONNECT from the menu, $work/link typed into the dialog, OK
# Scripts may define e2e_cleanup_extra and e2e_fail_extra before sourcing.

e2e_require() {
  # 77 tells ctest the test was skipped, not passed (tools/setup.sh installs Xvfb).
  if ! command -v Xvfb >/dev/null; then
    echo "skipped: Xvfb is not installed"
    exit 77
  fi
  local tool
  for tool in xdotool import convert "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
  done
}

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if declare -F e2e_cleanup_extra >/dev/null; then e2e_cleanup_extra; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log"
  if declare -F e2e_fail_extra >/dev/null; then e2e_fail_extra; fi
  exit 1
}

until_true() {  # command... -> whether it came true within 30 s
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  return 1
}

wait_window() {  # name pattern -> window id
  for _ in $(seq 300); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

e2e_start_xvfb() {  # screen geometry, then any further Xvfb arguments
  local geometry="$1"
  shift
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp "$@" 3>"$work/display" \
    2>"$work/xvfb.log" &
  pids+=($!)
  until_true test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")"
  mkdir -p "$work/home/.config" "$work/runtime"
  chmod 700 "$work/runtime"
}

e2e_start_cable() {  # Pelmora opens one end, the test plays the board on the other
  socat pty,raw,echo=0,link="$work/board" pty,raw,echo=0,link="$work/link" \
    2>"$work/socat.log" &
  pids+=($!)
  e2e_pair() { [ -e "$work/link" ] && [ -e "$work/board" ]; }
  until_true e2e_pair || fail "socat made no pty pair"
}

app_windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
menu() {  # x y keys...: the popup menu, which shows as one more window of the app
  local before x=$1 y=$2
  shift 2
  before=$(app_windows)
  xdotool mousemove --window "$win" "$x" "$y" click 3
  until_true test "$(app_windows)" -gt "$before" || fail "the popup menu did not open"
  sleep 0.2
  xdotool key "$@"
}

e2e_start_window() {
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=xcb "$pelmora" >>"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
  win=$(wait_window "^Graphical VT Terminal") || fail "the main window never showed its caption"
}
e2e_exit_from_menu() {
  xdotool mousemove --window "$win" 300 300 click 3
  sleep 0.4
  xdotool key Up Up Return
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the window did not close"
  wait "$app" || fail "pelmora64 exited with status $?"
}
e2e_connect() {  # CONNECT from the popup menu, the pty's path typed into the dialog, then OK
  local dlg port_box
  menu 300 200 Down Return
  dlg=$(wait_window "^Connect \. \. \.$") || fail "the connect dialog did not open"
  until_true focused "$dlg" || fail "the connect dialog did not take the keyboard"
  sleep 0.3
  eval "$(xdotool getwindowgeometry --shell "$dlg" | sed 's/^/DLG_/')"
  port_box="200x20+$((DLG_X + 90))+$((DLG_Y + 11))"
  import -window root -crop "$port_box" "$work/port_before.png"
  # Tick "edit", type the pty's path over the listed port, and make sure it took: the list
  # holds the machine's own ports, which a test must never open.
  xdotool mousemove --window "$dlg" $((DLG_WIDTH - 84)) 21 click 1
  sleep 0.2
  xdotool mousemove --window "$dlg" 150 21 click 1
  xdotool key ctrl+a
  xdotool type --delay 10 "$work/link"
  typed_port() {
    import -window root -crop "$port_box" "$work/port_after.png"
    local changed
    changed=$(compare -metric AE "$work/port_before.png" "$work/port_after.png" null: 2>&1 || true)
    [ "${changed%% *}" != "0" ]
  }
  if ! until_true typed_port; then
    kill "$app"
    fail "the port name could not be typed into the dialog; not pressing OK"
  fi
  xdotool mousemove --window "$dlg" $((DLG_WIDTH - 52)) $((DLG_HEIGHT - 23)) click 1
  wait_window "^$work/link:38400   Graphical VT Terminal" >/dev/null ||
    fail "not connected to $work/link"
}
