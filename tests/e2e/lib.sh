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

# How long, in seconds, the harness waits for anything the program (or the
# X server, or a dialog) has to do before a check can see it: decoding,
# detection, a save, a window or popup appearing, a frame drawn after
# input. Generous, because the tests also run on machines busy with other
# builds and tests, where a frame can take a second and a start many.
E2E_LIMIT=60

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
    # many seconds to start a server, so wait up to E2E_LIMIT, and then until
    # a client can connect: a program started earlier fails to open its window.
    local end=$((SECONDS + E2E_LIMIT))
    until grep -q '^[0-9][0-9]*$' "$E2E_DIR/display"; do
        [ "$SECONDS" -lt "$end" ] || { cat "$E2E_DIR/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.1
    done
    export DISPLAY=":$(head -n 1 "$E2E_DIR/display")"
    until xdpyinfo >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$end" ] || break
        sleep 0.1
    done
    xdpyinfo >/dev/null 2>&1 && return 0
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

# Prints the id of the visible window with exactly this title, waiting up
# to E2E_LIMIT.
e2e_wait_window() {
    local title=$1 id="" end=$((SECONDS + E2E_LIMIT))
    while :; do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && break
        kill -0 "$APP_PID" 2>/dev/null || e2e_fail "program ended before the window \"$title\" appeared"
        [ "$SECONDS" -lt "$end" ] || e2e_fail "no window titled \"$title\" after $E2E_LIMIT s"
        sleep 0.1
    done
    echo "$id"
}

# e2e_wait_window_gone WINDOW WHAT: waits up to E2E_LIMIT for the window to
# be unmapped or destroyed (a dialog answered, a window closed).
e2e_wait_window_gone() {
    local end=$((SECONDS + E2E_LIMIT))
    while xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; do
        [ "$SECONDS" -lt "$end" ] || e2e_fail "$2 is still open after $E2E_LIMIT s (screenshot: $(e2e_keep_shot "$1" still_open))"
        sleep 0.1
    done
}

# Prints the first line of the program's output matching the regular
# expression, waiting up to E2E_LIMIT.
e2e_wait_output() {
    local pattern=$1 line="" end=$((SECONDS + E2E_LIMIT))
    while :; do
        line=$(grep -E -m 1 "$pattern" "$E2E_DIR/app.log" 2>/dev/null || true)
        [ -n "$line" ] && break
        [ "$SECONDS" -lt "$end" ] || e2e_fail "no output matching \"$pattern\" after $E2E_LIMIT s"
        sleep 0.1
    done
    echo "$line"
}

# e2e_click WINDOW X Y [BUTTON]: a click at a point of the window.
# The program reads where the pointer is when it starts a frame, not where
# it was when the button went down: until the program has drawn the frames
# of the press and of the release, the pointer must stay. A check polled
# for the click's effect keeps it there; e2e_input_done at the same point
# waits for those frames where nothing is to be seen.
e2e_click() {
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
}

# e2e_wait_experiment_file FOLDER TEXT: prints the path of the experiment
# file in the workspace FOLDER once it holds TEXT, waiting up to E2E_LIMIT.
e2e_wait_experiment_file() {
    local folder=$1 text=$2 file="" end=$((SECONDS + E2E_LIMIT))
    while [ "$SECONDS" -lt "$end" ]; do
        file=$(ls "$folder"/*.kst 2>/dev/null | head -n 1 || true)
        [ -n "$file" ] && grep -qF "$text" "$file" && echo "$file" && return 0
        sleep 0.1
    done
    e2e_fail "no experiment file holding \"$text\" after $E2E_LIMIT s: $(cat "$folder"/*.kst 2>/dev/null)"
}

# e2e_keys WINDOW KEY...: gives the window the keyboard and presses the keys
# (xdotool names, such as ctrl+z or Return); for GTK dialogs, which take
# each key press and release in turn. The program takes e2e_press.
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

# e2e_dialog_shows SHOT WHAT: true when the GTK file dialog in the screenshot
# shows WHAT, found by Adwaita's colours at fixed places of the dialog:
#   select  its "Select" button takes a click (dark label at the bottom
#           right): the dialog browses a folder, not its "Recent" view;
#   entry   a text field at its top has the keyboard (blue focus ring): the
#           location field, or the save dialog's name field.
# Prints what it found otherwise.
e2e_dialog_shows() {
    /usr/bin/python3 - "$@" <<'PY'
import sys
import numpy as np
from PIL import Image
shot = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
h, w, _ = shot.shape
what = sys.argv[2]
if what == "select":
    found = int((shot[h - 45:, w - 70:].max(axis=2) < 100).sum())
elif what == "entry":
    top = shot[:45, 160:]
    found = int((top[:, :, 2] - top[:, :, 0] > 80).sum())
else:
    sys.exit(f"unknown dialog state {what}")
if found < 20:
    sys.exit(f"the {w} x {h} dialog does not show its {what} ({found} pixels)")
PY
}

# e2e_dialog_ready DIALOG WHAT: waits until the dialog shows WHAT (see
# e2e_dialog_shows).
e2e_dialog_ready() {
    e2e_poll_shot "$1" dialog e2e_dialog_shows "$2" >/dev/null
}

# e2e_answer_folder_dialog TITLE PATH: waits for the GTK folder dialog with
# this title and chooses PATH by typing it into its location field. The
# dialog first goes to the home folder (Alt+Home): in its "Recent" view a
# typed folder cannot be chosen. Each key waits for what the one before
# did, as the dialog shows it, and the answer for the dialog to close.
e2e_answer_folder_dialog() {
    local dialog
    dialog=$(e2e_wait_window "$1")
    e2e_settled "$dialog" dialog
    e2e_keys "$dialog" alt+Home
    e2e_dialog_ready "$dialog" select
    e2e_keys "$dialog" ctrl+l
    e2e_dialog_ready "$dialog" entry
    e2e_type "$dialog" "$2"
    # The field completes a typed folder's name once it has read the folder
    # above: with "/", selected, and Return would then choose the folder's
    # only subfolder, if it has one. Delete drops a selected completion
    # once the dialog has stopped changing, and does nothing otherwise.
    e2e_settled "$dialog" dialog
    e2e_keys "$dialog" Delete
    e2e_settled "$dialog" dialog
    e2e_keys "$dialog" Return
    e2e_wait_window_gone "$dialog" "the folder dialog \"$1\""
}

# e2e_answer_save_dialog TITLE PATH: waits for the GTK save dialog with this
# title and saves under PATH, typed over the proposed file name (a full path
# typed there is taken as it stands), once the name field has the keyboard;
# waits for the dialog to close.
e2e_answer_save_dialog() {
    local dialog
    dialog=$(e2e_wait_window "$1")
    e2e_dialog_ready "$dialog" entry
    e2e_keys "$dialog" ctrl+a
    e2e_type "$dialog" "$2"
    e2e_settled "$dialog" dialog
    e2e_keys "$dialog" Return
    e2e_wait_window_gone "$dialog" "the save dialog \"$1\""
}

# e2e_drag WINDOW X0 Y0 X1 Y1 [STEPS]: presses the primary button at the
# first point, moves to the second in STEPS even steps (8 by default), one
# frame's worth of time apart, and releases it there. The program reads the
# pointer's place when it starts a frame: the button goes down once it has
# drawn the pointer at the first point (so it waits for input, not in a
# frame, and takes the press there), and comes up once it has drawn it at
# the second. The pauses between are how a hand drags. The release is
# taken where the pointer rests: a caller waits for what the drag did
# before it moves the pointer.
e2e_drag() {
    local window=$1 x0=$2 y0=$3 x1=$4 y1=$5 steps=${6:-8} i
    e2e_input_done "$window" "$x0" "$y0"
    xdotool mousedown 1
    sleep 0.1
    for i in $(seq 1 "$steps"); do
        xdotool mousemove --window "$window" $((x0 + (x1 - x0) * i / steps)) $((y0 + (y1 - y0) * i / steps))
        sleep 0.05
    done
    e2e_input_done "$window" "$x1" "$y1"
    xdotool mouseup 1
}

# e2e_wait_for SECONDS COMMAND...: runs the command every 0.2 s until it
# succeeds; fails the test with the command's last output after SECONDS
# (E2E_LIMIT is the usual choice).
e2e_wait_for() {
    local seconds=$1 output end
    shift
    end=$((SECONDS + seconds))
    while :; do
        output=$("$@" 2>&1) && return 0
        [ "$SECONDS" -lt "$end" ] || break
        sleep 0.2
    done
    e2e_fail "after ${seconds} s: $* says: $output"
}

# e2e_shot WINDOW FILE: one screenshot of the window, as it is now.
e2e_shot() {
    import -window "$1" "$2" || e2e_fail "no screenshot of window $1"
}

# e2e_keep_shot WINDOW NAME: a screenshot of the window as it is now, kept
# as $E2E_DIR/NAME.png (and in $KST_E2E_SHOTS); prints its path.
e2e_keep_shot() {
    local file=$E2E_DIR/$2.png
    import -window "$1" "$file" 2>/dev/null || true
    e2e_keep "$file"
    echo "$file"
}

# e2e_keep FILE: copies a screenshot to $KST_E2E_SHOTS when it names a folder.
e2e_keep() {
    if [ -n "${KST_E2E_SHOTS:-}" ] && [ -f "$1" ]; then
        mkdir -p "$KST_E2E_SHOTS"
        cp "$1" "$KST_E2E_SHOTS/"
    fi
}

# e2e_wait_shot WINDOW NAME CHECK [ARGS...]: takes screenshots of the window
# as $E2E_DIR/NAME.png until `CHECK SHOT ARGS...` succeeds on one, up to
# E2E_LIMIT, and prints its path. A drawn window can still be waiting for
# the program's work (an image being decoded shows an empty view that is as
# settled as a finished one), so the check itself is what is waited for.
# Fails with what the check said about the last screenshot.
e2e_wait_shot() {
    e2e_poll_shot "$@"
    e2e_keep "$E2E_DIR/$2.png"
}

# e2e_poll_shot: e2e_wait_shot for the harness's own waits, whose
# screenshots are not kept.
e2e_poll_shot() {
    local window=$1 file=$E2E_DIR/$2.png check=$3 output end
    shift 3
    end=$((SECONDS + E2E_LIMIT))
    while :; do
        e2e_shot "$window" "$file"
        output=$("$check" "$file" "$@" 2>&1) && break
        [ "$SECONDS" -lt "$end" ] || { e2e_keep "$file"; e2e_fail "after $E2E_LIMIT s, $check on $file says: $output"; }
        sleep 0.2
    done
    echo "$file"
}

# e2e_box_differs A B X0 Y0 X1 Y1 [LEAST]: true when at least LEAST (20 by
# default) pixels of the box (ends excluded) differ by more than a few
# levels between two screenshots, or when the two differ in size; prints
# how many pixels differ otherwise.
e2e_box_differs() {
    /usr/bin/python3 - "$@" <<'PY'
import sys
import numpy as np
from PIL import Image
a, b = (np.asarray(Image.open(p).convert("RGB")).astype(int) for p in sys.argv[1:3])
x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
least = int(sys.argv[7]) if len(sys.argv) > 7 else 20
if a.shape != b.shape:
    sys.exit(0)
differing = int((np.abs(a[y0:y1, x0:x1] - b[y0:y1, x0:x1]).max(axis=2) > 8).sum())
if differing < least:
    sys.exit(f"{differing} pixels of {x0},{y0} to {x1},{y1} differ")
PY
}

# e2e_click_shows WINDOW X Y X0 Y0 X1 Y1: clicks at X Y and waits until the
# box X0 Y0 X1 Y1 looks different from before the click: a menu, a list or
# a dialog that the click opens is drawn there. Only then can the next
# click reach it: a popup takes clicks from the frame after the one that
# first draws it, and on a busy machine the queued clicks can come in the
# very next frames.
e2e_click_shows() {
    local window=$1 x=$2 y=$3 before=$E2E_DIR/before_click.png
    shift 3
    e2e_shot "$window" "$before"
    e2e_click "$window" "$x" "$y"
    e2e_poll_shot "$window" after_click e2e_box_differs "$before" "$@" 30 >/dev/null
}

# e2e_menu WINDOW MENU_X MENU_Y ENTRY_X ENTRY_Y [SUB_X SUB_Y]: opens the
# menu of the menu bar at MENU_X MENU_Y, waits until it is drawn over its
# entry at ENTRY_X ENTRY_Y and clicks that entry; with SUB_X SUB_Y, that
# entry opens a submenu, which is waited for in the same way before its
# entry there is clicked.
e2e_menu() {
    local window=$1 x=$4 y=$5
    e2e_click_shows "$window" "$2" "$3" $((x - 12)) $((y - 8)) $((x + 100)) $((y + 8))
    if [ $# -ge 7 ]; then
        e2e_click_shows "$window" "$x" "$y" $(($6 - 12)) $(($7 - 8)) $(($6 + 100)) $(($7 + 8))
        x=$6 y=$7
    fi
    e2e_click "$window" "$x" "$y"
}

# e2e_pointer_shown A B: true when the program's two screenshots show
# different pointer positions in the status bar. The position is the
# rightmost run of the bar's text in its "success" colour (either theme's
# green), compared from its own start: the runs left of it (the model icon,
# the experiment count) and the frame time in another colour, which changes
# in every frame, are left out, and so is a shift of the whole row.
e2e_pointer_shown() {
    /usr/bin/python3 - "$@" <<'PY'
import sys
import numpy as np
from PIL import Image
def position(path):
    bar = np.asarray(Image.open(path).convert("RGB")).astype(int)[-45:]
    green = bar[:, :, 1] - np.maximum(bar[:, :, 0], bar[:, :, 2]) > 40
    columns = np.flatnonzero(green.any(axis=0))
    if len(columns) == 0:
        return green[:, :0]
    gaps = np.flatnonzero(np.diff(columns) > 20)
    start = columns[gaps[-1] + 1] if len(gaps) else columns[0]
    return green[:, start:columns[-1] + 1]
a, b = position(sys.argv[1]), position(sys.argv[2])
width = max(a.shape[1], b.shape[1])
a, b = (np.pad(m, ((0, 0), (0, width - m.shape[1]))) for m in (a, b))
differing = int((a != b).sum())
if differing < 4:
    sys.exit(f"the status bar's pointer position is as before ({differing} pixels differ)")
PY
}

# e2e_xy COMMAND...: prints X and Y of what the xdotool command prints
# with --shell.
e2e_xy() { "$@" | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }'; }

# e2e_input_done WINDOW X Y: moves the pointer to X Y of the program's window
# and waits until the program has handled every input sent before and drawn
# frames after it. The status bar shows the pointer's position: the pointer
# is moved twice, a pixel to the side and then to X Y, and each time a frame
# awaited whose position differs from the screenshot before the move. The
# first such frame may have been started before earlier input came in; the
# second was started after the first had been drawn. The pointer stays
# within a pixel of X Y: after a click there, the press and the release are
# still taken on what was clicked.
e2e_input_done() {
    local window=$1 x=$2 y=$3 before=$E2E_DIR/before_frame.png wx wy px py side target
    read -r wx wy < <(e2e_xy xdotool getwindowgeometry --shell "$window")
    read -r px py < <(e2e_xy xdotool getmouselocation --shell)
    # A move to where the pointer already is would draw no frame.
    side=$((x + 1))
    [ "$px" = $((wx + side)) ] && [ "$py" = $((wy + y)) ] && side=$((x - 1))
    for target in "$side" "$x"; do
        e2e_shot "$window" "$before"
        xdotool mousemove --window "$window" "$target" "$y"
        e2e_poll_shot "$window" frame e2e_pointer_shown "$before" >/dev/null
    done
}

# e2e_press WINDOW KEY...: gives the program's window the keyboard and
# presses each key (xdotool names, such as ctrl+z or Return), holding it
# until the program has drawn frames with it down: the program reads which
# keys are down when it starts a frame, and misses a key pressed and
# released between two. The pointer stays within a pixel of where it is.
# Held that long, a key may repeat: for keys whose repeat changes nothing
# more. Keys of a combination are let go in reverse order, so that a
# repeat of the last one never comes without the ones before.
e2e_press() {
    local window=$1 key keys wx wy px py i
    shift
    for key in "$@"; do
        xdotool windowfocus --sync "$window" keydown "$key"
        read -r wx wy < <(e2e_xy xdotool getwindowgeometry --shell "$window")
        read -r px py < <(e2e_xy xdotool getmouselocation --shell)
        e2e_input_done "$window" $((px - wx)) $((py - wy))
        IFS=+ read -r -a keys <<<"$key"
        for ((i = ${#keys[@]} - 1; i >= 0; i--)); do
            xdotool keyup "${keys[i]}"
        done
    done
}

# e2e_open_workspace WINDOW PATH: File, Open in the program's default
# 1280 x 800 window, and PATH chosen in the folder dialog.
e2e_open_workspace() {
    e2e_menu "$1" 24 10 40 34
    e2e_answer_folder_dialog "Open: Select Experiment Workspace" "$2"
}

# e2e_screenshot WINDOW NAME: saves the window as $E2E_DIR/NAME.png once it
# is drawn (not black) and two shots in a row agree, waiting up to E2E_LIMIT,
# and prints that path. Shots agree when at most 2000 pixels differ: the
# status bar's frame time changes with every frame, about once a second.
# A settled window is not a finished one (see e2e_wait_shot): this is for
# shots whose check is made once the program has shown what it waits for.
e2e_screenshot() {
    local file=$E2E_DIR/$2.png previous=$E2E_DIR/$2.previous.png end=$((SECONDS + E2E_LIMIT))
    rm -f "$previous"
    while :; do
        e2e_shot "$1" "$file"
        if [ -f "$previous" ] && e2e_shots_agree "$previous" "$file" &&
            awk -v b="$(e2e_mean_brightness "$file")" 'BEGIN { exit !(b > 0.01) }'; then
            break
        fi
        [ "$SECONDS" -lt "$end" ] || break
        cp "$file" "$previous"
        sleep 0.5
    done
    rm -f "$previous"
    e2e_keep "$file"
    echo "$file"
}

# e2e_settled WINDOW NAME: waits, as e2e_screenshot does, for the window to
# be drawn and to stop changing; the screenshot is not kept.
e2e_settled() {
    KST_E2E_SHOTS="" e2e_screenshot "$@" >/dev/null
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

# e2e_pointer_home: the pointer back where the server starts it, the
# screen's centre, as when a program has ended and the server was alone.
e2e_pointer_home() { xdotool mousemove 640 512; }

# Waits up to E2E_LIMIT for the program to end and fails unless its status
# is 0.
e2e_wait_exit() {
    local end=$((SECONDS + E2E_LIMIT))
    while kill -0 "$APP_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$end" ] || e2e_fail "program did not end in $E2E_LIMIT s"
        sleep 0.1
    done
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

# e2e_remember_workspace FOLDER: the program's store names FOLDER as the
# workspace of the open experiment, as after a restart, so that the
# program's next start opens it.
e2e_remember_workspace() {
    local store
    store=$(e2e_store_file Kestrane)
    mkdir -p "$(dirname "$store")"
    printf '{app:"(current_experiment_metadata:Some((workspace:Some(\\"%s\\"))))"}' "$(realpath "$1")" >"$store"
}

# e2e_rest WINDOW X Y: lets the open experiment rest unchanged for the
# program's second after which it becomes an undo point, then waits for a
# frame (pointer moved to X Y), in which the program takes that point. The
# rest is the program's rule, not work to wait for: the program shows no
# sign of the point taken.
e2e_rest() {
    sleep 1.2
    e2e_input_done "$@"
}

# e2e_unsaved_shown SHOT: true when the status bar's "Last Saved" chip is
# drawn in the colour of unsaved changes (either theme's): the program has
# changed the experiment and not yet heard that the save is written. The
# model icon at the bar's left edge, drawn in the same red when the network
# is switched off, is left out.
e2e_unsaved_shown() {
    /usr/bin/python3 - "$@" <<'PY'
import sys
import numpy as np
from PIL import Image
bar = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)[-45:, 30:]
unsaved = [(np.abs(bar - colour).max(axis=2) <= 3).sum() for colour in ((255, 128, 128), (139, 0, 0))]
sys.exit(0 if max(unsaved) >= 5 else 1)
PY
}
e2e_all_saved() { ! e2e_unsaved_shown "$1" || { echo "the status bar shows unsaved changes"; return 1; }; }

# e2e_wait_saved WINDOW X Y: waits until the program has handled all input
# sent (e2e_input_done, the pointer moved to X Y) and then shows every
# change of the experiment saved: the experiment file holds what the
# program holds.
e2e_wait_saved() {
    e2e_input_done "$@"
    e2e_poll_shot "$1" saved e2e_all_saved >/dev/null
}
