#!/usr/bin/env bash
# The image workspace in the real program: a workspace with a 16-bit gel of
# six bands is opened and its image shown beside the tool panel; the user
# drags the reference box around the leftmost band, detection adds a lane
# per band, every lane is measured and saved, the ROIs are outlined in red
# on the inverted image and the lane table lists the lanes.
source "$(dirname "$0")/lib.sh"

e2e_setup
workspace=$E2E_DIR/workspace
mkdir -p "$workspace"
bands=()
for i in 0 1 2 3 4 5; do
    bands+=(-draw "ellipse $((90 + 90 * i)),$((190 + 2 * i)) 30,9 0,360")
done
convert -size 640x400 xc:'gray(88%)' -fill 'gray(15%)' "${bands[@]}" -blur 0x3 -depth 16 "$workspace/gel.png"

# Where the default 1280 x 800 window draws what the test clicks.
file_menu="24 10"
open_entry="40 34"
first_image="38 88"
# The central area, between the explorer and the widest tool panel.
central="760x700+160+30"

# Prints X Y W H of the image in a screenshot: what differs from the
# background in the central area.
image_box() {
    read -r x y w h < <(convert "$1" -crop "$central" +repage -fuzz 4% -trim -format '%X %Y %w %h\n' info:)
    echo $((160 + x)) $((30 + y)) "$w" "$h"
}

# at_its_size SHOT: the image is drawn at its size (once it is decoded).
at_its_size() {
    local x y w h
    read -r x y w h < <(image_box "$1")
    [ "$w" = 640 ] && [ "$h" = 400 ] || { echo "the image is drawn $w x $h at $x $y, not at its size"; return 1; }
}

e2e_start_app
window=$(e2e_wait_window Kestrane)
e2e_menu "$window" $file_menu $open_entry
e2e_answer_folder_dialog "Open: Select Experiment Workspace" "$workspace"
# The explorer lists the image once the opened experiment holds it.
e2e_wait_experiment_file "$workspace" '"rel_path":"gel.png"' >/dev/null
e2e_click "$window" $first_image
shot=$(e2e_wait_shot "$window" data_tab_image at_its_size)
read -r x y w h < <(image_box "$shot")

# The reference: a box a little larger than the first band.
e2e_drag "$window" $((x + 55)) $((y + 175)) $((x + 125)) $((y + 205))
# The lanes are added and measured in one frame, so the first save holds all.
file=$(e2e_wait_experiment_file "$workspace" '"raw_summed"')
[ "$(grep -o '"raw_summed"' "$file" | wc -l)" = 6 ] || e2e_fail "not six measured lanes: $(cat "$file")"
grep -q '"lanes":\[{[^[]*"roi":{"id":"[^"]*","x":55,"y":175,"width":70,"height":30' "$file" ||
    e2e_fail "the reference is not lane 1: $(cat "$file")"

# The lane table may have widened the tool panel: the image is found again
# in each screenshot. The reference's outline lies just left of its left
# edge, in red; the grey copy is shown inverted, the bands light on a dark
# ground.
outlined() {
    local x y w h outline band ground
    read -r x y w h < <(image_box "$1")
    outline=$(e2e_pixel "$1" $((x + 54)) $((y + 190)))
    [ "$outline" = "255,0,0" ] || { echo "the reference outline is $outline (image at $x $y, $w x $h)"; return 1; }
    band=$(e2e_pixel "$1" $((x + 90 * 4)) $((y + 196)))
    ground=$(e2e_pixel "$1" $((x + 300)) $((y + 50)))
    [ "${band%%,*}" -gt 180 ] && [ "${ground%%,*}" -lt 60 ] || { echo "band $band on ground $ground"; return 1; }
}
# Away from the image, so that no tooltip covers it.
xdotool mousemove --window "$window" 700 780
e2e_wait_shot "$window" data_tab_lanes outlined >/dev/null

e2e_close "$window"
e2e_wait_exit
echo "data tab test passed"
