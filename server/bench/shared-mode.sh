#!/usr/bin/env bash
# Measures the shared mode on loopback: polls per second and their p99 through nginx over TLS,
# with the shipped deploy/nginx/obrix.conf (only its addresses and placeholder certificate
# replaced) in front of one and of three obrix-server instances on one PostgreSQL, and what
# publishing a snapshot costs the database per hand (its own statement timings, from
# pg_stat_statements).
#
# usage: server/bench/shared-mode.sh [path/to/obrix-server]
#   BENCH_SECONDS (default 10), BENCH_CONNECTIONS (200), BENCH_HAND_SECONDS (20: how long the
#   fast table deals for the cost per hand)
# Everything runs on this machine: wrk, nginx, the instances and PostgreSQL share its cores.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/../.."
server_bin="$(realpath "${1:-$root/build/server/src/obrix-server}")"
seconds="${BENCH_SECONDS:-10}"
connections="${BENCH_CONNECTIONS:-200}"
hand_seconds="${BENCH_HAND_SECONDS:-20}"
key="bench_$(date +%s)_key"
pg_bin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"

for tool in wrk nginx curl psql openssl; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
[ -x "$server_bin" ] || { echo "bench: no obrix-server at $server_bin; build first" >&2; exit 1; }
ulimit -n "$(ulimit -Hn)"

work="$(mktemp -d)"
chmod 755 "$work"
pids=()
nginx_pid=""
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    # PostgreSQL refuses to run as root.
    mkdir "$work/pg" && chown postgres:postgres "$work/pg"
    as_owner=(runuser -u postgres --)
else
    mkdir "$work/pg"
fi
stop_instances() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
    pids=()
}
cleanup() {
    stop_instances
    [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 20000))
        [ -z "$(ss -Hltn "sport = :$port")" ] && { echo "$port"; return; }
    done
}

pg_port="$(free_port)"
"${as_owner[@]}" "$pg_bin/initdb" -D "$work/pg/data" -U obrix --auth=trust -E UTF8 --locale=C \
    --no-sync >/dev/null
"${as_owner[@]}" "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w -o \
    "-p $pg_port -k $work/pg -c listen_addresses=127.0.0.1 -c shared_preload_libraries=pg_stat_statements" \
    start >/dev/null
db="postgresql://obrix@127.0.0.1:$pg_port/postgres"
psql -q "$db" -c "CREATE EXTENSION pg_stat_statements" >/dev/null
export OBRIX_TOKEN_SECRET="bench secret shared by every instance, 32 bytes or more"
export HOME="$work"

# The certificate nginx shows: made here for 127.0.0.1, trusted by curl through --cacert (wrk
# does not check certificates).
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" -keyout "$work/tls.key" -out "$work/tls.pem" 2>/dev/null

# Starts $1 instances with the remaining flags; fills data_ports and login_ports.
start_instances() {
    local count="$1"
    shift
    data_ports=()
    login_ports=()
    for i in $(seq "$count"); do
        mkfifo "$work/instance$i.out"
        "$server_bin" serve --db "$db" --api-key "$key" --login-listen 127.0.0.1:0 \
            --data-listen 127.0.0.1:0 --trusted-proxy 127.0.0.1 "$@" \
            >"$work/instance$i.out" 2>>"$work/instance$i.log" &
        pids+=($!)
        local listening
        read -r -t 30 listening <"$work/instance$i.out" || { echo "bench: an instance did not start" >&2; cat "$work/instance$i.log" >&2; exit 1; }
        rm "$work/instance$i.out"
        login_ports+=("$(sed -E 's/.*login http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$listening")")
        data_ports+=("$(sed -E 's/.*data http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$listening")")
    done
}

