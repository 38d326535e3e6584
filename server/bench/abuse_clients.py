#!/usr/bin/env python3
"""Misbehaving clients for abuse.sh, on loopback only: malformed and oversized requests, clients
that send a byte a second, and a sign-in brute force; prints what the server answered as JSON."""

import argparse
import asyncio
import collections
import json
import random
import time

LOGIN_BODY = '{{"username":"{}","password":"{}"}}'


def login_request(username, password, keep_alive=True):
    body = LOGIN_BODY.format(username, password).encode()
    head = (
        "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        f"Content-Length: {len(body)}\r\n" + ("" if keep_alive else "Connection: close\r\n") + "\r\n"
    )
    return head.encode() + body


async def read_answer(reader, timeout):
    """The status of one HTTP answer, or 'closed' when the server closes without one."""
    try:
        head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), timeout)
    except (asyncio.IncompleteReadError, ConnectionError):
        return "closed", b""
    except asyncio.LimitOverrunError:
        return "unreadable", b""
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    length = 0
    for line in lines[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "content-length":
            length = int(value)
    try:
        body = await asyncio.wait_for(reader.readexactly(length), timeout)
    except (asyncio.IncompleteReadError, ConnectionError):
        return "body cut short", b""
    return status, body


async def one_shot(port, payload, source="127.0.0.1", close_early=False, timeout=10):
    """Sends `payload` on a new connection and reads one answer (or the close)."""
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(source, 0))
    except OSError as error:
        return f"connect failed: {error.strerror}"
    try:
        try:
            writer.write(payload)
            await writer.drain()
        except ConnectionError:
            pass  # the server may refuse before all of an oversized request is sent
        if close_early:
            return "sent-and-left"
        status, _ = await read_answer(reader, timeout)
        return status
    except asyncio.TimeoutError:
        return "no answer"
    finally:
        writer.close()


def post_login(body, content_type=b"application/json"):
    return (b"POST /api/login HTTP/1.1\r\nContent-Type: " + content_type +
            b"\r\nContent-Length: " + str(len(body)).encode() +
            b"\r\nConnection: close\r\n\r\n" + body)


def malformed_cases(key):
    """Each case: name, listener ('login' or 'data'), bytes maker, whether to leave at once,
    and the answers it may get."""
    data_get = "GET /api/svgdata HTTP/1.1\r\nHost: x\r\nX-API-Key: " + key + "\r\n"
    return [
        ("random bytes", "data", lambda: random.randbytes(random.randint(1, 2000)) + b"\r\n\r\n",
         False, {400, "closed"}),
        ("bad request line", "login", lambda: b"GARBAGE\r\n\r\n", False, {400}),
        ("HTTP/9.9", "data", lambda: b"GET /api/svgdata HTTP/9.9\r\n\r\n", False, {400}),
        ("header without colon", "data", lambda: (data_get + "Bad Header\r\n\r\n").encode(),
         False, {400}),
        ("NUL in a header", "data", lambda: (data_get + "X-A: a\0b\r\n\r\n").encode(), False,
         {400}),
        ("Content-Length not a number", "login",
         lambda: b"POST /api/login HTTP/1.1\r\nContent-Length: nope\r\n\r\n", False, {400}),
        ("bad chunk size", "login",
         lambda: b"POST /api/login HTTP/1.1\r\nContent-Type: application/json\r\n"
                 b"Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", False, {400}),
        ("64 KiB header", "data",
         lambda: (data_get + "X-Padding: " + "p" * 65536 + "\r\n\r\n").encode(), False, {431}),
        ("3000 headers", "data",
         lambda: (data_get + "".join(f"X-H{i}: v\r\n" for i in range(3000)) + "\r\n").encode(),
         False, {431}),
        ("1 MB declared, 256 KiB sent", "login",
         lambda: b"POST /api/login HTTP/1.1\r\nContent-Type: application/json\r\n"
                 b"Content-Length: 1000000\r\n\r\n" + b"x" * 262144, False, {413}),
        ("chunked body beyond the limit", "login",
         lambda: b"POST /api/login HTTP/1.1\r\nContent-Type: application/json\r\n"
                 b"Transfer-Encoding: chunked\r\n\r\n"
                 + b"".join(b"400\r\n" + b"a" * 1024 + b"\r\n" for _ in range(16)), False, {413}),
        ("body cut short", "login",
         lambda: b"POST /api/login HTTP/1.1\r\nContent-Type: application/json\r\n"
                 b"Content-Length: 100\r\n\r\n{\"user", True, {"sent-and-left"}),
        ("sign-in body not JSON", "login", lambda: post_login(b"user=pass"), False, {400}),
        ("sign-in body invalid UTF-8", "login",
         lambda: post_login(b'{"username":"\xc3\x28","password":"x"}'), False, {400}),
        ("sign-in body nested 4000 deep", "login", lambda: post_login(b"[" * 4000 + b"]" * 4000),
         False, {400}),
        ("sign-in as a form", "login",
         lambda: post_login(b"username=minji", b"application/x-www-form-urlencoded"), False,
         {415}),
        ("wrong access key", "data",
         lambda: b"GET /api/predict HTTP/1.1\r\nX-API-Key: guess\r\nConnection: close\r\n\r\n",
         False, {401}),
        ("unknown path", "data",
         lambda: b"GET /../../etc/passwd HTTP/1.1\r\nConnection: close\r\n\r\n", False, {404}),
        ("wrong method", "data",
         lambda: (data_get.replace("GET", "DELETE") + "Connection: close\r\n\r\n").encode(),
         False, {405}),
    ]


