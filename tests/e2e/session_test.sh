#!/usr/bin/env bash
# A scientist's whole session with the real program, driven as a user drives
# it: first start, opening a workspace of three gels in the folder dialog,
# the reference box on the first gel, moving a ROI, deleting a lane and
# undoing it, a loading control and a control lane, the exports through the
# save dialog, settings that outlive a restart, a kill in the middle of ROI
# drags, and clicks held on ROIs. What the program writes is compared with
# what session_check.py works out on its own from the image files.
#
# KST_E2E_SHOTS=DIR keeps the screenshots taken after steps 1, 3, 5 and 7.
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
gels=$here/../data/session

check() { /usr/bin/python3 "$here/session_check.py" "$@"; }

e2e_setup
ws="$E2E_DIR/gel workspace"
out=$E2E_DIR/exports
mkdir -p "$ws" "$out"
cp "$gels"/blot_1.tif "$gels"/blot_2.png "$gels"/blot_3.png "$ws"/

# ------------------------------------------------------------------ layout
# Where the window's fixed items are, in window pixels, at the window's
# default size (1280 x 800) with the interface's fonts. The images are found
# in screenshots, the ROIs from the experiment file.
MENU_Y=11                                 # the menu bar
FILE_X=24 EDIT_X=66 SETTINGS_X=124 HELP_X=185
ENTRY_Y=38 ENTRY_H=20 ENTRY_DX=16         # first drop-down entry, entry pitch, indent
EXPORT_SUB_X=190                          # the Export submenu, beside the File menu
EXPLORER_X=40 EXPLORER_DATA_Y=88          # the first image of the explorer's "Data" section
ICON_BOX="0 740 22 800"                   # the status bar's model icon
CONTROL_COMBO_X=1180 CONTROL_COMBO_Y=100  # the tool panel's "Loading Control:" box
CONTROL_LIST_Y=128                        # the first line of its open list
IS_CONTROL_X=1003 IS_CONTROL_Y=205        # the "Is Control" switch of lane 1
# The settings dialog (600 x 400, centred): its two tabs, the switch of the
# tab's first row on each tab, and "Done".
TAB_X=390 APPEARANCE_Y=230 FEATURES_Y=260
THEME_SWITCH_X=592 AI_SWITCH_X=485 SWITCH_Y=230
DONE_X=908 DONE_Y=592

