#!/usr/bin/env bash
# Load and abuse of one obrix-server on loopback: 1,000 keep-alive pollers (wrk) alone and then
# alongside malformed and oversized requests, byte-a-second clients and a sign-in brute force;
# then, on a second server, a slow-header flood of the data port while people sign in.
#
# Shows the pollers' throughput and p99 with and without the abuse, what the brute force and the
# broken requests got, the owner's sign-ins during a distributed guessing attack on their
# account and how many guesses a second it got checked (the account's allowance), the server's
# resident memory during a flood of endless chunk extensions, sign-in answer times with the
# hashing queue full, that the accounts are unchanged, the server's resident memory over the
# run, the sign-in throttle's memory after a million distinct names and a million marks, and
# sign-in latency and the pollers' p99 before, during and after the flood. About five minutes;
# not part of the test suite. Exits non-zero when a check fails.
#
# usage: server/bench/abuse.sh [path/to/obrix-server]
#   ABUSE_WRK_SECONDS (default 20), ABUSE_CONNECTIONS (1000), ABUSE_SLOW_CLIENTS (200),
#   ABUSE_BRUTE_ATTEMPTS (3000), ABUSE_MALFORMED_RATE (200 a second),
#   ABUSE_DISTRIBUTED_SECONDS (30), ABUSE_THROTTLE_MEMORY (path to obrix-throttle-memory,
#   default: beside the server's build, in server/bench/),
#   ABUSE_FLOOD_CONNECTIONS (3000), ABUSE_FLOOD_SECONDS (25)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
server_bin="${1:-$here/../../build-sload/server/src/obrix-server}"
wrk_seconds="${ABUSE_WRK_SECONDS:-20}"
connections="${ABUSE_CONNECTIONS:-1000}"
slow_clients="${ABUSE_SLOW_CLIENTS:-200}"
brute_attempts="${ABUSE_BRUTE_ATTEMPTS:-3000}"
malformed_rate="${ABUSE_MALFORMED_RATE:-200}"
distributed_seconds="${ABUSE_DISTRIBUTED_SECONDS:-30}"
throttle_memory_bin="${ABUSE_THROTTLE_MEMORY:-$(dirname "$server_bin")/../bench/obrix-throttle-memory}"
flood_connections="${ABUSE_FLOOD_CONNECTIONS:-3000}"
flood_seconds="${ABUSE_FLOOD_SECONDS:-25}"
# The slow clients must outlast the server's 10 s request time-out to show it.
abuse_seconds=$((wrk_seconds + 18))
key="abuse_$(date +%s)_key"
password="right horse battery staple"

for tool in wrk python3 curl; do
    command -v "$tool" >/dev/null || { echo "abuse: $tool is missing" >&2; exit 1; }
done
[ -x "$server_bin" ] || { echo "abuse: no obrix-server at $server_bin; build first" >&2; exit 1; }

# wrk's connections, the slow clients and the server's side of all of them.
ulimit -n "$(ulimit -Hn)"
need=$((2 * (connections + slow_clients) + 200))
[ "$need" -gt $((2 * (connections + flood_connections) + 200)) ] ||
    need=$((2 * (connections + flood_connections) + 200))
if [ "$(ulimit -n)" != unlimited ] && [ "$(ulimit -n)" -lt "$need" ]; then
    echo "abuse: the open-file limit $(ulimit -n) is below the $need this run needs" >&2
    exit 1
fi

