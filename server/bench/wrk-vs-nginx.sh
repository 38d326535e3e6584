#!/usr/bin/env bash
# Measures /api/svgdata and /api/predict of obrix-server with wrk (1,000 keep-alive connections)
# side by side with nginx serving the very same bytes from static files, in one run, on loopback:
# two obrix-servers, one without the metrics listener (nothing counted) and one with it (every
# request counted and timed), so the cost of counting shows as the difference of their ratios.
# Targets, for both: at least nginx's requests per second, and a p99 latency at most 1.5 times its.
#
# usage: server/bench/wrk-vs-nginx.sh [path/to/obrix-server]
#   BENCH_SECONDS (default 15), BENCH_CONNECTIONS (1000), BENCH_THREADS (2: wrk threads,
#   server threads and nginx workers alike)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
server_bin="${1:-$here/../../build-server/server/src/obrix-server}"
seconds="${BENCH_SECONDS:-15}"
connections="${BENCH_CONNECTIONS:-1000}"
threads="${BENCH_THREADS:-2}"
key="bench_$(date +%s)_key"

for tool in wrk nginx curl; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
[ -x "$server_bin" ] || { echo "bench: no obrix-server at $server_bin; build first" >&2; exit 1; }

# wrk opens one descriptor per connection, and so do both servers.
ulimit -n "$(ulimit -Hn)"
if [ "$(ulimit -n)" != unlimited ] && [ "$(ulimit -n)" -lt $((connections + 100)) ]; then
    echo "bench: the open-file limit $(ulimit -n) is too low for $connections connections" >&2
    exit 1
fi

work="$(mktemp -d)"
server_pids=()
nginx_pid=""
cleanup() {
    for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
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

# A shoe well under way that stays put during the run: 60 hands dealt, the next one a day off.
# wrk's connections all come from 127.0.0.1: that one address gets room for all of them.
start_server() {  # name [flags...] -> sets listening
    local name=$1
    shift
    mkfifo "$work/$name.out"
    "$server_bin" serve --login-listen 127.0.0.1:0 --data-listen 127.0.0.1:0 \
        --db "$work/$name.db" --token-secret-file "$work/token.secret" --api-key "$key" \
        --seed 1 --start-hands 60 --hand-interval 86400 --threads "$threads" \
        --max-connections $((2 * connections + 1000)) --max-connections-per-address $((connections + 100)) \
        "$@" >"$work/$name.out" 2>"$work/$name.log" &
    server_pids+=($!)
    exec {fd}<"$work/$name.out"
    read -r -t 30 listening <&"$fd" || { echo "bench: obrix-server did not start" >&2; cat "$work/$name.log" >&2; exit 1; }
}
data_port_of() { sed -E 's/.*data http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$1"; }
start_server plain
obrix="http://127.0.0.1:$(data_port_of "$listening")"
start_server counted --metrics-listen 127.0.0.1:0
counted="http://127.0.0.1:$(data_port_of "$listening")"
metrics_url="http://127.0.0.1:$(sed -E 's/.*metrics http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$listening")/metrics"

mkdir -p "$work/www"
for endpoint in svgdata predict; do
    curl -sf -H "X-API-Key: $key" "$obrix/api/$endpoint" -o "$work/www/$endpoint.json"
done
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/"*.json

nginx_port="$(free_port)"
mkdir -p "$work/nginx/logs"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $threads;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections $((connections + 512)); }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_timeout 75;
    keepalive_requests 100000000;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        default_type "application/json; charset=utf-8";
        location = /api/svgdata { alias $work/www/svgdata.json; }
        location = /api/predict { alias $work/www/predict.json; }
    }
}
CONF
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
sed -i "1i $user_line" "$work/nginx/nginx.conf"
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 50); do
    curl -sf "http://127.0.0.1:$nginx_port/api/svgdata" -o /dev/null && break
    sleep 0.1
done
nginx_url="http://127.0.0.1:$nginx_port"