async def malformed(ports, key, seconds, rate, workers):
    """A steady stream of broken requests from several workers, `rate` a second in all."""
    cases = malformed_cases(key)
    seen = collections.defaultdict(collections.Counter)
    unexpected = collections.Counter()
    deadline = time.monotonic() + seconds
    pause = workers / rate

    async def worker():
        while time.monotonic() < deadline:
            name, listener, make, leave, allowed = random.choice(cases)
            answer = await one_shot(ports[listener], make(), close_early=leave)
            seen[name][str(answer)] += 1
            if answer not in allowed:
                unexpected[f"{name}: {answer}"] += 1
            await asyncio.sleep(pause)

    await asyncio.gather(*(worker() for _ in range(workers)))
    return {
        "requests": sum(sum(c.values()) for c in seen.values()),
        "answers": {name: dict(c) for name, c in sorted(seen.items())},
        "unexpected": dict(unexpected),
    }


async def dribble(port, at_once, byte_by_byte, seconds):
    """Sends `at_once`, then `byte_by_byte` a byte a second, until the server closes the
    connection or answers, or `seconds` pass; says which, and after how long."""
    start = time.monotonic()
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
    except OSError as error:
        return {"fate": f"connect failed: {error.strerror}", "after": 0.0}
    heard = asyncio.ensure_future(reader.read(1))
    try:
        writer.write(at_once)
        for byte in byte_by_byte:
            if heard.done() or time.monotonic() - start > seconds:
                break
            writer.write(bytes([byte]))
            await writer.drain()
            await asyncio.wait({heard}, timeout=1.0)
        await asyncio.wait({heard}, timeout=0.5)
        if not heard.done():
            fate = "still open"
        else:
            fate = "answered" if heard.result() else "closed by server"
    except ConnectionError:
        fate = "closed by server"
    finally:
        heard.cancel()
        writer.close()
    return {"fate": fate, "after": round(time.monotonic() - start, 1)}


async def slow(ports, key, count, seconds):
    """`count` clients a byte a second: half send a poll's headers that way, half send a
    sign-in's headers at once and its body that way."""
    poll = ("GET /api/svgdata HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-Key: " + key + "\r\n\r\n")
    head, _, body = login_request("nobody", "x" * 80).partition(b"\r\n\r\n")
    tasks = []
    for i in range(count):
        if i % 2 == 0:
            tasks.append(dribble(ports["data"], b"", poll.encode(), seconds))
        else:
            tasks.append(dribble(ports["login"], head + b"\r\n\r\n", body, seconds))
    results = await asyncio.gather(*tasks)
    fates = collections.Counter(r["fate"] for r in results)
    closed_after = sorted(r["after"] for r in results if r["fate"] == "closed by server")
    return {
        "clients": count,
        "fates": dict(fates),
        "closed_after_seconds": {
            "min": closed_after[0] if closed_after else None,
            "max": closed_after[-1] if closed_after else None,
        },
    }


