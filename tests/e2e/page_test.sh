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

# Waits up to 30 s for the workspace's experiment file to hold `text`.
wait_for_experiment_file() {
    e2e_wait_experiment_file "$workspace" "$1" >/dev/null
}

# A colour that is not the dark theme's window background.
drawn_over_background() {
    [ "$(e2e_pixel "$1" "$2" "$3")" != "$(e2e_pixel "$1" 700 500)" ]
}

e2e_start_app
window=$(e2e_wait_window Kestrane)
shot=$(e2e_screenshot "$window" page_first_start)
drawn_over_background "$shot" 24 10 || e2e_fail "no menu bar"
drawn_over_background "$shot" 40 38 && e2e_fail "an explorer panel without an experiment"

e2e_click "$window" $file_menu
sleep 0.5
e2e_click "$window" $open_entry
e2e_answer_folder_dialog "Open: Select Experiment Workspace" "$workspace"
wait_for_experiment_file '"name":"New Experiment"'
shot=$(e2e_screenshot "$window" page_workspace)
drawn_over_background "$shot" 40 38 || e2e_fail "no explorer panel with the experiment open"

# The name, edited in the metadata editor, is saved; once it has stayed for
# a second it is an undo point, and Control+Z goes back to the name before.
e2e_click "$window" $name_field
e2e_keys "$window" End
e2e_type "$window" " Blot"
wait_for_experiment_file '"name":"New Experiment Blot"'
sleep 2
e2e_click "$window" $empty_area
e2e_keys "$window" ctrl+z
wait_for_experiment_file '"name":"New Experiment"'
shot=$(e2e_screenshot "$window" page_undone)

e2e_click "$window" $settings_button
sleep 0.5
shot=$(e2e_screenshot "$window" page_settings)
e2e_click "$window" $done_button
sleep 0.5
e2e_click "$window" $help_menu
sleep 0.5
e2e_click "$window" $about_entry
sleep 0.5
shot=$(e2e_screenshot "$window" page_about)

e2e_click "$window" 476 463
sleep 0.5
e2e_click "$window" $first_image
shot=$(e2e_screenshot "$window" page_image)
wait_for_experiment_file '"category":"Data"'

e2e_close "$window"
e2e_wait_exit
echo "page test passed"