# nginx with the shipped site, its upstreams pointed at the running instances and its
# placeholder certificate replaced by the one made above.
start_nginx() {
    local site="$work/obrix.conf" count="${#data_ports[@]}"
    nginx_port="$(free_port)"
    cp "$root/deploy/nginx/obrix.conf" "$site"
    for i in 1 2 3; do
        if [ "$i" -le "$count" ]; then
            sed -i -e "s/127\.0\.0\.1:${i}8080/127.0.0.1:${login_ports[$((i - 1))]}/" \
                -e "s/127\.0\.0\.1:${i}8081/127.0.0.1:${data_ports[$((i - 1))]}/" "$site"
        else
            sed -i -e "/127\.0\.0\.1:${i}808[01]/d" "$site"
        fi
    done
    sed -i -e "s/listen 8080 ssl;/listen 127.0.0.1:$(free_port) ssl;/" \
        -e "s/listen 8081 ssl;/listen 127.0.0.1:$nginx_port ssl;/" \
        -e "s#/etc/nginx/tls/PLACEHOLDER-obrix-fullchain.pem#$work/tls.pem#" \
        -e "s#/etc/nginx/tls/PLACEHOLDER-obrix-privkey.pem#$work/tls.key#" "$site"
    grep -q "PLACEHOLDER-obrix" "$site" && { echo "bench: a placeholder left in obrix.conf" >&2; exit 1; }
    local user_line=""
    [ "$(id -u)" -eq 0 ] && user_line="user root;"
    mkdir -p "$work/nginx"
    cat >"$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections $((connections * 2 + 512)); }
http {
    access_log off;
    keepalive_requests 100000000;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    include $site;
}
CONF
    nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
    nginx_pid=$!
    for _ in $(seq 100); do
        curl -sf --cacert "$work/tls.pem" -H "X-API-Key: $key" \
            "https://127.0.0.1:$nginx_port/api/svgdata" -o /dev/null && return
        sleep 0.1
    done
    echo "bench: nginx did not start" >&2
    cat "$work/nginx/error.log" >&2
    exit 1
}

stop_nginx() {
    kill -QUIT "$nginx_pid" && wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
}

measure() {  # url -> "requests/s p99 non-2xx"
    local out
    wrk -t2 -c"$connections" -d2s -H "X-API-Key: $key" "$1" >/dev/null
    out="$(wrk -t2 -c"$connections" -d"${seconds}s" --latency -H "X-API-Key: $key" "$1")"
    local rps p99 bad
    rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
    p99="$(awk '$1 == "99%" {print $2}' <<<"$out")"
    bad="$(awk '/Non-2xx/ {print $NF}' <<<"$out")"
    echo "$rps $p99 ${bad:-0}"
}

echo "load before: $(uptime)"
echo "wrk -t2 -c$connections -d${seconds}s on /api/svgdata (a shoe 60 hands in that stays put); $(nproc) cores"
echo "directly over plain HTTP on loopback; through nginx over TLS, as internet clients poll"
printf '%-34s %12s %10s %8s\n' setup "requests/s" "p99" non-2xx
# A shoe that stays put: 60 hands, the next one a day away.
for count in 1 3; do
    start_instances "$count" --start-hands 60 --hand-interval 86400 --threads 2
    if [ "$count" -eq 1 ]; then
        read -r rps p99 bad < <(measure "http://127.0.0.1:${data_ports[0]}/api/svgdata")
        printf '%-34s %12s %10s %8s\n' "one instance, no nginx" "$rps" "$p99" "$bad"
    fi
    start_nginx
    read -r rps p99 bad < <(measure "https://127.0.0.1:$nginx_port/api/svgdata")
    printf '%-34s %12s %10s %8s\n' "nginx over TLS, $count instance(s)" "$rps" "$p99" "$bad"
    stop_nginx
    stop_instances
done
echo "load after: $(uptime)"

# The cost per hand: three instances and a table dealing every 50 ms, then the database's own
# timings of the dealer's write-and-announce and of each follower's read.
psql -q "$db" -c "SELECT pg_stat_statements_reset()" >/dev/null
start_instances 3 --hand-interval 0.05 --shoe-break 0.05
sleep "$hand_seconds"
stop_instances
echo
echo "publishing, ${hand_seconds} s of a hand every 50 ms with three instances (times in ms, in the database):"
psql -q "$db" -A -F '|' -t -c "
    SELECT CASE WHEN query LIKE '%WITH written%' THEN 'write+notify (dealer)'
                ELSE 'read (each follower)' END,
           calls, round(mean_exec_time::numeric, 3), round(stddev_exec_time::numeric, 3)
      FROM pg_stat_statements
     WHERE query LIKE '%table_snapshot%' AND (query LIKE '%WITH written%' OR query LIKE '%seq >%')
     ORDER BY 1 DESC" | awk -F'|' '{ printf "  %-24s calls %-7s mean %-8s sd %s\n", $1, $2, $3, $4 }'
psql -q "$db" -A -t -c "SELECT 'snapshot now: ' || hands || ' hands, ' ||
    length(marks_body) + length(predictions_body) || ' bytes of bodies' FROM table_snapshot"
