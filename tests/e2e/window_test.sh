#!/usr/bin/env bash
# The program opens its window titled "Kestrane", draws into it, and ends
# with status 0 when the window is closed.
KST_BIN=$1
X11_CLOSE=$2
source "$(dirname "$0")/lib.sh"

e2e_setup
e2e_start_app
window=$(e2e_wait_window Kestrane)
sleep 1
import -window "$window" "$E2E_DIR/shot.png"
[ -s "$E2E_DIR/shot.png" ] || { echo "no screenshot"; exit 1; }
"$X11_CLOSE" "$window"
if ! e2e_wait_exit; then
    echo "closing the window did not end the program with status 0" >&2
    cat "$E2E_DIR/app.log" >&2
    exit 1
fi
echo "window test passed"
