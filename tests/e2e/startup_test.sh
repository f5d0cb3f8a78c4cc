#!/usr/bin/env bash
# The program's start-up: the log file in the temporary folder begins with
# the three start-up lines, a first start opens nothing and closing the
# window stores the state; the next start rotates the earlier log away; and a
# log name planted as a link is never written through, the program running
# without a log instead.
source "$(dirname "$0")/lib.sh"

e2e_setup
log=$TMPDIR/kestrane_rCURRENT.log
store=$(e2e_store_file Kestrane)

# Runs the program until its window is up, checks the start of its log, and
# closes it.
run_once() {
    e2e_start_app
    local window
    window=$(e2e_wait_window Kestrane)
    e2e_close "$window"
    e2e_wait_exit
}

expected_start="INFO [app] Starting Kestrane
INFO [app] Version: 0.5.0
INFO [app] Logging to file: Some(LogFileInfo { dir: \"$TMPDIR\", name: \"kestrane\" })"

run_once
[ -f "$log" ] || e2e_fail "no log file at $log"
[ "$(head -n 3 "$log")" = "$expected_start" ] || e2e_fail "the log begins with: $(head -n 3 "$log")"
[ "$(stat -c %a "$log")" = 600 ] || e2e_fail "the log file's mode is $(stat -c %a "$log")"
grep -q '^{app:"(current_experiment_metadata:None,stats:(last_start_year:[0-9]*,' "$store" ||
    e2e_fail "the store holds no state without an experiment: $(cat "$store")"

first_run=$(cat "$log")
run_once
[ "$(cat "$TMPDIR/kestrane_r00000.log")" = "$first_run" ] || e2e_fail "the first run's log was not rotated away"
[ "$(head -n 3 "$log")" = "$expected_start" ] || e2e_fail "the second log begins with: $(head -n 3 "$log")"

rm "$log"
echo "precious" >"$E2E_DIR/victim"
ln -s "$E2E_DIR/victim" "$log"
run_once
[ "$(cat "$E2E_DIR/victim")" = precious ] || e2e_fail "the log was written through a planted link"
[ -L "$log" ] || e2e_fail "the planted link was replaced"
echo "start-up test passed"
