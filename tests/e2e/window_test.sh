#!/usr/bin/env bash
# The program opens its window titled "Kestrane", draws into it, and when the
# window is closed writes its store and ends with status 0.
source "$(dirname "$0")/lib.sh"

e2e_setup
e2e_start_app
window=$(e2e_wait_window Kestrane)
shot=$(e2e_screenshot "$window" kestrane_window)
# The window is painted with the dark theme's background, not left black.
brightness=$(e2e_mean_brightness "$shot")
awk -v b="$brightness" 'BEGIN { exit !(b > 0.04 && b < 0.09) }' || e2e_fail "window brightness $brightness"

store=$(e2e_store_file Kestrane)
[ ! -e "$store" ] || e2e_fail "the store was written before the first save point"
e2e_close "$window"
e2e_wait_exit
[ -s "$store" ] || e2e_fail "closing the window wrote no store at $store"
grep -q '^{.*widget_memory:"' "$store" || e2e_fail "unexpected store: $(cat "$store")"
ls -A "$(dirname "$store")" | grep -q '\.tmp$' && e2e_fail "a temporary file was left beside the store"
echo "window test passed"
