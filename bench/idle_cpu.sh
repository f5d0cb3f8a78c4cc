#!/usr/bin/env bash
# The CPU time the running program takes while nobody touches it: starts the
# program under a private virtual X server, waits for its window, then reads
# its user and system time from /proc over SECONDS (60 by default) of no
# input. With WORKSPACE, the program starts with that workspace open, as a
# restart after using it would. Prints the share of one core it used.
#   bench/idle_cpu.sh PROGRAM [SECONDS [WORKSPACE]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${2:-60}
source "$root/tests/e2e/lib.sh" "$1" /bin/true

# The program's user plus system time in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$APP_PID/stat"; }

e2e_setup
if [ -n "${3:-}" ]; then
    e2e_remember_workspace "$3"
fi
e2e_start_app
e2e_wait_window Kestrane >/dev/null
if [ -n "${3:-}" ]; then
    grep -q "Experiment loaded successfully" "$TMPDIR/kestrane_rCURRENT.log" || e2e_fail "the workspace was not opened"
fi
sleep 5  # start-up work (model load, first frames) is not idle time
start=$(cpu_ticks)
sleep "$seconds"
end=$(cpu_ticks)
ticks_per_second=$(getconf CLK_TCK)
awk -v t="$((end - start))" -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "idle CPU over %d s: %.2f s of CPU time, %.2f%% of one core\n", s, t / hz, 100 * t / hz / s }'
