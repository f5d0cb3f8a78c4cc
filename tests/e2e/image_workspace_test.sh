#!/usr/bin/env bash
# The image workspace in a real window (the workspace probe): a 16-bit gel
# of six bands is shown with the tool panel beside it, the reference box is
# dragged around the leftmost band with the pointer, detection adds a lane
# per band, every lane is measured, and the ROIs are drawn in red.
source "$(dirname "$0")/lib.sh"

e2e_setup
gel="$E2E_DIR/gel.png"
bands=()
for i in 0 1 2 3 4 5; do
    x=$((60 + 90 * i))
    y=$((180 + 2 * i))
    bands+=(-draw "roundrectangle $x,$y $((x + 60)),$((y + 20)) 6,6")
done
convert -size 640x400 xc:'gray(88%)' -fill 'gray(15%)' "${bands[@]}" -blur 0x2 -depth 16 "$gel"

e2e_start_app "$WORKSPACE_PROBE_BIN" KST_PROBE_IMAGE="$gel"
window=$(e2e_wait_window "Kestrane workspace probe")
read -r _ _ x y w h < <(e2e_wait_output '^image at ')
[ "$w" = 640 ] && [ "$h" = 400 ] || e2e_fail "the image is drawn $w x $h, not at its size"

# The reference: a box a little larger than the first band.
xdotool mousemove --window "$window" $((x + 55)) $((y + 175)) mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove --window "$window" $((x + 55 + 14 * step)) $((y + 175 + 6 * step))
    sleep 0.1
done
xdotool mouseup 1
lanes=$(e2e_wait_output '^lanes: ')
[ "$lanes" = "lanes: 6 measured: 6" ] || e2e_fail "after the reference drag: $lanes"

# Move the pointer off the image so that no tooltip covers it. The lane
# table may have widened the tool panel: the image is where it was drawn last.
xdotool mousemove --window "$window" 5 5
sleep 0.5
shot=$(e2e_screenshot "$window" image_workspace)
read -r _ _ x y w h < <(grep '^image at ' "$E2E_DIR/app.log" | tail -n 1)
# The reference ROI's outline lies just left of its left edge, in red.
outline=$(e2e_pixel "$shot" $((x + 54)) $((y + 190)))
[ "$outline" = "255,0,0" ] || e2e_fail "the reference outline is $outline"
# The grey copy is shown inverted: the bands light on a dark ground.
band=$(e2e_pixel "$shot" $((x + 90 * 3 + 90)) $((y + 196)))
ground=$(e2e_pixel "$shot" $((x + 300)) $((y + 50)))
[ "${band%%,*}" -gt 180 ] && [ "${ground%%,*}" -lt 60 ] || e2e_fail "band $band on ground $ground"

e2e_close "$window"
e2e_wait_exit
echo "image workspace test passed"
