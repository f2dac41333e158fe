#!/usr/bin/env bash
# Online end to end: one strikecell-server process on a free loopback port and three
# headless strikecell clients driven by the scripts in SCRIPT_DIR. Two clients with the same
# code meet in one room and show the host's map; a third with another code gets a room of
# its own; stopping the server sends all three back to MenuScene. Every process it starts
# it stops.
#
#   online_end_to_end.sh STRIKECELL STRIKECELL_SERVER SCRIPT_DIR
#
# Exit status: 0 passed, 1 failed, 77 skipped (the client cannot pace scripted frames).
set -uo pipefail

client=$1
server=$2
scripts=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/strikecell-e2e.XXXXXX")
pids=()

cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in "$work"/*.log; do
        [ -f "$f" ] || continue
        echo "---- $(basename "$f")"
        tail -n 60 "$f"
    done
    exit 1
}

# Clients must run their scripts in real time, or their waits pass before the network has
# answered.
if ! "$client" --help 2>&1 | grep -q -- '--realtime'; then
    echo "SKIP: $client has no --realtime option to pace scripted frames"
    exit 77
fi

# A UDP port that nothing on this machine has bound (/proc/net/udp lists ports in hex).
used_ports() {
    local f line
    for f in /proc/net/udp /proc/net/udp6; do
        [ -r "$f" ] || continue
        while read -r _ line _; do
            [[ $line == *:* ]] && echo $((16#${line##*:}))
        done <"$f"
    done
}
free_port() {
    local used p
    used=$(used_ports)
    for _ in $(seq 100); do
        p=$((20000 + RANDOM % 40000))
        grep -qx "$p" <<<"$used" || { echo "$p"; return 0; }
    done
    return 1
}

wait_for() {  # FILE TEXT SECONDS: until FILE holds TEXT
    local deadline=$((SECONDS + $3))
    while ! grep -qF -- "$2" "$1" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

start_server() {
    local port=$1
    "$server" --port "$port" --config "$work/config.json" >"$work/server.log" 2>&1 &
    server_pid=$!
    pids+=("$server_pid")
    sleep 1
    kill -0 "$server_pid" 2>/dev/null
}

write_config() {
    local port=$1 first=5a0c6e1e-3f4b-4c59-9d0e-7b1f2a6c8d01 second=8e7d2b44-91a6-4f3e-b0c5-2d9e6f1a7b02
    local third=c3f9a8d2-5b17-4e60-8a4c-9f0b3d2e6c03 endpoint="{\"host\": \"127.0.0.1\", \"port\": $port}"
    cat >"$work/config.json" <<EOF
{
  "net": {"applications": {"first": "$first", "second": "$second", "third": "$third"},
          "regions": {"asia": $endpoint, "us": $endpoint, "eu": $endpoint},
          "embeddedServer": {"enabled": false}}
}
EOF
}

# A port may be taken between the look and the bind: try a few.
started=0
for _ in 1 2 3 4 5; do
    port=$(free_port) || fail "no free UDP port"
    write_config "$port"
    if start_server "$port"; then started=1; break; fi
done
[ $started = 1 ] || fail "strikecell-server did not start"
echo "server on 127.0.0.1:$port"

declare -A client_pid
start_client() {  # NAME SCRIPT SEED
    "$client" --headless --realtime --script "$scripts/$2" --prefs "$work/$1.db" \
        --config "$work/config.json" --seed "$3" --name "$1" >"$work/$1.log" 2>&1 &
    client_pid[$1]=$!
    pids+=("$!")
}

# The host first, so that the guest finds its room rather than racing it to create one.
start_client host host.txt 1
wait_for "$work/host.log" "e2e: in room" 20 || fail "the host did not get into a room"
start_client guest guest.txt 2
start_client other other.txt 3
for c in host guest other; do
    wait_for "$work/$c.log" "e2e: met" 30 || fail "$c did not reach its room as expected"
done

kill -TERM "$server_pid"
wait "$server_pid" 2>/dev/null

status=0
for c in host guest other; do
    if ! wait "${client_pid[$c]}"; then
        echo "$c failed"
        status=1
    fi
done
[ $status = 0 ] || fail "a client's script failed"
echo "PASS"