# The second server deals the same cards (the same seed) under a shoe id of its own: the same
# number of bytes.
for endpoint in svgdata predict; do
    if ! cmp -s <(curl -sf "$nginx_url/api/$endpoint") <(curl -sf -H "X-API-Key: $key" "$obrix/api/$endpoint"); then
        echo "bench: nginx and obrix-server do not serve the same bytes for $endpoint" >&2
        exit 1
    fi
    if [ "$(curl -sf -H "X-API-Key: $key" "$counted/api/$endpoint" | wc -c)" != "$(stat -c %s "$work/www/$endpoint.json")" ]; then
        echo "bench: the two obrix-servers do not serve bodies of one size for $endpoint" >&2
        exit 1
    fi
done

# "1.23ms", "850.00us", "1.02s" -> milliseconds
to_ms() {
    awk -v v="$1" 'BEGIN {
        n = v + 0
        if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n = n; else if (v ~ /m$/) n *= 60000; else if (v ~ /s$/) n *= 1000
        printf "%.2f", n
    }'
}

measure() {  # url -> "requests_per_second p99_ms"
    local out
    out="$(wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency -H "X-API-Key: $key" "$1")"
    if grep -q "Non-2xx" <<<"$out"; then
        echo "bench: non-2xx answers from $1" >&2
        echo "$out" >&2
        exit 1
    fi
    local rps p99
    rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
    p99="$(awk '$1 == "99%" {print $2}' <<<"$out")"
    echo "$rps $(to_ms "$p99")"
}

echo "obrix-server $obrix (no metrics) and $counted (metrics on) vs nginx $nginx_url:" \
    "wrk -t$threads -c$connections -d${seconds}s, $threads server threads and $threads nginx" \
    "workers, on $(nproc) cores"
printf '%-9s %-15s %10s %14s %12s %11s %10s\n' endpoint server bytes "requests/s" "p99 (ms)" \
    "rps ratio" "p99 ratio"
status=0
for endpoint in svgdata predict; do
    size="$(stat -c %s "$work/www/$endpoint.json")"
    for url in "$obrix" "$counted" "$nginx_url"; do
        wrk -t"$threads" -c"$connections" -d2s -H "X-API-Key: $key" "$url/api/$endpoint" >/dev/null
    done
    read -r nginx_rps nginx_p99 < <(measure "$nginx_url/api/$endpoint")
    printf '%-9s %-15s %10s %14s %12s %11s %10s\n' "$endpoint" nginx "$size" "$nginx_rps" "$nginx_p99" "" ""
    # The two take turns at going first, so that a drift in the machine's load favours neither.
    order="plain counted"
    [ "$endpoint" = predict ] && order="counted plain"
    for which in $order; do
        if [ "$which" = plain ]; then url=$obrix label="obrix"; else url=$counted label="obrix+metrics"; fi
        read -r ours_rps ours_p99 < <(measure "$url/api/$endpoint")
        rps_ratio="$(awk -v a="$ours_rps" -v b="$nginx_rps" 'BEGIN {printf "%.2f", a / b}')"
        p99_ratio="$(awk -v a="$ours_p99" -v b="$nginx_p99" 'BEGIN {printf "%.2f", a / b}')"
        printf '%-9s %-15s %10s %14s %12s %11s %10s\n' "$endpoint" "$label" "$size" "$ours_rps" \
            "$ours_p99" "$rps_ratio" "$p99_ratio"
        if awk -v r="$rps_ratio" -v p="$p99_ratio" 'BEGIN {exit !(r >= 1.0 && p <= 1.5)}'; then
            echo "$endpoint, $label: target met (>= nginx's throughput, p99 <= 1.50 x nginx's)"
        else
            echo "$endpoint, $label: TARGET MISSED (>= nginx's throughput, p99 <= 1.50 x nginx's)"
            status=1
        fi
    done
done
# What the counting server counted: every request wrk sent it, and how long they took.
echo "counted by $metrics_url:"
curl -sf "$metrics_url" | grep -E '^obrix_http_request(s_total|_duration_seconds_(count|sum))\{listener="data",route="/api/(svgdata|predict)"' |
    grep -v ' 0$' | sed 's/^/  /'
exit "$status"