work="$(mktemp -d)"
server_pid=""
sampler_pid=""
flood_server_pid=""
cleanup() {
    [ -n "$sampler_pid" ] && kill "$sampler_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    [ -n "$flood_server_pid" ] && kill "$flood_server_pid" 2>/dev/null &&
        wait "$flood_server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
db="$work/accounts.db"
failures=0
fail() {
    echo "CHECK FAILED: $*"
    failures=$((failures + 1))
}

# Accounts: the brute force's victim, a bystander, and three more in other states.
add_user() {  # name [flags...]
    local name=$1
    shift
    printf '%s\n' "$password" | "$server_bin" user add "$name" --password-stdin --db "$db" "$@" \
        >/dev/null
}
add_user minji --phone 010-1234-5678
add_user jisu
add_user doyun --phone 010-9876-5432
add_user seoyeon --expires 2020-01-01
add_user haneul
"$server_bin" user disable haneul --db "$db" >/dev/null
accounts_snapshot() {  # every column, password hashes included, as text
    python3 - "$db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
for row in db.execute("SELECT * FROM accounts ORDER BY id"):
    print("|".join(map(str, row)))
PY
}
"$server_bin" user list --db "$db" >"$work/list.before"
accounts_snapshot >"$work/rows.before"

mkfifo "$work/server.out"
# Every client here comes from 127.0.0.1, wrk's pollers included: one address gets room for all.
"$server_bin" serve --login-listen 127.0.0.1:0 --data-listen 127.0.0.1:0 --db "$db" \
    --token-secret-file "$work/token.secret" --api-key "$key" --seed 1 --start-hands 30 \
    --hand-interval 1 --shoe-break 5 --threads 2 --metrics-listen 127.0.0.1:0 \
    --max-connections $((2 * (connections + slow_clients) + 1000)) \
    --max-connections-per-address $((connections + slow_clients + 500)) \
    >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
exec 3<"$work/server.out"
read -r -t 30 listening <&3 || { echo "abuse: obrix-server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
login_port="$(sed -E 's/.*login http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$listening")"
data_port="$(sed -E 's/.*data http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$listening")"
metrics_port="$(sed -E 's/.*metrics http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$listening")"
poll_url="http://127.0.0.1:$data_port/api/svgdata"
echo "obrix-server pid $server_pid: $listening"
echo "on $(nproc) cores shared with other work: the figures are noisy"

# Resident memory and open descriptors every 2 s, labelled with the phase of the run.
echo idle >"$work/phase"
(
    start=$(date +%s%N)
    while kill -0 "$server_pid" 2>/dev/null; do
        rss=$(awk '/^VmRSS/ {print $2}' "/proc/$server_pid/status" 2>/dev/null || true)
        fds=$(ls "/proc/$server_pid/fd" 2>/dev/null | wc -l)
        printf '%6s %-11s %8s %6s\n' "$((($(date +%s%N) - start) / 1000000000))" \
            "$(cat "$work/phase")" "$rss" "$fds" >>"$work/rss"
        sleep 2
    done
) &
sampler_pid=$!

# "1.23ms", "850.00us", "1.02s" -> milliseconds
to_ms() {
    awk -v v="$1" 'BEGIN {
        n = v + 0
        if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n = n; else if (v ~ /m$/) n *= 60000; else if (v ~ /s$/) n *= 1000
        printf "%.2f", n
    }'
}
pollers() {  # label [url] [seconds] -> one line: label, requests/s, p99 ms, non-2xx, socket errors
    local label="$1" url="${2:-$poll_url}" seconds="${3:-$wrk_seconds}"
    local out
    out="$(wrk -t2 -c"$connections" -d"${seconds}s" --latency -H "X-API-Key: $key" "$url")"
    echo "$out" >"$work/wrk.$label"
    local rps p99 non2xx errors
    rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
    p99="$(to_ms "$(awk '$1 == "99%" {print $2}' <<<"$out")")"
    non2xx="$(awk '/Non-2xx/ {print $NF}' <<<"$out")"
    errors="$(awk -F'Socket errors: ' '/Socket errors/ {print $2}' <<<"$out")"
    printf '%-14s %12s %10s %8s   %s\n' "$label" "$rps" "$p99" "${non2xx:-0}" "${errors:-none}"
    [ -z "$non2xx" ] || fail "$label: $non2xx answers to the pollers were not 200"
}

