#!/usr/bin/env bash
# A long session of image switches in the real program: switching 40 times
# between two 4000 x 3000 16-bit gels leaves the resident set where it was
# after the 2nd switch (within one grey copy, 12 MB). Freed image buffers
# used to stay in the C library's heap, fragmented by the blocks made
# between them, and the resident set grew by tens of megabytes.
source "$(dirname "$0")/lib.sh"

e2e_setup
workspace=$E2E_DIR/workspace
mkdir -p "$workspace"
/usr/bin/python3 "$(dirname "$0")/make_switch_gels.py" "$workspace"
e2e_remember_workspace "$workspace"
log=$TMPDIR/kestrane_rCURRENT.log

e2e_start_app
window=$(e2e_wait_window Kestrane)
e2e_wait_for "$E2E_LIMIT" grep -q "Experiment loaded successfully" "$log"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status"; }
# shows I: the experiment file says image I is the shown one; it is saved
# at the end of the frame that decoded the image.
shows() { grep -qF "\"current_tab\":{\"ind\":$1,\"category\":\"Data\"" "$workspace"/*.kst; }

# The two explorer entries of the "Data" section in the default window.
entry_y=(88 108)
for i in $(seq 1 40); do
    image=$((i % 2))
    e2e_click "$window" 38 "${entry_y[$image]}"
    e2e_wait_for "$E2E_LIMIT" shows "$image"
    [ "$i" = 2 ] && second=$(rss_kb)
done
last=$(rss_kb)
grep -q "Failed to load" "$log" && e2e_fail "an image did not load: $(grep "Failed to load" "$log")"
echo "resident set after the 2nd switch: $((second / 1024)) MB, after the 40th: $((last / 1024)) MB"
[ $((last - second)) -le $((12 * 1024)) ] ||
    e2e_fail "the resident set grew by $(((last - second) / 1024)) MB from the 2nd switch to the 40th"

e2e_close "$window"
e2e_wait_exit
echo "image switch memory test passed"