# kst_file: the experiment file of the workspace.
kst_file() {
    local file
    file=$(ls "$ws"/*.kst 2>/dev/null | head -n 1)
    [ -n "$file" ] || return 1
    echo "$file"
}
# in_kst COMMAND ARGS...: a session_check.py command on the experiment file
# as it stands (a copy, so that a save in between cannot cut it).
in_kst() {
    local command=$1 file
    shift
    file=$(kst_file) || { echo "no experiment file"; return 1; }
    cp "$file" "$E2E_DIR/now.kst"
    check "$command" "$E2E_DIR/now.kst" "$@"
}
kst_get() { in_kst get "$@"; }
# shot NAME: a screenshot of the window, its path printed.
shot() { e2e_screenshot "$window" "$1"; }
# located SHOT I: the Ith image is shown unscaled in the screenshot; prints
# the window position of its top-left pixel.
located() {
    local file
    file=$(kst_file) || { echo "no experiment file"; return 1; }
    check locate "$1" "$ws" "$file" "$2"
}
# shown I NAME: waits for the Ith image to be shown, its screenshot kept as
# NAME, and prints where it is.
shown() { located "$(e2e_wait_shot "$window" "$2" located "$1")" "$1"; }
# A place in the window where the pointer touches nothing: below the
# image, above the status bar.
REST_X=700 REST_Y=650

# menu X N [SUB_X SUB_N]: opens the menu of the menu bar at X and clicks
# its Nth entry; with SUB_X SUB_N, the Nth entry of the submenu that entry
# opens, drawn at SUB_X.
menu() {
    local x=$(($1 + ENTRY_DX)) y=$((ENTRY_Y + ENTRY_H * ($2 - 1)))
    if [ $# -ge 4 ]; then
        e2e_menu "$window" "$1" "$MENU_Y" "$x" "$y" "$3" $((ENTRY_Y + ENTRY_H * ($4 - 1)))
    else
        e2e_menu "$window" "$1" "$MENU_Y" "$x" "$y"
    fi
}

# show_image I: clicks the Ith image of the explorer and prints the
# window position of its top-left pixel once it is shown.
show_image() {
    e2e_click "$window" "$EXPLORER_X" $((EXPLORER_DATA_Y + ENTRY_H * $1))
    shown "$1" "image_$1"
}

# band I ROW LANE: the band box (x0 y0 x1 y1) of that band of image I's gel.
band() { check band "$gels/session_gels.json" "${images[$1]}" "$2" "$3"; }

# reference I: draws the reference box 2 pixels around the leftmost band of
# the lower row on image I and waits until the file holds its lanes.
ROW=1
reference() {
    local where ox oy x0 y0 x1 y1
    where=$(show_image "$1")
    read -r ox oy <<<"$where"
    read -r x0 y0 x1 y1 < <(band "$1" "$ROW" 0)
    e2e_drag "$window" $((ox + x0 - 2)) $((oy + y0 - 2)) $((ox + x1 + 3)) $((oy + y1 + 3))
    e2e_wait_for "$E2E_LIMIT" in_kst check-detection "$ws" "$gels/session_gels.json" "$1" "$ROW"
}

# roi_centre I LANE OX OY: the window position of the centre of a ROI.
roi_centre() {
    local x y w h
    x=$(kst_get data images "$1" lanes "$2" roi x) y=$(kst_get data images "$1" lanes "$2" roi y)
    w=$(kst_get data images "$1" lanes "$2" roi width) h=$(kst_get data images "$1" lanes "$2" roi height)
    echo $(($3 + x + w / 2)) $(($4 + y + h / 2))
}

# ------------------------------------------------------------------ step 1
# First start: the menu bar and the status bar; the model icon turns to a
# green "●" once the network is loaded.
e2e_start_app
window=$(e2e_wait_window Kestrane)
# shows_icon R,G,B: the model icon is drawn in that colour.
shows_icon() { check colour-in "$(e2e_keep_shot "$window" model_icon)" $ICON_BOX "$1"; }
e2e_wait_for "$E2E_LIMIT" shows_icon 144,238,144
shot session_1_first_start >/dev/null

# ------------------------------------------------------------------ step 2
# File → Open, the workspace typed into the folder dialog; the explorer
# lists the three images (in the order the folder gives them).
menu "$FILE_X" 1
e2e_answer_folder_dialog "Open: Select Experiment Workspace" "$ws"
e2e_wait_for "$E2E_LIMIT" kst_file
e2e_wait_for "$E2E_LIMIT" in_kst images
mapfile -t images < <(in_kst images)
[ "${#images[@]}" = 3 ] || e2e_fail "the experiment lists ${#images[@]} images: ${images[*]}"

# ------------------------------------------------------------------ step 2a
# A Greek name typed into the metadata editor is stored as typed and drawn
# with its own glyph. The check compares the name field drawn with
# "β-actin" against the field drawn with "�-actin": a β without a glyph is
# drawn as exactly that replacement mark, so the two look alike pixel for
# pixel when the glyph is missing.
# xdotool types a character the keyboard map lacks by binding it to a spare
# key for that one press; the program can read the map after the binding is
# undone and drop the character. So β and the replacement mark are bound to
# two spare keys for the rest of the session, where xdotool finds them, as
# Unicode keysyms: the program turns those into text in any locale (the
# Greek keysym Greek_beta is dropped under LANG=C). xdotool reads its text
# in the locale's encoding: UTF-8 here.
METADATA_Y=38 NAME_X=600 NAME_Y=109
NAME_BOX="306 99 1034 119"                # inside the name field
bind_spare_keys() {
    xkbcomp -xkb "$DISPLAY" "$E2E_DIR/keymap.xkb" 2>/dev/null
    awk '/^xkb_symbols/ { symbols = 1 }
         symbols && /^};/ { print "    override key <I253> { [ U03B2 ] };"
                            print "    override key <I254> { [ UFFFD ] };"; symbols = 0 }
         { print }' "$E2E_DIR/keymap.xkb" >"$E2E_DIR/keymap_greek.xkb"
    xkbcomp -w 0 "$E2E_DIR/keymap_greek.xkb" "$DISPLAY" || e2e_fail "the keyboard map with β was not loaded"
}
# name_as TEXT SHOT: types TEXT over the experiment's name, waits until the
# file holds it and saves a screenshot as $E2E_DIR/SHOT.png.
named() { grep -qF "\"name\":\"$1\"" "$(kst_file)" || { grep -o '"name":"[^"]*"' "$(kst_file)" | head -n 1; return 1; }; }
name_as() {
    e2e_click "$window" "$NAME_X" "$NAME_Y"
    e2e_press "$window" ctrl+a
    LC_ALL=C.UTF-8 e2e_type "$window" "$1"
    e2e_press "$window" Return
    e2e_wait_for "$E2E_LIMIT" named "$1"
    e2e_input_done "$window" "$REST_X" "$REST_Y"
    shot "$2" >/dev/null
}
bind_spare_keys
e2e_click "$window" "$EXPLORER_X" "$METADATA_Y"
e2e_input_done "$window" "$EXPLORER_X" "$METADATA_Y"
name_as "�-actin" name_fallback
name_as "β-actin" name_greek
check differ "$E2E_DIR/name_fallback.png" "$E2E_DIR/name_greek.png" $NAME_BOX 20 ||
    e2e_fail "\"β-actin\" is drawn as \"�-actin\""

# ------------------------------------------------------------------ step 3
# The reference box on the first image: one lane per lane of the gel, each
# ROI on its band, every sum as computed from the file.
reference 0
shot session_3_reference >/dev/null

# ------------------------------------------------------------------ step 4
# Drag lane 3's ROI, delete the last lane with the Delete key, undo.
where=$(show_image 0)
read -r ox oy <<<"$where"
x_before=$(kst_get data images 0 lanes 2 roi x)
where=$(roi_centre 0 2 "$ox" "$oy")
read -r cx cy <<<"$where"
e2e_drag "$window" "$cx" "$cy" $((cx + 6)) $((cy + 3)) 6
moved() { [ "$(kst_get data images 0 lanes 2 roi x)" != "$x_before" ] && in_kst check-values "$ws"; }
e2e_wait_for "$E2E_LIMIT" moved
# The drag's last state saved, and the undo point taken once it has rested.
e2e_wait_saved "$window" "$REST_X" "$REST_Y"
e2e_rest "$window" "$REST_X" "$REST_Y"
cp "$(kst_file)" "$E2E_DIR/before_delete.kst"
e2e_press "$window" Delete
four_lanes() { [ "$(in_kst lanes 0)" = 4 ]; }
e2e_wait_for "$E2E_LIMIT" four_lanes
menu "$EDIT_X" 1
e2e_wait_for "$E2E_LIMIT" in_kst same "$E2E_DIR/before_delete.kst"

# ------------------------------------------------------------------ step 5
# The same lanes on the second and third images; the second becomes the
# loading control of the third, whose first lane is a control lane.
reference 1
reference 2
# The list: "None (N/A)", then the other images with the same lanes in the
# experiment's order: the first image, then the second. The switch is
# clicked once the list has closed.
e2e_menu "$window" "$CONTROL_COMBO_X" "$CONTROL_COMBO_Y" "$CONTROL_COMBO_X" $((CONTROL_LIST_Y + ENTRY_H * 2))
e2e_input_done "$window" "$CONTROL_COMBO_X" $((CONTROL_LIST_Y + ENTRY_H * 2))
e2e_click "$window" "$IS_CONTROL_X" "$IS_CONTROL_Y"
controlled() {
    [ "$(kst_get data images 2 associated_control_image rel_path)" = "${images[1]}" ] &&
        [ "$(kst_get data images 2 lanes 0 is_control)" = True ] && in_kst check-values "$ws"
}
e2e_wait_for "$E2E_LIMIT" controlled
e2e_input_done "$window" "$REST_X" "$REST_Y" # no tooltip over the lane table
shot session_5_normalised >/dev/null

# ------------------------------------------------------------------ step 6
# File → Export → Sum Intensity CSV and File → Audit Image, each into the
# save dialog: the files are exactly the tables worked out here.
# The tables are read once written whole.
menu "$FILE_X" 2 "$EXPORT_SUB_X" 3
e2e_answer_save_dialog "Sum Intensity CSV" "$out/sum.csv"
e2e_wait_for "$E2E_LIMIT" test -f "$out/sum.csv"
in_kst csv "$ws" sum >"$E2E_DIR/expected_sum.csv"
same_sum() { cmp -s "$out/sum.csv" "$E2E_DIR/expected_sum.csv" || { diff "$out/sum.csv" "$E2E_DIR/expected_sum.csv"; return 1; }; }
e2e_wait_for "$E2E_LIMIT" same_sum
menu "$FILE_X" 3
e2e_answer_save_dialog "Audit Image CSV" "$out/audit.csv"
e2e_wait_for "$E2E_LIMIT" test -f "$out/audit.csv"
e2e_wait_for "$E2E_LIMIT" in_kst check-audit "$out/audit.csv" "$ws" 2

# ------------------------------------------------------------------ step 7
# Settings: the light theme and the network off; close; start again. Each
# click in the dialog waits for the frame after the one before: a tab's
# switch is there only once the tab is shown.
# settings_dialog: opens the settings dialog and waits until it is drawn.
settings_dialog() {
    e2e_click_shows "$window" "$SETTINGS_X" "$MENU_Y" $((TAB_X - 40)) $((APPEARANCE_Y - 10)) $((TAB_X + 60)) $((FEATURES_Y + 10))
}
settings_dialog
for click in "$TAB_X $APPEARANCE_Y" "$THEME_SWITCH_X $SWITCH_Y" "$TAB_X $FEATURES_Y" "$AI_SWITCH_X $SWITCH_Y" "$DONE_X $DONE_Y"; do
    e2e_click "$window" $click
    e2e_input_done "$window" $click
done
e2e_close "$window"
e2e_wait_exit
store=$(e2e_store_file Kestrane)
grep -q 'AiBandDetection:false' "$store" || e2e_fail "the store keeps the network on: $(cat "$store")"
grep -q 'theme_is_dark:false' "$store" || e2e_fail "the store keeps the dark theme: $(cat "$store")"

e2e_start_app
window=$(e2e_wait_window Kestrane)
# The same workspace on the same image, the network still off ("✖" in the
# switched-off colour, where a loaded network would show a green "●").
shown 2 reopened >/dev/null
e2e_wait_for "$E2E_LIMIT" shows_icon 255,128,128
# The light theme comes with the settings dialog.
dark=$(e2e_mean_brightness "$(shot before_dialog)")
settings_dialog
light_dialog() {
    local light
    light=$(e2e_mean_brightness "$1")
    awk -v d="$dark" -v l="$light" 'BEGIN { exit !(d < 0.3 && l > 0.6) }' || { echo "brightness $dark before the dialog, $light with it"; return 1; }
}
e2e_wait_shot "$window" dialog light_dialog >/dev/null
e2e_click "$window" "$DONE_X" "$DONE_Y"
e2e_input_done "$window" "$DONE_X" "$DONE_Y"
# Help → About lists the log files (and logs each entry of the log folder).
menu "$HELP_X" 4
e2e_wait_for "$E2E_LIMIT" grep -qF "Log file: \"$TMPDIR/kestrane_rCURRENT.log\"" "$TMPDIR/kestrane_rCURRENT.log"
shot session_7_restarted >/dev/null
e2e_close "$window"
e2e_wait_exit

# ------------------------------------------------------------------ step 8
# SIGKILL in the middle of a burst of ROI drags: the file holds one of the
# states the burst went through; nothing else in the workspace changed.
e2e_start_app
window=$(e2e_wait_window Kestrane)
where=$(show_image 2)
read -r ox oy <<<"$where"
# The reopened experiment is saved once; the burst starts from the file
# that save wrote.
e2e_wait_saved "$window" "$REST_X" "$REST_Y"
cp "$(kst_file)" "$E2E_DIR/before_burst.kst"
listing() { (cd "$ws" && find . -type f ! -name '*.kst' -printf '%P\n' | sort | xargs -d '\n' sha256sum); }
listing >"$E2E_DIR/before_burst.files"
where=$(roi_centre 2 2 "$ox" "$oy")
read -r cx cy <<<"$where"
# Screen coordinates: the window is gone half-way through the moves.
eval "$(xdotool getwindowgeometry --shell "$window")"
cx=$((cx + X)) cy=$((cy + Y))
xdotool mousemove "$cx" "$cy"
sleep 0.1
xdotool mousedown 1
{   # (the shell's note that the program was killed is not news here)
    for step in $(seq 1 40); do
        xdotool mousemove $((cx + step)) "$cy"
        sleep 0.03
        [ "$step" = 25 ] && kill -KILL "$APP_PID"
    done
    xdotool mouseup 1
    wait "$APP_PID" || true
} 2>/dev/null
APP_PID=""
e2e_pointer_home
check check-burst "$E2E_DIR/before_burst.kst" "$(kst_file)" 2 2 26 || e2e_fail "the file after the kill"
check check-values "$(kst_file)" "$ws" || e2e_fail "the values after the kill"
cp "$(kst_file)" "$E2E_DIR/after_kill.kst"
after_kill=$(stat -c '%i %y' "$(kst_file)")

e2e_start_app
window=$(e2e_wait_window Kestrane)
shown 2 after_kill >/dev/null
# The reopened experiment is saved once (a new file moved in place), and
# holds the state the kill left.
saved_again() { [ "$(stat -c '%i %y' "$(kst_file)")" != "$after_kill" ] || { echo "the experiment file is as the kill left it"; return 1; }; }
e2e_wait_for "$E2E_LIMIT" saved_again
e2e_wait_saved "$window" "$REST_X" "$REST_Y"
in_kst same "$E2E_DIR/after_kill.kst" || e2e_fail "the restarted program holds another state"
[ "$(listing)" = "$(cat "$E2E_DIR/before_burst.files")" ] || e2e_fail "the workspace changed: $(listing)"
[ "$(ls -A "$ws" | grep -c '\.kst$')" = 1 ] || e2e_fail "the workspace holds: $(ls -A "$ws")"
for gel in blot_1.tif blot_2.png blot_3.png; do
    cmp -s "$gels/$gel" "$ws/$gel" || e2e_fail "$gel was changed"
done
e2e_close "$window"
e2e_wait_exit

# ------------------------------------------------------------------ step 9
# A click held on a ROI without moving, as a hand clicks (the button down
# for a quarter of a second while the window draws several frames), changes
# nothing, on each ROI of the third image at 1:1 and scaled down into lower
# windows: the experiment file stays byte for byte as it was. At 1:1 the
# image is drawn sharp, each of its pixels on one screen pixel.
e2e_start_app
window=$(e2e_wait_window Kestrane)
shown 2 hold_start >/dev/null
e2e_wait_saved "$window" "$REST_X" "$REST_Y"
cp "$(kst_file)" "$E2E_DIR/before_hold.kst"
# hold X Y: presses the primary button there, holds it and releases it:
# pressed once the program has drawn the pointer there, held for a hand's
# quarter of a second, and the pointer kept there (within a pixel) until
# the program has drawn frames after the release.
hold() {
    e2e_input_done "$window" "$1" "$2"
    xdotool mousedown 1
    sleep 0.25
    xdotool mouseup 1
    e2e_input_done "$window" "$1" "$2"
}
# hold_each_roi OX OY SCALE: a held click on the centre of each ROI of the
# third image, drawn with its top-left corner at OX OY, SCALE points a pixel.
hold_each_roi() {
    local lane x y w h
    for lane in $(seq 0 $(($(in_kst lanes 2) - 1))); do
        x=$(kst_get data images 2 lanes "$lane" roi x) y=$(kst_get data images 2 lanes "$lane" roi y)
        w=$(kst_get data images 2 lanes "$lane" roi width) h=$(kst_get data images 2 lanes "$lane" roi height)
        hold $(awk -v o="$1" -v p="$x" -v n="$w" -v s="$3" 'BEGIN { print int(o + (p + n / 2) * s) }') \
            $(awk -v o="$2" -v p="$y" -v n="$h" -v s="$3" 'BEGIN { print int(o + (p + n / 2) * s) }')
    done
}
# A window one pixel wider and higher than by default: the view's centre
# falls between screen pixels. The screenshots are taken once the program
# has drawn a frame after the new size.
xdotool windowsize "$window" 1281 801
e2e_input_done "$window" "$REST_X" "$REST_Y"
where=$(shown 2 hold_1to1)
read -r ox oy <<<"$where"
check check-sharp "$E2E_DIR/hold_1to1.png" "$ws" "$(kst_file)" 2 || e2e_fail "the image is not drawn sharp at 1:1"
hold_each_roi "$ox" "$oy" 1
# Lower windows: the image is scaled down to the view's height (by 0.89 and
# 0.66 here), found in the central area as what differs from its background.
read -r width height < <(identify -format '%w %h\n' "$ws/${images[2]}")
# scaled_down SHOT HEIGHT: prints X Y W H of what was found in the window
# HEIGHT pixels high, and fails unless it is the image scaled down, or the
# clicks could miss. The status bar takes one line or two (the pointer's
# position is shown or not), so the image may reach below the area
# searched: then only its top part is found.
scaled_down() {
    local x y w h
    read -r x y w h < <(convert "$1" -crop "760x$(($2 - 80))+160+24" +repage \
        -fuzz 4% -trim -format '%X %Y %w %h\n' info: | tr -d '+')
    echo "$x $y $w $h"
    awk -v w="$w" -v h="$h" -v y="$y" -v W="$width" -v H="$height" -v C="$(($2 - 80))" 'BEGIN {
        cut = y + h >= C - 1
        exit !(w < W && (cut ? h * W <= w * H + 2 * W : (w * H - h * W) ^ 2 <= (2 * W) ^ 2)) }' ||
        { echo "no image scaled down in a window $2 pixels high: $w x $h at $x $y"; return 1; }
}
for window_height in 280 230; do
    xdotool windowsize "$window" 1280 "$window_height"
    # The pointer in the window as during the clicks, left of the image: the
    # status bar, which shows its position, takes the same lines then.
    e2e_input_done "$window" 165 100
    found=$(scaled_down "$(e2e_wait_shot "$window" "hold_$window_height" scaled_down "$window_height")" "$window_height")
    read -r x y w h <<<"$found"
    hold_each_roi $((160 + x)) $((24 + y)) "$(awk -v w="$w" -v n="$width" 'BEGIN { print w / n }')"
done
# Every held click handled, and anything it changed saved.
e2e_wait_saved "$window" 165 100
cmp -s "$(kst_file)" "$E2E_DIR/before_hold.kst" ||
    e2e_fail "held clicks changed the experiment: $(diff <(tr ',' '\n' <"$E2E_DIR/before_hold.kst") <(tr ',' '\n' <"$(kst_file)"))"
e2e_close "$window"
e2e_wait_exit

echo "session test passed"