# A distributed guessing attack on one account: guesses from many addresses, each below its
# own limit, while the owner signs in every 2 s from the address they last signed in from (and
# once from a new one). Every one of the owner's sign-ins must succeed.
owner_during_distributed_attack() {  # owner
    local owner=$1
    echo distributed >"$work/phase"
    if ! python3 "$here/distributed_guessing.py" --login-port "$login_port" --owner "$owner" \
        --password "$password" --seconds "$distributed_seconds" >"$work/distributed.json"; then
        fail "the distributed guessing attack did not run: $(cat "$work/distributed.json")"
        return
    fi
    echo idle >"$work/phase"
    echo "distributed guessing at $owner for ${distributed_seconds} s" \
        "(server/bench/distributed_guessing.py):"
    python3 - "$work/distributed.json" <<'PY' || failures=$((failures + 1))
import json, sys
report = json.load(open(sys.argv[1]))
attack = report["attack"]
print(f"  attackers: {attack['guesses']} wrong passwords from {attack['addresses']} addresses, "
      f"answered {attack['statuses']}")
print(f"  guesses answered {attack['answered_per_second']} a second; checked (401) "
      f"{attack['checked_per_second']} a second (the account's allowance: 5 at once, then 1 a "
      f"second); checked in each second: {attack['checked_by_second']}")
owner = report["owner"]
usual = [t for t in owner if t["from"] == "their usual address"]
good = [t for t in usual if t["status"] == 200]
seconds = sorted(t["seconds"] for t in usual)
print(f"  owner from their usual address: {len(good)} of {len(usual)} sign-ins succeeded, "
      f"answered in {seconds[0]:.2f} to {seconds[-1]:.2f} s" if seconds else
      "  owner from their usual address: no sign-in")
for fresh in (t for t in owner if t["from"] == "a new address"):
    print(f"  owner from a new address: {fresh['status']} after {fresh['tries']} tries in "
          f"{fresh['seconds']:.2f} s (429 while the attack kept the allowance used up)")
ok = bool(usual) and len(good) == len(usual)
seconds_run = report["seconds"]
if attack["statuses"].get("401", 0) > 5 + 1 + seconds_run:
    ok = False
    print(f"CHECK FAILED: more guesses checked than the allowance gives in {seconds_run} s")
if not ok:
    print(f"CHECK FAILED: not every sign-in of the owner from their usual address succeeded: {usual}")
sys.exit(0 if ok else 1)
PY
}

# Connections whose chunked request has a chunk extension that never ends, on both listeners,
# reconnecting as soon as they are let go: the server's resident memory must stay within a few
# MB of its idle size (each connection buffers at most 20 KiB).
chunk_extension_flood() {
    echo chunk-flood >"$work/phase"
    python3 "$here/pressure_clients.py" chunk-flood --login-port "$login_port" \
        --data-port "$data_port" --server-pid "$server_pid" --connections 16 --seconds 15 \
        >"$work/chunk-flood.json" || { fail "the chunk-extension flood did not run"; return; }
    echo idle >"$work/phase"
    python3 - "$work/chunk-flood.json" <<'PY' || failures=$((failures + 1))
import json, sys
r = json.load(open(sys.argv[1]))
rss = r["resident_kb"]
print(f"chunk-extension flood: {r['connections_at_once']} connections at once for "
      f"{r['seconds']:.0f} s over both listeners, {r['requests']} requests: {r['fates']}")
print(f"  each connection was cut off after at most {r['sent_per_request_kib']['max']} KiB "
      f"written (median {r['sent_per_request_kib']['median']} KiB, most of it in the kernel's "
      f"socket buffers: the server reads 20 KiB, then throws away up to 1 MiB while it closes)")
print(f"  resident memory: {rss['idle'] / 1024:.1f} MB idle before; {rss['min'] / 1024:.1f} to "
      f"{rss['max'] / 1024:.1f} MB during ({rss['samples']} samples, every 0.1 s)")
# The connections still sending when the flood's time ran out are not counted against it.
cut_off = r["requests"] - r["fates"].get("still open at the end", 0)
ok = rss["max"] - rss["idle"] < 16 * 1024 and r["sent_per_request_kib"]["max"] < 64 * 1024 and \
    cut_off >= 10 * r["connections_at_once"]
if not ok:
    print("CHECK FAILED: the flood grew the server by 16 MB or more, or a connection went on "
          "taking it")
sys.exit(0 if ok else 1)
PY
}

# Thirty sign-ins at once, each for a name of its own from an address of its own, so every one
# is checked and the two hashing threads have a full queue: the answers must leave as their
# checks end, spread over the time the checks take, not together when the queue has drained.
full_hashing_queue() {
    echo full-queue >"$work/phase"
    python3 "$here/pressure_clients.py" queue --login-port "$login_port" --sign-ins 30 \
        >"$work/queue.json" || { fail "the sign-ins with a full queue did not run"; return; }
    echo idle >"$work/phase"
    python3 - "$work/queue.json" <<'PY' || failures=$((failures + 1))
import json, sys
r = json.load(open(sys.argv[1]))
times = r["seconds"]
print(f"sign-ins with the hashing queue full: {r['sign_ins']} at once, answered {r['statuses']}")
print(f"  answers after (s): {' '.join(f'{t:.2f}' for t in times)}")
print(f"  first {r['first']:.2f} s, median {r['median']:.2f} s, last {r['last']:.2f} s; at most "
      f"{r['most_within_100_ms']} answers within any 100 ms")
ok = r["statuses"] == {"401": r["sign_ins"]} and r["median"] < 0.75 * r["last"] and \
    r["most_within_100_ms"] <= r["sign_ins"] // 3
if not ok:
    print("CHECK FAILED: the answers did not spread as the checks ended (or were not all 401)")
sys.exit(0 if ok else 1)
PY
}

