#!/usr/bin/env bash
# The program's start-up and restart: the log file in the temporary folder
# begins with the three start-up lines; a first start opens nothing; the
# workspace chosen with File, Open is reopened by the next start, whose log
# replaces the first one's (rotated away); and a log name planted as a link
# is never written through, the program running without a log instead.
source "$(dirname "$0")/lib.sh"

e2e_setup
log=$TMPDIR/kestrane_rCURRENT.log
store=$(e2e_store_file Kestrane)
workspace=$E2E_DIR/workspace
mkdir -p "$workspace"
convert -size 120x80 xc:white -fill black -draw "rectangle 20,30 40,40" "$workspace/gel1.png"

expected_start="INFO [app] Starting Kestrane
INFO [app] Version: 0.5.0
INFO [app] Logging to file: Some(LogFileInfo { dir: \"$TMPDIR\", name: \"kestrane\" })"

# The explorer panel covers the left edge only while an experiment is open.
explorer_shown() {
    [ "$(e2e_pixel "$1" 40 38)" != "$(e2e_pixel "$1" 700 500)" ]
}
# The log file begins with the start-up lines.
log_begins() {
    [ -f "$log" ] || { echo "no log file at $log"; return 1; }
    [ "$(head -n 3 "$log")" = "$expected_start" ] || { echo "the log begins with: $(head -n 3 "$log")"; return 1; }
}
experiment_file_written() { ls "$workspace"/*.kst >/dev/null 2>&1 || { echo "no experiment file in $workspace"; return 1; }; }

# First start: nothing to reopen.
e2e_start_app
window=$(e2e_wait_window Kestrane)
e2e_wait_for "$E2E_LIMIT" log_begins
[ "$(stat -c %a "$log")" = 600 ] || e2e_fail "the log file's mode is $(stat -c %a "$log")"
shot=$(e2e_screenshot "$window" startup_first)
explorer_shown "$shot" && e2e_fail "an experiment is open at the first start"

e2e_open_workspace "$window" "$workspace"
e2e_wait_for "$E2E_LIMIT" experiment_file_written
e2e_close "$window"
e2e_wait_exit
grep -qF "{app:\"(current_experiment_metadata:Some((uuid:" "$store" ||
    e2e_fail "the store does not remember the workspace: $(cat "$store")"
grep -qF "workspace:Some(\\\"$workspace\\\")" "$store" ||
    e2e_fail "the store does not remember the workspace: $(cat "$store")"
first_run=$(cat "$log")

# Second start: the workspace of the first is open before the first frame.
e2e_start_app
window=$(e2e_wait_window Kestrane)
shot=$(e2e_screenshot "$window" startup_reopened)
explorer_shown "$shot" || e2e_fail "the workspace of the first start was not reopened"
grep -qxF "INFO [kst_common::models::app] Experiment loaded successfully" "$log" ||
    e2e_fail "the second start did not reopen the workspace: $(cat "$log")"
[ "$(head -n 3 "$log")" = "$expected_start" ] || e2e_fail "the second log begins with: $(head -n 3 "$log")"
e2e_close "$window"
e2e_wait_exit
[ "$(cat "$TMPDIR/kestrane_r00000.log")" = "$first_run" ] || e2e_fail "the first run's log was not rotated away"

# A planted link in place of the log file: the program runs without a log.
rm "$log"
echo "precious" >"$E2E_DIR/victim"
ln -s "$E2E_DIR/victim" "$log"
e2e_start_app
window=$(e2e_wait_window Kestrane)
e2e_close "$window"
e2e_wait_exit
[ "$(cat "$E2E_DIR/victim")" = precious ] || e2e_fail "the log was written through a planted link"
[ -L "$log" ] || e2e_fail "the planted link was replaced"
echo "start-up test passed"