async def brute_force(port, victim, seconds, attempts, connections):
    """`attempts` wrong passwords for `victim` from 127.0.0.1 over keep-alive connections,
    spread over `seconds`."""
    statuses = collections.Counter()
    first_429 = None
    counter = iter(range(attempts))
    pause = connections * seconds / attempts

    async def attacker():
        nonlocal first_429
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
        try:
            for n in counter:
                writer.write(login_request(victim, f"guess-{n:06d}"))
                await writer.drain()
                status, _ = await read_answer(reader, 30)
                statuses[status] += 1
                if status == 429 and first_429 is None:
                    first_429 = sum(statuses.values())
                if status == "closed":
                    writer.close()
                    reader, writer = await asyncio.open_connection("127.0.0.1", port)
                await asyncio.sleep(pause)
        finally:
            writer.close()

    await asyncio.gather(*(attacker() for _ in range(connections)))
    return {
        "attempts": attempts,
        "statuses": {str(k): v for k, v in sorted(statuses.items(), key=str)},
        "first_429_at_attempt": first_429,
    }


async def sign_in(port, username, password, source):
    return await one_shot(port, login_request(username, password, keep_alive=False), source)


async def throttle_checks(port, victim, bystander, password):
    """What the blocks cover, once the brute force has run: the victim's account from the
    attacker's address and an address that guessed at many names; nobody else. The account
    itself is never blocked: guesses from ever new addresses share its allowance of checks."""
    results = []

    async def check(label, user, guess, source, expected):
        status = await sign_in(port, user, guess, source)
        results.append({"check": label, "status": status, "expected": expected})

    await check("victim, right password, attacker's address", victim, password, "127.0.0.1", 429)
    await check("victim, right password, fresh address", victim, password, "127.0.0.2", 200)
    await check("bystander, right password, attacker's address", bystander, password,
                "127.0.0.1", 200)
    # An attacker who changes address for every guess meets the account's allowance, not a
    # block: five checks at once, then one a second, the rest refused unchecked (429). Ten at
    # a time.
    rotated = collections.Counter()
    gate = asyncio.Semaphore(10)

    async def rotated_guess(i):
        async with gate:
            rotated[str(await sign_in(port, victim, f"rotated-{i}", f"127.0.1.{i}"))] += 1

    began = time.monotonic()
    await asyncio.gather(*(rotated_guess(i) for i in range(1, 21)))
    allowed = 5 + 1 + int(time.monotonic() - began)
    results.append({"check": "victim, wrong passwords from 20 other addresses",
                    "statuses": dict(rotated),
                    "expected": f"401 at most {allowed} times (the allowance), else 429",
                    "ok": set(rotated) <= {"401", "429"} and rotated["401"] <= allowed})
    # One address guessing at 25 different names: each name is under its own limit, so the
    # address's limit (20 failures) is what stops it.
    spray = collections.Counter()
    for i in range(25):
        spray[str(await sign_in(port, f"guess{i:02d}", "wrong password", "127.0.0.9"))] += 1
    results.append({"check": "25 names guessed from one address",
                    "statuses": dict(spray), "expected": {"401": 20, "429": 5}})
    await check("bystander, right password, that address", bystander, password, "127.0.0.9", 429)
    await check("bystander, right password, fresh address", bystander, password, "127.0.0.3",
                200)
    return results


async def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--login-port", type=int, required=True)
    parser.add_argument("--data-port", type=int, required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--victim", required=True)
    parser.add_argument("--bystander", required=True)
    parser.add_argument("--password", required=True, help="both accounts' password")
    parser.add_argument("--seconds", type=float, default=35)
    parser.add_argument("--malformed-rate", type=float, default=200)
    parser.add_argument("--slow-clients", type=int, default=200)
    parser.add_argument("--brute-attempts", type=int, default=3000)
    args = parser.parse_args()
    random.seed(7)
    ports = {"login": args.login_port, "data": args.data_port}

    bad, dribble, brute = await asyncio.gather(
        malformed(ports, args.key, args.seconds, args.malformed_rate, workers=16),
        slow(ports, args.key, args.slow_clients, args.seconds),
        brute_force(args.login_port, args.victim, args.seconds * 0.8, args.brute_attempts, 10),
    )
    checks = await throttle_checks(args.login_port, args.victim, args.bystander, args.password)
    print(json.dumps({"malformed": bad, "slow": dribble, "brute_force": brute,
                      "after_brute_force": checks}, indent=1, ensure_ascii=False))


if __name__ == "__main__":
    asyncio.run(main())