# The throttle's resident memory after 1,000,000 distinct names (and after a second million,
# to show it stays put, and a million sign-ins leaving marks): the server's in-memory throttle in
# a program of its own, since a million names cost a million Argon2id checks over HTTP.
throttle_memory() {
    if [ ! -x "$throttle_memory_bin" ]; then
        fail "no obrix-throttle-memory at $throttle_memory_bin; build the target or set ABUSE_THROTTLE_MEMORY"
        return
    fi
    echo "throttle memory ($throttle_memory_bin 1000000):"
    "$throttle_memory_bin" 1000000 | tee "$work/throttle-memory" | sed 's/^/  /'
    awk '/after/ {
            for (i = 1; i <= NF; ++i) if ($i == "entries") entries = $(i - 1)
            if (entries > capacity) over = 1
            for (i = 1; i <= NF; ++i) if ($i == "resident") rss[++n] = $(i + 1)
            if ($0 !~ /the block set before: holds/) gone = 1
         }
         /room for/ { capacity = $4 + $7 }
         END {
            if (n != 3 || over || gone || rss[2] > rss[1] * 1.1 + 1) exit 1
         }' "$work/throttle-memory" ||
        fail "the throttle grew past its bounds, kept growing after the first million, or a block ended"
}

sleep 4
curl -sf -H "X-API-Key: $key" "$poll_url" -o /dev/null || fail "the first poll was not answered"
wrk -t2 -c"$connections" -d2s -H "X-API-Key: $key" "$poll_url" >/dev/null  # warm-up
echo
echo "pollers: wrk -t2 -c$connections -d${wrk_seconds}s --latency $poll_url"
printf '%-14s %12s %10s %8s   %s\n' phase "requests/s" "p99 (ms)" "non-2xx" "socket errors"
echo baseline >"$work/phase"
pollers "without abuse"

echo abuse >"$work/phase"
python3 "$here/abuse_clients.py" --login-port "$login_port" --data-port "$data_port" \
    --key "$key" --victim minji --bystander jisu --password "$password" \
    --seconds "$abuse_seconds" --malformed-rate "$malformed_rate" \
    --slow-clients "$slow_clients" --brute-attempts "$brute_attempts" >"$work/abuse.json" &
abuse_pid=$!
sleep 3  # the slow clients connected and the brute force under way
pollers "during abuse"
wait "$abuse_pid" || fail "the abuse clients failed"
echo after >"$work/phase"
curl -sf -H "X-API-Key: $key" "$poll_url" -o /dev/null || fail "a poll after the abuse was not answered"
sleep 14
echo recovery >"$work/phase"
pollers "after abuse"
echo idle >"$work/phase"
sleep 4

echo
python3 - "$work/abuse.json" <<'PY' || failures=$((failures + 1))
import json, sys
report = json.load(open(sys.argv[1]))
ok = True
bad = report["malformed"]
print(f"malformed and oversized requests: {bad['requests']} sent")
for name, answers in bad["answers"].items():
    print(f"  {name:32} {answers}")
if bad["unexpected"]:
    ok = False
    print(f"CHECK FAILED: unexpected answers {bad['unexpected']}")
slow = report["slow"]
print(f"byte-a-second clients: {slow['clients']}: {slow['fates']}, closed after "
      f"{slow['closed_after_seconds']['min']} to {slow['closed_after_seconds']['max']} s")
if slow["fates"].get("closed by server", 0) != slow["clients"]:
    ok = False
    print("CHECK FAILED: the server did not close every byte-a-second client")
brute = report["brute_force"]
print(f"brute force on one account from 127.0.0.1: {brute['attempts']} wrong passwords: "
      f"{brute['statuses']}, the first 429 at attempt {brute['first_429_at_attempt']}")
