# Shared steps of the end-to-end tests: a private virtual X server and home,
# the program started in it, and waiting for its window.
# Sourced by the *_test.sh scripts; KST_BIN is the program, X11_CLOSE the
# helper that sends a window-close request.

set -euo pipefail

e2e_setup() {
    E2E_DIR=$(mktemp -d)
    export HOME=$E2E_DIR/home XDG_DATA_HOME=$E2E_DIR/data TMPDIR=$E2E_DIR/tmp
    mkdir -p "$HOME" "$XDG_DATA_HOME" "$TMPDIR"
    # A display number no other server uses.
    for n in $(seq 90 140); do
        if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then DISPLAY_NUM=$n; break; fi
    done
    Xvfb ":$DISPLAY_NUM" -screen 0 1280x1024x24 -nolisten tcp >"$E2E_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$DISPLAY_NUM"
    for _ in $(seq 1 100); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    trap e2e_teardown EXIT
}

e2e_teardown() {
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
    kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$E2E_DIR"
}

# Starts the program in the background; its output goes to $E2E_DIR/app.log.
e2e_start_app() {
    "$KST_BIN" >"$E2E_DIR/app.log" 2>&1 &
    APP_PID=$!
}

# Prints the id of the visible window with exactly this title, waiting up to 30 s.
e2e_wait_window() {
    local title=$1 id=""
    for _ in $(seq 1 300); do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && break
        if ! kill -0 "$APP_PID" 2>/dev/null; then
            echo "program ended before its window appeared:" >&2
            cat "$E2E_DIR/app.log" >&2
            return 1
        fi
        sleep 0.1
    done
    [ -n "$id" ] || { echo "no window titled $title" >&2; return 1; }
    echo "$id"
}

# Waits up to 30 s for the program to end and returns its exit status.
e2e_wait_exit() {
    for _ in $(seq 1 300); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$APP_PID" 2>/dev/null; then
        echo "program did not end" >&2
        return 1
    fi
    local status=0
    wait "$APP_PID" || status=$?
    APP_PID=""
    return "$status"
}
