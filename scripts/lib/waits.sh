# Waiting with a deadline in the test scripts, so that nothing a script waits for can hang CI.
# Sourced, not run.

# wait_for SECONDS COMMAND [ARGS...]: runs the command until it succeeds, for up to SECONDS.
wait_for() {
    local seconds=$1; shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# ended PID: the background process has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }

# exit_status PID SECONDS: the exit status of a background process of this shell once it has
# ended, waiting up to SECONDS; 124 when it is still running then.
exit_status() {
    local pid=$1 seconds=$2
    wait_for "$seconds" ended "$pid" || return 124
    local status=0
    wait "$pid" || status=$?
    return "$status"
}
