# The end-to-end harness: a private virtual X server, home and data folders,
# a program started in them, input sent with xdotool (also into GTK file
# dialogs), screenshots taken with ImageMagick, and what the program wrote.
# Sourced by the *_test.sh scripts, which ctest starts with the program, the
# window-close helper and the GUI probe as arguments:
#   KST_BIN=$1 X11_CLOSE=$2 PROBE_BIN=$3
# Screenshots are copied to $KST_E2E_SHOTS when it names a folder.

set -euo pipefail

KST_BIN=${1:?program}
X11_CLOSE=${2:?window-close helper}
PROBE_BIN=${3:-}

e2e_setup() {
    E2E_DIR=$(mktemp -d)
    trap e2e_teardown EXIT
    export HOME=$E2E_DIR/home XDG_DATA_HOME=$E2E_DIR/data TMPDIR=$E2E_DIR/tmp
    # GTK keeps its settings in memory and looks for no accessibility bus.
    export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
    mkdir -p "$HOME" "$XDG_DATA_HOME" "$TMPDIR"
    # Xvfb picks a free display number itself and writes it into the file
    # once it is ready, so that tests running side by side never share one.
    # -noreset: by default the server resets whenever its last client
    # leaves, and a client connecting during the reset is refused (the
    # program, started right after the readiness check below or after
    # another program ended). e2e_pointer_home stands in for the one thing
    # the tests saw of a reset.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$E2E_DIR/display" >"$E2E_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    # A loaded machine (CI runs the end-to-end tests side by side) can take
    # many seconds to start a server, so wait up to 30 s, and then until a
    # client can connect: a program started earlier fails to open its window.
    for _ in $(seq 1 300); do
        grep -q '^[0-9][0-9]*$' "$E2E_DIR/display" && break
        sleep 0.1
    done
    grep -q '^[0-9][0-9]*$' "$E2E_DIR/display" || { cat "$E2E_DIR/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n 1 "$E2E_DIR/display")"
    for _ in $(seq 1 300); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    cat "$E2E_DIR/xvfb.log" >&2
    echo "Xvfb on $DISPLAY accepts no client" >&2
    exit 1
}

e2e_teardown() {
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$E2E_DIR"
}

# Prints the program's output so far and ends the test.
e2e_fail() {
    echo "FAILED: $*" >&2
    echo "--- program output:" >&2
    cat "$E2E_DIR/app.log" >&2 || true
    exit 1
}

# e2e_start_app [PROGRAM [NAME=VALUE...]]: starts the program (the real one
# by default) in the background with extra environment; its output goes to
# $E2E_DIR/app.log.
e2e_start_app() {
    local program=${1:-$KST_BIN}
    [ $# -gt 0 ] && shift
    env "$@" "$program" >"$E2E_DIR/app.log" 2>&1 &
    APP_PID=$!
}

# Prints the id of the visible window with exactly this title, waiting up to 30 s.
e2e_wait_window() {
    local title=$1 id=""
    for _ in $(seq 1 300); do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && break
        kill -0 "$APP_PID" 2>/dev/null || e2e_fail "program ended before the window \"$title\" appeared"
        sleep 0.1
    done
    [ -n "$id" ] || e2e_fail "no window titled \"$title\""
    echo "$id"
}

# Prints the first line of the program's output matching the regular
# expression, waiting up to 30 s.
e2e_wait_output() {
    local pattern=$1 line=""
    for _ in $(seq 1 300); do
        line=$(grep -E -m 1 "$pattern" "$E2E_DIR/app.log" 2>/dev/null || true)
        [ -n "$line" ] && break
        sleep 0.1
    done
    [ -n "$line" ] || e2e_fail "no output matching \"$pattern\""
    echo "$line"
}

# e2e_click WINDOW X Y [BUTTON]: a click at a point of the window.
e2e_click() {
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
}

# e2e_wait_experiment_file FOLDER TEXT: prints the path of the experiment
# file in the workspace FOLDER once it holds TEXT, waiting up to 30 s.
e2e_wait_experiment_file() {
    local folder=$1 text=$2 file=""
    for _ in $(seq 1 300); do
        file=$(ls "$folder"/*.kst 2>/dev/null | head -n 1 || true)
        [ -n "$file" ] && grep -qF "$text" "$file" && echo "$file" && return 0
        sleep 0.1
    done
    e2e_fail "no experiment file holding \"$text\": $(cat "$folder"/*.kst 2>/dev/null)"
}

# e2e_keys WINDOW KEY...: gives the window the keyboard and presses the keys
# (xdotool names, such as ctrl+z or Return).
e2e_keys() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window"
    xdotool key --delay 50 "$@"
}

# e2e_type WINDOW TEXT: types the text into the window.
e2e_type() {
    xdotool windowfocus --sync "$1"
    xdotool type --delay 20 "$2"
}

# e2e_answer_folder_dialog TITLE PATH: waits for the GTK folder dialog with
# this title and chooses PATH by typing it into its location field. The
# dialog first goes to the home folder (Alt+Home): in its "Recent" view a
# typed folder cannot be chosen.
e2e_answer_folder_dialog() {
    local dialog
    dialog=$(e2e_wait_window "$1")
    sleep 0.5
    e2e_keys "$dialog" alt+Home
    sleep 0.3
    e2e_keys "$dialog" ctrl+l
    e2e_type "$dialog" "$2"
    sleep 0.3
    e2e_keys "$dialog" Return
}

# e2e_answer_save_dialog TITLE PATH: waits for the GTK save dialog with this
# title and saves under PATH, typed over the proposed file name (a full path
# typed there is taken as it stands).
e2e_answer_save_dialog() {
    local dialog
    dialog=$(e2e_wait_window "$1")
    sleep 0.5
    e2e_keys "$dialog" ctrl+a
    e2e_type "$dialog" "$2"
    sleep 0.3
    e2e_keys "$dialog" Return
}

# e2e_drag WINDOW X0 Y0 X1 Y1 [STEPS]: presses the primary button at the
# first point, moves to the second in STEPS even steps (8 by default), one
# frame's worth of time apart, and releases it there.
e2e_drag() {
    local window=$1 x0=$2 y0=$3 x1=$4 y1=$5 steps=${6:-8} i
    xdotool mousemove --window "$window" "$x0" "$y0"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    for i in $(seq 1 "$steps"); do
        xdotool mousemove --window "$window" $((x0 + (x1 - x0) * i / steps)) $((y0 + (y1 - y0) * i / steps))
        sleep 0.05
    done
    sleep 0.1
    xdotool mouseup 1
}

# e2e_wait_for SECONDS COMMAND...: runs the command every 0.2 s until it
# succeeds; fails the test with the command's last output after SECONDS.
e2e_wait_for() {
    local seconds=$1 output
    shift
    for _ in $(seq 1 $((seconds * 5))); do
        output=$("$@" 2>&1) && return 0
        sleep 0.2
    done
    e2e_fail "after ${seconds} s: $* says: $output"
}

# e2e_open_workspace WINDOW PATH: File, Open in the program's default
# 1280 x 800 window, and PATH chosen in the folder dialog.
e2e_open_workspace() {
    e2e_click "$1" 24 10
    sleep 0.5
    e2e_click "$1" 40 34
    e2e_answer_folder_dialog "Open: Select Experiment Workspace" "$2"
}

# e2e_screenshot WINDOW NAME: saves the window as $E2E_DIR/NAME.png once it
# is drawn (not black) and two shots in a row agree, waiting up to 30 s, and
# prints that path. Shots agree when at most 2000 pixels differ: the status
# bar's frame time changes with every frame, about once a second.
e2e_screenshot() {
    local file=$E2E_DIR/$2.png previous=$E2E_DIR/$2.previous.png
    rm -f "$previous"
    for _ in $(seq 1 60); do
        import -window "$1" "$file" || e2e_fail "no screenshot of window $1"
        if [ -f "$previous" ] && e2e_shots_agree "$previous" "$file" &&
            awk -v b="$(e2e_mean_brightness "$file")" 'BEGIN { exit !(b > 0.01) }'; then
            break
        fi
        cp "$file" "$previous"
        sleep 0.5
    done
    rm -f "$previous"
    if [ -n "${KST_E2E_SHOTS:-}" ]; then
        mkdir -p "$KST_E2E_SHOTS"
        cp "$file" "$KST_E2E_SHOTS/"
    fi
    echo "$file"
}

# e2e_shots_agree A B: true when the two screenshots have the same size and
# differ in at most 2000 pixels.
e2e_shots_agree() {
    awk -v d="$(compare -metric AE "$1" "$2" null: 2>&1)" 'BEGIN { exit !(d ~ /^[0-9.e+]+$/ && d + 0 <= 2000) }'
}

# Prints the number of distinct colours of an image.
e2e_colour_count() {
    identify -format '%k' "$1"
}

# e2e_pixel IMAGE X Y: prints the pixel's colour as R,G,B (0 to 255).
e2e_pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# Prints the mean brightness of an image, from 0 to 1.
e2e_mean_brightness() {
    convert "$1" -colorspace Gray -format '%[fx:mean]' info:
}

# e2e_close WINDOW: asks the window to close as a window manager's close
# button does (Xvfb has no window manager).
e2e_close() {
    "$X11_CLOSE" "$1"
}

# Waits up to 30 s for the program to end and fails unless its status is 0.
# e2e_pointer_home: the pointer back where the server starts it, the
# screen's centre, as when a program has ended and the server was alone.
e2e_pointer_home() { xdotool mousemove 640 512; }

e2e_wait_exit() {
    for _ in $(seq 1 300); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && e2e_fail "program did not end"
    local status=0
    wait "$APP_PID" || status=$?
    APP_PID=""
    [ "$status" -eq 0 ] || e2e_fail "program ended with status $status"
    e2e_pointer_home
}

# e2e_store_file APP_NAME: where the window shell keeps the store of the
# application of that name.
e2e_store_file() {
    local folder
    folder=$(echo "$1" | tr -d ' ' | tr '[:upper:]' '[:lower:]')
    echo "$XDG_DATA_HOME/$folder/$folder-state.txt"
}
