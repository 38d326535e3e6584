# A private D-Bus session with an unlocked gnome-keyring (the Secret Service the client stores
# its token in), for running the client or the tests headless. Sourced, not run.
#
# Every process of the session carries one runtime folder in its environment, so that
# stop_private_session finds them all: gnome-keyring-daemon leaves the session as a daemon, and
# a session whose dbus-run-session was killed leaves its bus behind too. Left running, they hold
# the caller's output pipes open and whoever reads them waits for ever.

# start_private_session RUNTIME_DIR KEYRING_PASSWORD COMMAND [ARGS...]
# Runs the command inside the session, in the foreground; returns its exit status.
start_private_session() {
    local runtime=$1 secret=$2
    shift 2
    mkdir -p -m 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime dbus-run-session -- sh -c '
        printf "%s" "$0" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
        exec "$@"' "$secret" "$@"
}

# stop_private_session RUNTIME_DIR: ends every process that carries the runtime folder.
stop_private_session() {
    local runtime=$1 environ pid
    for environ in /proc/[0-9]*/environ; do
        if grep -qzx "XDG_RUNTIME_DIR=$runtime" "$environ" 2>/dev/null; then
            pid=${environ#/proc/}
            kill "${pid%/environ}" 2>/dev/null || true
        fi
    done
}
