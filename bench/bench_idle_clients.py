#!/usr/bin/env python3
"""Holds connections open on a service while a load test runs beside them.

  bench_idle_clients.py HOST:PORT[,HOST:PORT...] IDLE SLOW SECONDS

IDLE connections each make one request and keep the connection alive without
sending more; SLOW connections send a request header one byte every 2 s. The
addresses are used in turn. Every connection a server closes is opened
again, so the count holds for SECONDS. At the end it prints one line:
IDLE_CLIENTS opened=N reopened=N failed=N.
"""
import asyncio
import sys

HEALTH = b"GET /health HTTP/1.1\r\nHost: bench\r\n\r\n"
SLOW = b"GET /service/hints?platform=Linux&game_sid=tarnhold HTTP/1.1\r\nHost: bench\r\nX-Pad: " + b"a" * 4000

stats = {"opened": 0, "reopened": 0, "failed": 0}


async def hold(host, port, until, talk):
    """Keeps one connection to host:port open until `until`, opening it again
    whenever the server closes it; `talk(reader, writer)` is what it does
    while open."""
    loop = asyncio.get_running_loop()
    first = True
    while loop.time() < until:
        try:
            reader, writer = await asyncio.open_connection(host, port)
        except OSError:
            stats["failed"] += 1
            await asyncio.sleep(0.5)
            continue
        stats["opened" if first else "reopened"] += 1
        first = False
        try:
            await talk(reader, writer)
        except (OSError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, asyncio.TimeoutError):
            pass
        writer.close()


async def idle(host, port, until):
    loop = asyncio.get_running_loop()

    async def talk(reader, writer):
        writer.write(HEALTH)
        await writer.drain()
        await reader.readuntil(b"\r\n\r\n")
        # Kept alive and silent until the server closes it or time is up
        # (the reply's body is read with the rest: up to the end).
        await asyncio.wait_for(reader.read(), max(0.1, until - loop.time()))

    await hold(host, port, until, talk)


async def slow(host, port, until):
    loop = asyncio.get_running_loop()

    async def talk(reader, writer):
        for i in range(len(SLOW)):
            if loop.time() >= until or reader.at_eof():
                break
            writer.write(SLOW[i:i + 1])
            await writer.drain()
            await asyncio.sleep(2)

    await hold(host, port, until, talk)


async def main():
    targets = []
    for t in sys.argv[1].split(","):
        host, port = t.rsplit(":", 1)
        targets.append((host, int(port)))
    idle_count, slow_count, seconds = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    until = asyncio.get_running_loop().time() + seconds
    tasks = []
    for i in range(idle_count):
        tasks.append(asyncio.create_task(idle(*targets[i % len(targets)], until)))
        if i % 500 == 499:
            await asyncio.sleep(0.05)  # a ramp, not one burst of SYNs
    for i in range(slow_count):
        tasks.append(asyncio.create_task(slow(*targets[i % len(targets)], until)))
    await asyncio.gather(*tasks)
    print("IDLE_CLIENTS opened=%(opened)d reopened=%(reopened)d failed=%(failed)d" % stats, flush=True)


if __name__ == "__main__":
    asyncio.run(main())
