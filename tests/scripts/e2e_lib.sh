# What every end-to-end script under Xvfb needs, sourced after it has set `work`-free globals:
# the skip when Xvfb is missing, a scratch folder with its processes cleaned up, a display, the
# socat cable and the waits for what can be seen. The waits have generous bounds: a loaded
# machine may take seconds for what an idle one does at once.
#   e2e_require TOOL...        skip (77) without Xvfb, fail without a TOOL
#   e2e_start_xvfb WxHxD [ARG...]
#   e2e_start_cable            $work/link for Pelmora, $work/board for the test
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
