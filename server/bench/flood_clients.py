#!/usr/bin/env python3
"""A slow-header flood for abuse.sh, on loopback only, and the sign-ins timed beside it; each
in a process of its own, so that the flood's work does not show in the sign-in times.

flood: many connections to the data port, each sending a request's headers a byte a second and
reconnecting as soon as the server lets it go, from many source addresses (127.0.0.0/8 is all
this machine's). sign-ins: someone signs in on the login port every half second, on a new
connection each time, timed from connect to answer. Each prints what happened as JSON."""

import argparse
import asyncio
import collections
import json
import statistics
import time

HEAD = b"GET /api/svgdata HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: "


def login_request(username, password):
    body = json.dumps({"username": username, "password": password}).encode()
    head = (
        "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n"
    )
    return head.encode() + body


async def sign_in(port, username, password, timeout=30):
    """One sign-in on a new connection: (status or failure text, seconds)."""
    started = time.monotonic()
    try:
        reader, writer = await asyncio.wait_for(
            asyncio.open_connection("127.0.0.1", port), timeout)
    except (OSError, asyncio.TimeoutError) as error:
        return f"connect failed: {error}", time.monotonic() - started
    try:
        writer.write(login_request(username, password))
        await writer.drain()
        status_line = await asyncio.wait_for(reader.readline(), timeout)
        await asyncio.wait_for(reader.read(), timeout)  # the rest, up to the close
        parts = status_line.split()
        status = int(parts[1]) if len(parts) > 1 else "closed"
    except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError) as error:
        status = f"failed: {type(error).__name__}"
    finally:
        writer.close()
    return status, time.monotonic() - started


async def sign_ins(port, username, password, seconds, every):
    results = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        tick = time.monotonic()
        results.append(await sign_in(port, username, password))
        await asyncio.sleep(max(0.0, every - (time.monotonic() - tick)))
    return results


class Flood:
    def __init__(self):
        self.opened = 0  # connections the kernel took
        self.held = []   # seconds each connection lasted until the server closed it
        self.open_now = 0
        self.most_open = 0
        self.answered = 0         # got an HTTP answer: must stay 0

    async def one(self, port, source, end):
        while time.monotonic() < end:
            try:
                reader, writer = await asyncio.open_connection(
                    "127.0.0.1", port, local_addr=(source, 0))
            except OSError:
                await asyncio.sleep(0.2)
                continue
            self.opened += 1
            self.open_now += 1
            self.most_open = max(self.most_open, self.open_now)
            started = time.monotonic()
            try:
                writer.write(HEAD)
                while time.monotonic() < end:
                    await writer.drain()
                    try:
                        got = await asyncio.wait_for(reader.read(1024), 1.0)
                    except asyncio.TimeoutError:
                        writer.write(b"x")  # one more header byte a second
                        continue
                    if got.startswith(b"HTTP/"):
                        self.answered += 1
                    break  # closed (or answered) by the server
            except OSError:
                pass
            finally:
                writer.close()
                self.open_now -= 1
            lasted = time.monotonic() - started
            if time.monotonic() >= end:
                break
            self.held.append(lasted)
            if lasted < 1.0:
                await asyncio.sleep(0.5)  # refused at once: again soon, as a flood would


def summary(results):
    times = sorted(t for status, t in results if status == 200)
    statuses = collections.Counter(str(status) for status, _ in results)
    if not times:
        return {"statuses": dict(statuses)}
    return {
        "statuses": dict(statuses),
        "median_ms": round(statistics.median(times) * 1000, 1),
        "p90_ms": round(times[max(0, int(len(times) * 0.9) - 1)] * 1000, 1),
        "max_ms": round(times[-1] * 1000, 1),
    }


async def flood_main(args):
    flood = Flood()
    end = time.monotonic() + args.seconds
    await asyncio.gather(*[
        flood.one(args.data_port, f"127.0.0.{2 + i % args.sources}", end)
        for i in range(args.connections)
    ])
    quick = [t for t in flood.held if t < 5]
    slow = sorted(t for t in flood.held if t >= 5)
    return {
        "connections": args.connections,
        "sources": args.sources,
        "opened": flood.opened,
        "most_open_at_once": flood.most_open,
        # Refused by a limit (closed as soon as the server took it); the time includes the
        # wait in the server's accept queue and this process's own lag.
        "closed_within_5_s": len(quick),
        # Cut off by the request deadline while trickling.
        "closed_later": len(slow),
        "closed_later_seconds": {"min": round(slow[0], 1), "max": round(slow[-1], 1)} if slow else {},
        "answered": flood.answered,
    }


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["flood", "sign-ins"])
    parser.add_argument("--login-port", type=int)
    parser.add_argument("--data-port", type=int)
    parser.add_argument("--username")
    parser.add_argument("--password")
    parser.add_argument("--connections", type=int, default=3000)
    parser.add_argument("--sources", type=int, default=50, help="127.0.0.2 onwards")
    parser.add_argument("--seconds", type=float, default=25)
    parser.add_argument("--sign-in-every", type=float, default=0.5)
    args = parser.parse_args()
    if args.mode == "flood":
        report = await flood_main(args)
    else:
        report = summary(await sign_ins(args.login_port, args.username, args.password,
                                        args.seconds, args.sign_in_every))
    print(json.dumps(report))


if __name__ == "__main__":
    asyncio.run(main())
