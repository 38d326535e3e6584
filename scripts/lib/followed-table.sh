# The real client following the real server's table in a virtual display, signed in by typing:
# the pieces shared by the scripts that watch a whole session (the soak run, the cost of
# following a table). Sourced, not run, after private-session.sh and waits.sh. The caller
# defines fail MESSAGE and an array pids, in which every process started here is kept for the
# caller to stop; the client itself runs in the private session of the runtime folder WORK/run.

# check_session_tools NAME: the programs a session needs are installed.
check_session_tools() {
    local tool
    for tool in Xvfb xdotool dbus-run-session gnome-keyring-daemon; do
        command -v "$tool" >/dev/null || { echo "$1: $tool is missing (scripts/setup installs it)" >&2; exit 2; }
    done
}

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# private_home WORK: the client's settings and keyring live in the work folder, never in the
# user's own.
private_home() {
    export HOME=$1/home XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
}

# start_table SERVER WORK LOGIN_PORT DATA_PORT USER PASSWORD [SERVE OPTIONS...]: a fresh account
# in WORK/accounts.db and the server on the two ports, logging to WORK/server.log.
start_table() {
    local server=$1 work=$2 login_port=$3 data_port=$4 user=$5 password=$6
    shift 6
    local port
    for port in "$login_port" "$data_port"; do
        port_free "$port" || fail "port $port is taken"
    done
    printf '%s\n' "$password" | "$server" user add "$user" --db "$work/accounts.db" --password-stdin >/dev/null
    "$server" serve --db "$work/accounts.db" \
        --login-listen "127.0.0.1:$login_port" --data-listen "127.0.0.1:$data_port" "$@" \
        >"$work/server.log" 2>&1 &
    pids+=($!)
    wait_for 15 grep -qs "listening" "$work/server.log" || fail "the server did not start"
}

# start_client_window CLIENT WORK KEYRING_PASSWORD: a virtual display, then the client in it
# inside a private session, its console in WORK/client.log. Sets DISPLAY, window, client_pid and
# client_log.
start_client_window() {
    local client=$1 work=$2 secret=$3
    Xvfb -displayfd 5 -screen 0 1280x900x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
    pids+=($!)
    wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
    client_log=$work/client.log
    start_private_session "$work/run" "$secret" "$client" >"$client_log" 2>&1 &
    pids+=($!)
    window=""
    wait_for 30 find_client_window || fail "the client window did not appear"
    client_pid=$(xdotool getwindowpid "$window")
    [ "$(readlink "/proc/$client_pid/exe")" = "$client" ] || fail "the window does not belong to $client"
}
find_client_window() {
    window=$(xdotool search --name "OBRIX 예측기-2025" 2>/dev/null | tail -n 1)
    [ -n "$window" ]
}

# sign_in_by_typing WORK USER PASSWORD: types the account into the login screen and waits until
# the client has taken the table's first board.
sign_in_by_typing() {
    local work=$1 user=$2 password=$3
    wait_for 15 grep -q "Telegram ID 요청 URL" "$work/client.log" || fail "the login screen did not appear"
    sleep 1
    # Without a window manager the keyboard follows the pointer; the identifier field has the focus.
    xdotool mousemove --window "$window" 640 200
    xdotool type --delay 30 "$user"
    xdotool key Tab
    xdotool type --delay 30 "$password"
    xdotool key Return
    wait_for 30 boards_seen_at_least 1 || fail "the client did not start following the table after signing in"
}

# boards_seen: how many changed boards the client has taken so far.
boards_seen() { grep -c "^업데이트된 결과 수: " "$client_log" || true; }
boards_seen_at_least() { [ "$(boards_seen)" -ge "$1" ]; }
