#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR for SECONDS each, seeded from fuzz/corpus/NAME.
set -euo pipefail
build="$1"
seconds="${2:-20}"
cd "$(dirname "$0")/.."
status=0
passed=0
failed=0
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target" _fuzz)
  seeds="fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds="fuzz/corpus/${name%%_*}"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$work" \
      >"$work.log" 2>&1; then
    tail -40 "$work.log"
    status=1
    failed=$((failed + 1))
    echo "fuzz $name: FAILED"
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work.log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work.log")
    passed=$((passed + 1))
    echo "fuzz $name: passed, ${runs:-0} inputs, ${rate:-0} execs/s"
  fi
  rm -rf "$work" "$work.log"
done
echo "fuzz targets: $passed passed, $failed failed"
exit $status
