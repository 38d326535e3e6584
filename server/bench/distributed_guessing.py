#!/usr/bin/env python3
"""A distributed guessing attack on one account, for abuse.sh, on loopback only: attackers
guess wrong passwords from many addresses, each address fewer times than its own limit, while
the account's owner signs in from the address they last signed in from (and once from a new
one, trying again as Retry-After says while refused). Prints, as JSON, what every owner sign-in
got and how long it took, and what the attackers got: how many of their guesses were checked
(401) and refused unchecked (429), in all and second by second."""

import argparse
import asyncio
import collections
import json
import time

from abuse_clients import login_request, one_shot


async def timed_sign_in(port, user, password, source):
    started = time.monotonic()
    status = await one_shot(port, login_request(user, password, keep_alive=False), source,
                            timeout=30)
    return status, time.monotonic() - started


async def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--login-port", type=int, required=True)
    parser.add_argument("--owner", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--owner-address", default="127.0.0.50")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--attackers", type=int, default=12, help="guesses under way at once")
    parser.add_argument("--guesses-per-address", type=int, default=4,
                        help="below the 5 failures that block one address on one account")
    parser.add_argument("--owner-every", type=float, default=2.0, help="seconds")
    args = parser.parse_args()
    port = args.login_port

    # The owner's earlier sign-in, from the address they keep using.
    first, _ = await timed_sign_in(port, args.owner, args.password, args.owner_address)
    if first != 200:
        print(json.dumps({"error": f"the owner's first sign-in got {first}"}))
        return 1

    started = time.monotonic()
    stop_at = started + args.seconds
    attack = collections.Counter()
    checked_by_second = collections.Counter()
    addresses = iter((b, c) for b in range(10, 250) for c in range(1, 255))
    used_addresses = 0

    async def attacker():
        nonlocal used_addresses
        while time.monotonic() < stop_at:
            b, c = next(addresses)
            used_addresses += 1
            for n in range(args.guesses_per_address):
                if time.monotonic() >= stop_at:
                    break
                status, _ = await timed_sign_in(port, args.owner, f"guess-{b}-{c}-{n}",
                                                f"127.{b}.{c}.1")
                attack[str(status)] += 1
                if status == 401:
                    checked_by_second[int(time.monotonic() - started)] += 1

    owner = []

    async def owner_signs_in():
        await asyncio.sleep(args.owner_every / 2)  # the attack under way
        fresh_done = False
        while time.monotonic() < stop_at:
            status, took = await timed_sign_in(port, args.owner, args.password,
                                               args.owner_address)
            owner.append({"from": "their usual address", "status": status,
                          "seconds": round(took, 3)})
            if not fresh_done and time.monotonic() > stop_at - args.seconds / 2:
                # Halfway: from an address the account has never signed in from, again a
                # second after each refusal (its Retry-After) until it gets in or the attack ends.
                tries, began = 0, time.monotonic()
                while True:
                    tries += 1
                    status, _ = await timed_sign_in(port, args.owner, args.password,
                                                    "127.0.0.51")
                    if status != 429 or time.monotonic() >= stop_at:
                        break
                    await asyncio.sleep(1)
                owner.append({"from": "a new address", "status": status, "tries": tries,
                              "seconds": round(time.monotonic() - began, 3)})
                fresh_done = True
            await asyncio.sleep(args.owner_every)

    await asyncio.gather(owner_signs_in(), *(attacker() for _ in range(args.attackers)))
    seconds = time.monotonic() - started
    print(json.dumps({
        "seconds": round(seconds, 1),
        "attack": {"guesses": sum(attack.values()), "addresses": used_addresses,
                   "statuses": dict(attack),
                   "checked_per_second": round(attack["401"] / seconds, 2),
                   "answered_per_second": round(sum(attack.values()) / seconds, 1),
                   "checked_by_second": [checked_by_second[i] for i in range(int(seconds) + 1)]},
        "owner": owner,
    }, indent=1))
    return 0


if __name__ == "__main__":
    raise SystemExit(asyncio.run(main()))
