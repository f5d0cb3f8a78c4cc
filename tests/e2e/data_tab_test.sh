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

e2e_start_app
window=$(e2e_wait_window Kestrane)
e2e_click "$window" $file_menu
sleep 0.5
e2e_click "$window" $open_entry
e2e_answer_folder_dialog "Open: Select Experiment Workspace" "$workspace"
sleep 1
e2e_click "$window" $first_image
shot=$(e2e_screenshot "$window" data_tab_image)
read -r x y w h < <(image_box "$shot")
[ "$w" = 640 ] && [ "$h" = 400 ] || e2e_fail "the image is drawn $w x $h at $x $y, not at its size"

# The reference: a box a little larger than the first band.
e2e_drag "$window" $((x + 55)) $((y + 175)) $((x + 125)) $((y + 205))
# The lanes are added and measured in one frame, so the first save holds all.
file=$(e2e_wait_experiment_file "$workspace" '"raw_summed"')
[ "$(grep -o '"raw_summed"' "$file" | wc -l)" = 6 ] || e2e_fail "not six measured lanes: $(cat "$file")"
grep -q '"lanes":\[{[^[]*"roi":{"id":"[^"]*","x":55,"y":175,"width":70,"height":30' "$file" ||
    e2e_fail "the reference is not lane 1: $(cat "$file")"

# Away from the image, so that no tooltip covers it.
xdotool mousemove --window "$window" 700 780
sleep 0.5
shot=$(e2e_screenshot "$window" data_tab_lanes)
# The lane table may have widened the tool panel: find the image again.
read -r x y w h < <(image_box "$shot")
# The reference's outline lies just left of its left edge, in red.
outline=$(e2e_pixel "$shot" $((x + 54)) $((y + 190)))
[ "$outline" = "255,0,0" ] || e2e_fail "the reference outline is $outline"
# The grey copy is shown inverted: the bands light on a dark ground.
band=$(e2e_pixel "$shot" $((x + 90 * 4)) $((y + 196)))
ground=$(e2e_pixel "$shot" $((x + 300)) $((y + 50)))
[ "${band%%,*}" -gt 180 ] && [ "${ground%%,*}" -lt 60 ] || e2e_fail "band $band on ground $ground"

e2e_close "$window"
e2e_wait_exit
echo "data tab test passed"
