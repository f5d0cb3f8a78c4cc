#!/usr/bin/env bash
# The window's page in the real program: the menu bar and status bar at the
# first start; File, Open of a workspace shows the explorer and the metadata
# editor; an edited name is saved and Control+Z takes it back; the settings
# dialog and the About window open from the menu bar; an image entry shows
# the image workspace.
source "$(dirname "$0")/lib.sh"

e2e_setup
workspace=$E2E_DIR/workspace
mkdir -p "$workspace"
convert -size 120x80 xc:white -fill black -draw "rectangle 20,30 40,40" "$workspace/gel1.png"
convert -size 120x80 xc:white -fill black -draw "rectangle 60,30 80,40" "$workspace/gel2.png"

# Where the default 1280 x 800 window draws what the test clicks.
file_menu="24 10"
open_entry="40 34"
settings_button="124 10"
help_menu="185 10"
about_entry="190 98"
done_button="908 591"
name_field="600 109"
empty_area="700 500"
first_image="38 88"

# Waits for the workspace's experiment file to hold `text`.
wait_for_experiment_file() {
    e2e_wait_experiment_file "$workspace" "$1" >/dev/null
}

# A colour that is not the dark theme's window background.
drawn_over_background() {
    [ "$(e2e_pixel "$1" "$2" "$3")" != "$(e2e_pixel "$1" 700 500)" ]
}
# explorer_drawn SHOT: the explorer panel is drawn at the left edge.
explorer_drawn() { drawn_over_background "$1" 40 38 || { echo "no explorer panel"; return 1; }; }
# title_at SHOT X Y: a window's title bar (a focused one's colour) is drawn
# there; no_title_at SHOT X Y: none is.
title_at() { [ "$(e2e_pixel "$1" "$2" "$3")" = "41,74,122" ] || { echo "no title bar at $2 $3"; return 1; }; }
no_title_at() { ! title_at "$@" >/dev/null || { echo "a title bar at $2 $3"; return 1; }; }
# Where the title bars of the settings dialog and the About window, both
# centred, are drawn.
settings_title="640 190"
about_title="640 325"

e2e_start_app
window=$(e2e_wait_window Kestrane)
shot=$(e2e_screenshot "$window" page_first_start)
drawn_over_background "$shot" 24 10 || e2e_fail "no menu bar"
drawn_over_background "$shot" 40 38 && e2e_fail "an explorer panel without an experiment"

e2e_menu "$window" $file_menu $open_entry
e2e_answer_folder_dialog "Open: Select Experiment Workspace" "$workspace"
wait_for_experiment_file '"name":"New Experiment"'
e2e_wait_shot "$window" page_workspace explorer_drawn >/dev/null

# The name, edited in the metadata editor, is saved; once it has stayed for
# a second it is an undo point, and Control+Z goes back to the name before.
e2e_click "$window" $name_field
e2e_press "$window" End
e2e_type "$window" " Blot"
wait_for_experiment_file '"name":"New Experiment Blot"'
e2e_rest "$window" $empty_area
e2e_click "$window" $empty_area
e2e_press "$window" ctrl+z
wait_for_experiment_file '"name":"New Experiment"'
shot=$(e2e_screenshot "$window" page_undone)

e2e_click "$window" $settings_button
e2e_wait_shot "$window" page_settings title_at $settings_title >/dev/null
e2e_click "$window" $done_button
e2e_poll_shot "$window" settings_closed no_title_at $settings_title >/dev/null
e2e_menu "$window" $help_menu $about_entry
e2e_wait_shot "$window" page_about title_at $about_title >/dev/null

e2e_click "$window" 476 463
e2e_poll_shot "$window" about_closed no_title_at $about_title >/dev/null
e2e_click "$window" $first_image
wait_for_experiment_file '"category":"Data"'
shot=$(e2e_screenshot "$window" page_image)

e2e_close "$window"
e2e_wait_exit
echo "page test passed"
