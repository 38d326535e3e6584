#!/usr/bin/env python3
"""Two more pressures for abuse.sh, on loopback only; each prints what it saw as JSON.

chunk-flood: connections that send a chunked request whose chunk extension never ends, on both
  listeners at once, reconnecting as soon as the server lets one go, while the server's resident
  memory is sampled: it must stay near its idle size, since a connection buffers at most a
  request's headers and body and a little more.
queue: many sign-ins at once, each for a name of its own from an address of its own, so every one
  is checked and the two hashing threads have a full queue: each answer's time since the start,
  which must spread as the checks end rather than come in a batch when the queue drains."""

import argparse
import asyncio
import collections
import json
import statistics
import time

from abuse_clients import login_request, read_answer


def resident_kilobytes(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


async def endless_chunk_extension(port, path, deadline, piece):
    """One connection: a chunked request, then its chunk extension forever; how it ended and
    how many bytes the server took before it."""
    head = (f"POST {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Transfer-Encoding: chunked\r\n\r\n2;ext").encode()
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
    except OSError as error:
        return f"connect failed: {error.strerror}", 0
    sent = 0
    try:
        writer.write(head)
        while time.monotonic() < deadline:
            writer.write(piece)
            await writer.drain()
            sent += len(piece)
        return "still open at the end", sent
    except ConnectionError:
        pass
    finally:
        writer.close()
    status, _ = await read_answer(reader, 1)
    return (f"answered {status}" if isinstance(status, int) else "closed unanswered"), sent


async def chunk_flood(args):
    deadline = time.monotonic() + args.seconds
    piece = b"a" * 65536
    fates = collections.Counter()
    sent = []
    samples = []

    async def worker(port, path):
        while time.monotonic() < deadline:
            fate, took = await endless_chunk_extension(port, path, deadline, piece)
            fates[fate] += 1
            sent.append(took)

    async def sampler():
        while time.monotonic() < deadline:
            samples.append(resident_kilobytes(args.server_pid))
            await asyncio.sleep(0.1)

    idle = resident_kilobytes(args.server_pid)
    targets = [(args.login_port, "/api/login"), (args.data_port, "/api/svgdata")]
    await asyncio.gather(sampler(), *(worker(*targets[i % 2]) for i in range(args.connections)))
    return {
        "seconds": args.seconds,
        "connections_at_once": args.connections,
        "requests": sum(fates.values()),
        "fates": dict(fates),
        "sent_per_request_kib": {"max": round(max(sent, default=0) / 1024),
                                 "median": round(statistics.median(sent or [0]) / 1024)},
        "resident_kb": {"idle": idle, "min": min(samples), "max": max(samples),
                        "samples": len(samples)},
    }


async def queue(args):
    started = time.monotonic()

    async def sign_in(i):
        try:
            reader, writer = await asyncio.open_connection(
                "127.0.0.1", args.login_port, local_addr=(f"127.250.{i // 250}.{i % 250 + 1}", 0))
        except OSError as error:
            return {"status": f"connect failed: {error.strerror}", "seconds": None}
        try:
            writer.write(login_request(f"nobody-{i:03d}", "not the password", keep_alive=False))
            await writer.drain()
            status, _ = await read_answer(reader, 60)
        finally:
            writer.close()
        return {"status": status, "seconds": round(time.monotonic() - started, 3)}

    answers = await asyncio.gather(*(sign_in(i) for i in range(args.sign_ins)))
    times = sorted(a["seconds"] for a in answers if a["seconds"] is not None)
    busiest = max((sum(1 for t in times if start <= t < start + 0.1) for start in times),
                  default=0)
    return {
        "sign_ins": args.sign_ins,
        "statuses": dict(collections.Counter(str(a["status"]) for a in answers)),
        "seconds": times,
        "first": times[0] if times else None,
        "median": statistics.median(times) if times else None,
        "last": times[-1] if times else None,
        "most_within_100_ms": busiest,
    }


async def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="mode", required=True)
    flood = sub.add_parser("chunk-flood")
    flood.add_argument("--login-port", type=int, required=True)
    flood.add_argument("--data-port", type=int, required=True)
    flood.add_argument("--server-pid", type=int, required=True)
    flood.add_argument("--connections", type=int, default=16)
    flood.add_argument("--seconds", type=float, default=15)
    full = sub.add_parser("queue")
    full.add_argument("--login-port", type=int, required=True)
    full.add_argument("--sign-ins", type=int, default=30)
    args = parser.parse_args()
    report = await (chunk_flood(args) if args.mode == "chunk-flood" else queue(args))
    print(json.dumps(report, indent=1))


if __name__ == "__main__":
    asyncio.run(main())