if brute["statuses"].get("200"):
    ok = False
    print("CHECK FAILED: a wrong password signed in")
print("after the brute force:")
for check in report["after_brute_force"]:
    got = check.get("status", check.get("statuses"))
    want = check["expected"]
    good = check["ok"] if "ok" in check else got == want
    ok = ok and good
    print(f"  {check['check']:48} {got} (expected {want}){'' if good else '  CHECK FAILED'}")
sys.exit(0 if ok else 1)
PY

echo
owner_during_distributed_attack doyun

echo
chunk_extension_flood

echo
full_hashing_queue

# What the server's metrics page says after all that: every sample but the histograms' buckets
# and the counts still at zero.
echo
echo "metrics (GET http://127.0.0.1:$metrics_port/metrics), without buckets and zeros:"
if curl -sf "http://127.0.0.1:$metrics_port/metrics" -o "$work/metrics"; then
    grep -v -e '^#' -e '_bucket{' -e ' 0$' "$work/metrics" | sed 's/^/  /'
    if command -v promtool >/dev/null; then
        promtool check metrics <"$work/metrics" || fail "promtool finds fault with the metrics page"
    fi
else
    fail "the metrics listener did not answer"
fi

"$server_bin" user list --db "$db" >"$work/list.after"
accounts_snapshot >"$work/rows.after"
echo
echo "accounts (obrix-server user list) before and after:"
cat "$work/list.after"
if cmp -s "$work/list.before" "$work/list.after" && cmp -s "$work/rows.before" "$work/rows.after"; then
    echo "unchanged: the list and every stored column, password hashes included"
else
    fail "the accounts changed"
    diff "$work/rows.before" "$work/rows.after" || true
fi

kill -TERM "$server_pid"
server_status=0
wait "$server_pid" || server_status=$?
server_pid=""
kill "$sampler_pid" 2>/dev/null || true
sampler_pid=""
[ "$server_status" -eq 0 ] || fail "obrix-server exited with $server_status"
echo
echo "server log: $(grep -c 'sign-in blocked' "$work/server.log") blocks begun (each logged once)," \
    "$(grep -c 'wrong credentials' "$work/server.log") wrong passwords checked," \
    "$(grep -c ' warning ' "$work/server.log") warnings in all; exit status $server_status"
grep ' warning ' "$work/server.log" | grep -v -e 'sign-in blocked' -e 'demo default' | sort |
    uniq -c | head -5 || true

