#!/usr/bin/env bash
# An image wider than the largest texture (16384 pixels) in the real
# program: a 17000 x 2000 gel is shown (as a copy reduced to fit, logged
# once, not in every frame), a stripe of it lies where the view maps its
# pixels, and the reference box dragged around a band is stored in the
# image's full-resolution pixels and outlined around that band.
source "$(dirname "$0")/lib.sh"

e2e_setup
workspace=$E2E_DIR/workspace
mkdir -p "$workspace"
# Dark ground, one bright band at x 1000..1899, y 800..1199, and a bright
# stripe over the whole height at x 8000..8199. Shown inverted (the
# default): dark on light.
/usr/bin/python3 - "$workspace/wide.png" <<'EOF'
import sys
import numpy as np
from PIL import Image
pixels = np.full((2000, 17000), 30, np.uint8)
pixels[800:1200, 1000:1900] = 220
pixels[:, 8000:8200] = 255
Image.fromarray(pixels).save(sys.argv[1])
EOF
WIDTH=17000

# Prints X Y W H of the image in a screenshot: the box of the columns and
# rows that hold many pixels of its ground's grey (225, the inverted 30).
image_box() {
    /usr/bin/python3 - "$1" <<'EOF2'
import sys
import numpy as np
from PIL import Image
shot = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
ground = (np.abs(shot - 225) <= 1).all(axis=2)
cols = np.flatnonzero(ground.sum(axis=0) >= 10)
rows = np.flatnonzero(ground.sum(axis=1) >= 100)
if len(cols) == 0 or len(rows) == 0:
    print(0, 0, 0, 0)
else:
    print(cols[0], rows[0], cols[-1] - cols[0] + 1, rows[-1] - rows[0] + 1)
EOF2
}
# red_span SHOT Y X0 X1: the first and last pure red pixel of a screen row
# between two columns.
red_span() {
    /usr/bin/python3 - "$@" <<'EOF2'
import sys
import numpy as np
from PIL import Image
shot = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
y, x0, x1 = (int(v) for v in sys.argv[2:5])
red = np.flatnonzero((shot[y, x0:x1] == [255, 0, 0]).all(axis=1))
print(*(x0 + red[[0, -1]]) if len(red) else ("none", "none"))
EOF2
}
# screen_x IMAGE_X BOX_X BOX_W: where the view draws an image column.
screen_x() { echo $(($2 + $1 * $3 / WIDTH)); }
brightness() { e2e_pixel "$1" "$2" "$3" | cut -d, -f1; }
# fitted SHOT: the image is drawn fitted to the central area's width, the
# aspect kept. Until it is decoded and reduced, the view is empty.
fitted() {
    local x y w h
    read -r x y w h < <(image_box "$1")
    [ "$w" -gt 500 ] && [ $((h * WIDTH / w)) -ge 1900 ] && [ $((h * WIDTH / w)) -le 2100 ] ||
        { echo "the image is drawn $w x $h at $x $y"; return 1; }
}

e2e_start_app
window=$(e2e_wait_window Kestrane)
e2e_open_workspace "$window" "$workspace"
# The explorer lists the image once the opened experiment holds it.
e2e_wait_experiment_file "$workspace" '"rel_path":"wide.png"' >/dev/null
e2e_click "$window" 38 88
shot=$(e2e_wait_shot "$window" wide_image fitted)
read -r x y w h < <(image_box "$shot")
# The stripe's middle is dark; a little left and right of it the ground
# is light.
mid=$((y + h / 4))
[ "$(brightness "$shot" "$(screen_x 8100 "$x" "$w")" "$mid")" -lt 40 ] || e2e_fail "no stripe at image x 8100"
for at in 7700 8500; do
    [ "$(brightness "$shot" "$(screen_x "$at" "$x" "$w")" "$mid")" -gt 200 ] || e2e_fail "the stripe reaches image x $at"
done

# Frames go on (ten pointer moves, each drawn); the reduction is logged once.
log=$TMPDIR/kestrane_rCURRENT.log
e2e_wait_for "$E2E_LIMIT" grep -qF "Image of 17000x2000 pixels exceeds the largest texture (16384 pixels); showing it reduced to 16384x2000" "$log"
for step in $(seq 1 5); do
    e2e_input_done "$window" $((300 + 40 * step)) 650
done
lines=$(grep -c "exceeds the largest texture" "$log" || true)
[ "$lines" = 1 ] || e2e_fail "the reduction is logged $lines times: $(grep -m 3 texture "$log")"

# The reference box a few screen pixels around the band; the stored ROI
# holds the band and is at most those pixels larger, in image pixels.
scale_x1000=$((w * 1000 / WIDTH))
x0=$(($(screen_x 1000 "$x" "$w") - 3)) x1=$(($(screen_x 1900 "$x" "$w") + 3))
y0=$((y + 800 * w / WIDTH - 3)) y1=$((y + 1200 * w / WIDTH + 3))
e2e_drag "$window" "$x0" "$y0" "$x1" "$y1"
file=$(e2e_wait_experiment_file "$workspace" '"raw_summed"')
read -r rx ry rw rh < <(/usr/bin/python3 -c '
import json, sys
roi = json.load(open(sys.argv[1]))["data"]["images"][0]["lanes"][0]["roi"]
print(roi["x"], roi["y"], roi["width"], roi["height"])' "$file")
slack=$((5 * 1000 / scale_x1000))
[ "$rx" -le 1000 ] && [ "$rx" -ge $((1000 - slack)) ] && [ $((rx + rw)) -ge 1900 ] && [ $((rx + rw)) -le $((1900 + slack)) ] &&
    [ "$ry" -le 800 ] && [ "$ry" -ge $((800 - slack)) ] && [ $((ry + rh)) -ge 1200 ] && [ $((ry + rh)) -le $((1200 + slack)) ] ||
    e2e_fail "the reference ROI is $rx $ry $rw $rh around the band 1000 800 900 400 (slack $slack)"

# Its outline, found again in a new screenshot (the lane table may have
# widened the tool panel), lies just outside the band on both sides. The
# pointer leaves the image first, so that no tooltip covers it.
outlined() {
    local x y w h row first last band_left band_right
    read -r x y w h < <(image_box "$1")
    row=$((y + 1000 * w / WIDTH))
    read -r first last < <(red_span "$1" "$row" "$x" $((x + w)))
    band_left=$(screen_x 1000 "$x" "$w") band_right=$(screen_x 1900 "$x" "$w")
    [ "$first" != none ] && [ "$first" -lt "$band_left" ] && [ "$first" -ge $((band_left - 8)) ] &&
        [ "$last" -gt "$band_right" ] && [ "$last" -le $((band_right + 8)) ] ||
        { echo "the outline spans $first..$last on row $row, the band $band_left..$band_right"; return 1; }
}
xdotool mousemove --window "$window" 700 780
e2e_wait_shot "$window" wide_image_reference outlined >/dev/null

e2e_close "$window"
e2e_wait_exit
echo "wide image test passed"
