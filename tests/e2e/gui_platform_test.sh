#!/usr/bin/env bash
# The GUI platform in a real window (the probe application): the GTK folder
# dialog answered by typing the path of a folder that has one subfolder, a
# toggle switch clicked with the pointer, the pointer unknown once it
# leaves the focused window, the store written at exit with the
# application's entries and the widget memory, and the toggle's state
# restored at the next start.
source "$(dirname "$0")/lib.sh"

e2e_setup
# One subfolder, as a workspace with a folder of exports has: the dialog's
# location field would complete the typed path to it.
workspace="$E2E_DIR/my workspace"
mkdir -p "$workspace/exports"

e2e_start_app "$PROBE_BIN" KST_PROBE_DIALOG=1
window=$(e2e_wait_window "Kestrane GUI probe")
e2e_wait_output '^toggle restored: none$' >/dev/null
e2e_answer_folder_dialog "Open: Select Experiment Workspace" "$workspace"
chosen=$(e2e_wait_output '^folder chosen: ')
[ "$chosen" = "folder chosen: $workspace" ] || e2e_fail "dialog gave \"$chosen\""

# The window is drawn in many colours, the gradient texture grey from black
# on the left to white on the right: checked on screenshots until they
# show the window redrawn after the dialog, up to the limit.
image=$(e2e_wait_output '^image at ')
read -r _ _ x y w h <<<"$image"
grey_within() { awk -F, -v lo="$2" -v hi="$3" '{ exit !($1 == $2 && $2 == $3 && $1 >= lo && $1 <= hi) }' <<<"$1"; }
drawn() {
    local colours left right
    colours=$(e2e_colour_count "$1")
    [ "$colours" -gt 20 ] || { echo "the screenshot shows only $colours colours"; return 1; }
    left=$(e2e_pixel "$1" $((x + 2)) $((y + h / 2)))
    right=$(e2e_pixel "$1" $((x + w - 3)) $((y + h / 2)))
    grey_within "$left" 0 8 || { echo "gradient starts at $left"; return 1; }
    grey_within "$right" 242 255 || { echo "gradient ends at $right"; return 1; }
}
e2e_wait_shot "$window" gui_probe_window drawn >/dev/null

# The toggle is clicked; it is drawn switched on before the pointer leaves.
toggle=$(e2e_wait_output '^toggle at ')
read -r _ _ x y w h <<<"$toggle"
e2e_click_shows "$window" $((x + w / 2)) $((y + h / 2)) "$x" "$y" $((x + w)) $((y + h))

# The window keeps the keyboard while the pointer leaves it (below its 800
# lines on the 1024-line screen): the pointer is then unknown to it.
last_pointer_is() { [ "$(grep -E '^pointer (known|unknown)$' "$E2E_DIR/app.log" | tail -n 1)" = "pointer $1" ]; }
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 300 300
e2e_wait_for "$E2E_LIMIT" last_pointer_is known
xdotool mousemove 640 1000
e2e_wait_for "$E2E_LIMIT" last_pointer_is unknown

# The shell also saves every 30 s, which a busy machine can reach before
# the window is closed: what an earlier save wrote is removed, so that the
# store read after the exit is the one written at the exit.
store=$(e2e_store_file "Kestrane GUI probe")
rm -f "$store"
e2e_close "$window"
e2e_wait_exit
[ -f "$store" ] || e2e_fail "no store written at exit"
grep -qF "probe_folder:\"$workspace\"" "$store" || e2e_fail "store without the folder: $(cat "$store")"
grep -qE 'probe_saves:"[1-9][0-9]*"' "$store" || e2e_fail "store without the save at exit: $(cat "$store")"
grep -qE 'ProbeToggle_[0-9a-f]{8}:\\"\(on:true\)\\"' "$store" || e2e_fail "store without the toggle: $(cat "$store")"

e2e_start_app "$PROBE_BIN"
window=$(e2e_wait_window "Kestrane GUI probe")
e2e_wait_output '^toggle restored: on$' >/dev/null
e2e_close "$window"
e2e_wait_exit
echo "GUI platform test passed"
