#!/usr/bin/env bash
# Two windows of the program on one workspace. Two starts at once that both
# reopen the last workspace, which has no experiment file yet: one window
# opens it and makes the one experiment file, the other tells the user that
# the workspace is open in another window and opens nothing. File, Open of
# that workspace in the second window is refused as well while the first
# one works in it, and succeeds once the first window is closed, showing
# what the first one saved.
source "$(dirname "$0")/lib.sh"

e2e_setup
workspace=$E2E_DIR/workspace
mkdir -p "$workspace"
convert -size 120x80 xc:white -fill black -draw "rectangle 20,30 40,40" "$workspace/gel1.png"

# Where the default 1280 x 800 window draws what the test clicks.
name_field="600 109"
in_use="This workspace is open in another Kestrane window. Close it there to open it here."

# The explorer panel is shown only while an experiment is open: its edge is
# a line across a strip of the window's middle, below where alerts stack up.
explorer_shown() {
    [ "$(convert "$1" -crop 100x1+100+400 +repage -format '%k' info:)" -gt 1 ]
}

# Each of the two programs logs into a temporary folder of its own.
PIDS=()
two_windows_teardown() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    e2e_teardown
}
trap two_windows_teardown EXIT
log_of() { echo "$E2E_DIR/tmp_$1/kestrane_rCURRENT.log"; }
start_program() {
    mkdir -p "$E2E_DIR/tmp_$1"
    TMPDIR=$E2E_DIR/tmp_$1 "$KST_BIN" >>"$E2E_DIR/app.log" 2>&1 &
    PIDS+=($!)
}
# window_of PID: the id of the program's window, waiting up to E2E_LIMIT.
window_of() {
    local id end=$((SECONDS + E2E_LIMIT))
    while [ "$SECONDS" -lt "$end" ]; do
        for id in $(xdotool search --onlyvisible --name '^Kestrane$' 2>/dev/null || true); do
            [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$1" ] && echo "$id" && return 0
        done
        sleep 0.1
    done
    e2e_fail "no window of program $1 after $E2E_LIMIT s"
}
# front WINDOW: raises the window above the other one, which lies at the
# same place (there is no window manager), before it is shot or clicked,
# and waits until it has drawn itself there: until then the screen keeps
# the other window's pixels.
front() {
    xdotool windowraise "$1"
    e2e_input_done "$1" 700 650
}
# logged PROGRAM TEXT: true when the program's log holds the line.
logged() { grep -qxF "$2" "$(log_of "$1")" 2>/dev/null; }
wait_logged() {
    local end=$((SECONDS + E2E_LIMIT))
    until logged "$1" "$2"; do
        [ "$SECONDS" -lt "$end" ] || e2e_fail "program $1 did not log \"$2\" in $E2E_LIMIT s: $(cat "$(log_of "$1")")"
        sleep 0.1
    done
}
# refusals PROGRAM: how often the program refused the workspace.
refusals() { grep -cxF "$refused" "$(log_of "$1")" || true; }
experiment_files() { ls "$workspace"/*.kst 2>/dev/null | wc -l; }
# explorer_drawn SHOT: explorer_shown, with what was seen.
explorer_drawn() { explorer_shown "$1" || { echo "no explorer panel"; return 1; }; }
# saved_since STAMP: the experiment file was written again (a new file
# moved in place) since `stat` gave STAMP.
stamp() { stat -c '%i %y' "$file"; }
saved_since() { [ "$(stamp)" != "$1" ] || { echo "the experiment file is as it was"; return 1; }; }

# A first start opens the workspace, so that the next starts reopen it; its
# experiment file is removed again: the workspace is new to the next starts.
e2e_start_app
window=$(e2e_wait_window Kestrane)
e2e_open_workspace "$window" "$workspace"
e2e_wait_experiment_file "$workspace" '"name":"New Experiment"' >/dev/null
e2e_close "$window"
e2e_wait_exit
rm "$workspace"/*.kst

# Two starts at once.
start_program a
start_program b
loaded="INFO [kst_common::models::app] Experiment loaded successfully"
refused="ERROR [kst_common::models::alert] $in_use"
end=$((SECONDS + E2E_LIMIT))
while [ "$SECONDS" -lt "$end" ]; do
    if logged a "$loaded" && logged b "$refused"; then holder=a other=b; break; fi
    if logged b "$loaded" && logged a "$refused"; then holder=b other=a; break; fi
    sleep 0.1
done
[ -n "${holder:-}" ] || e2e_fail "not one program opened the workspace and one was refused:
$(cat "$(log_of a)") $(cat "$(log_of b)")"
[ "$holder" = a ] && holder_pid=${PIDS[0]} other_pid=${PIDS[1]} || holder_pid=${PIDS[1]} other_pid=${PIDS[0]}
# The harness's dialog helpers watch the program in APP_PID.
APP_PID=$other_pid
holder_window=$(window_of "$holder_pid")
other_window=$(window_of "$other_pid")
file=$(e2e_wait_experiment_file "$workspace" '"name":"New Experiment"')
front "$holder_window"
shot=$(e2e_screenshot "$holder_window" two_windows_holder)
explorer_shown "$shot" || e2e_fail "the window that holds the workspace shows no experiment"
front "$other_window"
shot=$(e2e_screenshot "$other_window" two_windows_refused)
explorer_shown "$shot" && e2e_fail "the refused window shows an experiment"
# Both have drawn frames since they opened or refused the workspace.
[ "$(experiment_files)" = 1 ] || e2e_fail "two starts made $(experiment_files) experiment files"

# The holder types a name; the other window's File, Open is refused and
# changes nothing.
front "$holder_window"
e2e_click "$holder_window" $name_field
e2e_press "$holder_window" End
e2e_type "$holder_window" " Alpha"
e2e_wait_experiment_file "$workspace" '"name":"New Experiment Alpha"' >/dev/null
front "$other_window"
e2e_open_workspace "$other_window" "$workspace"
refused_twice() { [ "$(refusals "$other")" = 2 ] || { echo "refused $(refusals "$other") times"; return 1; }; }
e2e_wait_for "$E2E_LIMIT" refused_twice
# The window drawn anew after the dialog, which left its pixels behind.
e2e_input_done "$other_window" 700 650
shot=$(e2e_screenshot "$other_window" two_windows_open_refused)
explorer_shown "$shot" && e2e_fail "the refused window shows an experiment after File, Open"
grep -qF '"name":"New Experiment Alpha"' "$file" || e2e_fail "the refused window wrote the experiment file: $(cat "$file")"
[ "$(experiment_files)" = 1 ] || e2e_fail "the refused window made an experiment file"

# Once the holder is closed, the other window opens what it saved.
e2e_close "$holder_window"
end=$((SECONDS + E2E_LIMIT))
while kill -0 "$holder_pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
kill -0 "$holder_pid" 2>/dev/null && e2e_fail "the first window did not close in $E2E_LIMIT s"
before_open=$(stamp)
e2e_open_workspace "$other_window" "$workspace"
wait_logged "$other" "INFO [kst_common::models::app] Experiment opened successfully"
e2e_wait_shot "$other_window" two_windows_reopened explorer_drawn >/dev/null
# The opened experiment is saved once: what it holds is what the first
# window saved.
e2e_wait_for "$E2E_LIMIT" saved_since "$before_open"
grep -qF '"name":"New Experiment Alpha"' "$file" || e2e_fail "the other window did not open the saved experiment"
[ "$(experiment_files)" = 1 ] || e2e_fail "$(experiment_files) experiment files at the end"
e2e_close "$other_window"
e2e_wait_exit
echo "two windows test passed"