# A slow-header flood on the data port of a server of its own, with connection limits small
# enough for one machine to reach: 4,000 connections in all (a tenth kept for the login
# listener), 1,200 from one address so that wrk's pollers, all from 127.0.0.1, fit. The flood
# comes from 50 addresses, each connection trickling its headers a byte a second and coming
# back as soon as it is let go; the pollers connect first, as real pollers would have. Sign-ins
# on the login port are timed before and during the flood; the pollers' p99 before, during and
# after it.
slow_header_flood() {
    local db="$work/flood.db" out="$work/flood.out" log="$work/flood.log"
    printf '%s\n' "$password" | "$server_bin" user add yuna --password-stdin --db "$db" >/dev/null
    mkfifo "$out"
    "$server_bin" serve --login-listen 127.0.0.1:0 --data-listen 127.0.0.1:0 --db "$db" \
        --token-secret-file "$work/flood.secret" --api-key "$key" --seed 2 --start-hands 30 \
        --hand-interval 1 --shoe-break 5 --threads 2 --max-connections 4000 \
        --max-connections-per-address 1200 >"$out" 2>"$log" &
    flood_server_pid=$!
    exec 4<"$out"
    local listening
    read -r -t 30 listening <&4 || { fail "the flood's server did not start"; return; }
    local login_port data_port url
    login_port="$(sed -E 's/.*login http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$listening")"
    data_port="$(sed -E 's/.*data http:\/\/127\.0\.0\.1:([0-9]+).*/\1/' <<<"$listening")"
    url="http://127.0.0.1:$data_port/api/svgdata"
    local poll_seconds=$((flood_seconds - 6))
    flood_pollers() { pollers "$1" "$url" "$poll_seconds"; }

    echo
    echo "slow-header flood: obrix-server --max-connections 4000 (400 kept for sign-ins)" \
        "--max-connections-per-address 1200; $flood_connections flood connections from 50" \
        "addresses, ${flood_seconds} s"
    local probe=("$here/flood_clients.py" sign-ins --login-port "$login_port" --username yuna
        --password "$password")
    # The usual sign-in time, with nothing else going on.
    python3 "${probe[@]}" --seconds 5 >"$work/sign-ins.quiet.json"
    printf '%-14s %12s %10s %8s   %s\n' phase "requests/s" "p99 (ms)" "non-2xx" "socket errors"
    wrk -t2 -c"$connections" -d2s -H "X-API-Key: $key" "$url" >/dev/null  # warm-up
    # Sign-ins beside the pollers alone, then beside pollers and flood: on a machine this size
    # they share the processors, so the first is the fair comparison for the second.
    flood_pollers "before flood" >"$work/flood.before" &
    local pollers_pid=$!
    sleep 4
    python3 "${probe[@]}" --seconds $((poll_seconds - 5)) >"$work/sign-ins.pollers.json"
    wait "$pollers_pid" || true
    cat "$work/flood.before"
    flood_pollers "during flood" >"$work/flood.during" &
    pollers_pid=$!
    sleep 1  # the pollers connected
    python3 "$here/flood_clients.py" flood --data-port "$data_port" \
        --connections "$flood_connections" --sources 50 --seconds "$flood_seconds" \
        >"$work/flood.json" &
    local flood_pid=$!
    sleep 3  # the flood in place
    python3 "${probe[@]}" --seconds $((poll_seconds - 5)) >"$work/sign-ins.flood.json"
    wait "$pollers_pid" || true
    cat "$work/flood.during"
    cat "$work/flood.before" "$work/flood.during" | grep -q "CHECK FAILED" && failures=$((failures + 1))
    wait "$flood_pid" || fail "the flood clients failed"
    flood_pollers "after flood"

    python3 - "$work/sign-ins.quiet.json" "$work/sign-ins.pollers.json" \
        "$work/sign-ins.flood.json" "$work/flood.json" <<'PY' ||
import json, sys
quiet, pollers, during, flood = (json.load(open(name)) for name in sys.argv[1:5])
ok = True
def line(label, s):
    times = "" if "median_ms" not in s else \
        f"median {s['median_ms']} ms, p90 {s['p90_ms']} ms, max {s['max_ms']} ms"
    print(f"  {label:24} {s['statuses']}  {times}")
print("sign-ins on the login port (a new connection each, every 0.5 s):")
line("with nothing going on", quiet)
line("beside the pollers", pollers)
line("beside pollers and flood", during)
if set(during["statuses"]) != {"200"}:
    ok = False
    print("CHECK FAILED: a sign-in during the flood did not succeed")
later = flood["closed_later_seconds"]
print(f"flood: {flood['opened']} connections taken by the kernel, at most "
      f"{flood['most_open_at_once']} open at once; {flood['closed_within_5_s']} closed within "
      f"5 s (refused by the limits), {flood['closed_later']} cut off while trickling after "
      f"{later.get('min')} to {later.get('max')} s")
if flood["answered"]:
    ok = False
    print(f"CHECK FAILED: {flood['answered']} trickled requests were answered")
if later and later["max"] > 15:
    ok = False
    print("CHECK FAILED: a trickling connection was held well past the 10 s request deadline")
sys.exit(0 if ok else 1)
PY
        failures=$((failures + 1))
    echo "flood's server log: $(grep -c 'refusing connections' "$log") lines about refused connections"
    grep 'refusing connections' "$log" | head -3 || true
    kill -TERM "$flood_server_pid"
    local status=0
    wait "$flood_server_pid" || status=$?
    flood_server_pid=""
    exec 4<&-
    [ "$status" -eq 0 ] || fail "the flood's obrix-server exited with $status"
}
slow_header_flood

echo
echo "resident memory (VmRSS) and open descriptors of obrix-server, every 2 s:"
printf '%6s %-11s %8s %6s\n' "t (s)" phase "RSS (kB)" fds
cat "$work/rss"

echo
throttle_memory

echo
if [ "$failures" -eq 0 ]; then
    echo "abuse: every check passed"
else
    echo "abuse: $failures check(s) failed"
fi
[ "$failures" -eq 0 ]
