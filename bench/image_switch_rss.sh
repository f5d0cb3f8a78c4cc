#!/usr/bin/env bash
# The resident set of the running program while the user switches between
# two 4000 x 3000 16-bit TIFF gels in the explorer, SECONDS apart (2 by
# default), SWITCHES times (40 by default): starts the program under a
# private virtual X server with a workspace of the two gels open, clicks the
# two explorer entries in turn and reads VmRSS from /proc after each switch.
# Prints the resident set and the program's CPU time (user and system: the
# switch's decoding, grey copy and texture, and the idle frames until the
# next one) after every switch, then the growth of the resident set from
# the 2nd switch to the last and the mean CPU time of the switches after
# the first.
#   bench/image_switch_rss.sh PROGRAM [SWITCHES [SECONDS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
switches=${2:-40}
seconds=${3:-2}
source "$root/tests/e2e/lib.sh" "$1" /bin/true

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$APP_PID/stat"; }

e2e_setup
workspace=$E2E_DIR/workspace
mkdir -p "$workspace"
/usr/bin/python3 "$root/tests/e2e/make_switch_gels.py" "$workspace"
e2e_remember_workspace "$workspace"
e2e_start_app
window=$(e2e_wait_window Kestrane)
e2e_wait_for "$E2E_LIMIT" grep -q "Experiment loaded successfully" "$TMPDIR/kestrane_rCURRENT.log"
e2e_screenshot "$window" before >/dev/null

# Explorer entries of the "Data" section in the default 1280 x 800 window.
entry_y=(88 108)
hz=$(getconf CLK_TCK)
for i in $(seq 1 "$switches"); do
    before=$(cpu_ticks)
    e2e_click "$window" 38 "${entry_y[$((i % 2))]}"
    sleep "$seconds"
    rss=$(rss_kb)
    ticks=$(($(cpu_ticks) - before))
    echo "switch $i: VmRSS $((rss / 1024)) MB, CPU $((ticks * 1000 / hz)) ms"
    [ "$i" = 2 ] && second=$rss
    [ "$i" -gt 1 ] && later_ticks=$((${later_ticks:-0} + ticks))
done
echo "growth from the 2nd switch to the ${switches}th: $(((rss - second) / 1024)) MB"
echo "mean CPU time of switches 2 to ${switches}: $((later_ticks * 1000 / hz / (switches - 1))) ms"
grep -q "Failed to load" "$TMPDIR/kestrane_rCURRENT.log" && e2e_fail "an image failed to load"
exit 0
