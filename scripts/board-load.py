#!/usr/bin/env python3
"""Posts one day's replay to a running board again and again, as new players, and prints how
many runs a second it proved and kept (docs/board.md).

    scripts/board-load.py URL REPLAY DATE [--score N] [--runs N] [--at-once N]

URL is the board (http://127.0.0.1:8090), REPLAY a daily run's replay file of DATE (its text
form, as `build/ringshot --headless --daily DATE --record FILE.txt` writes it)."""
import argparse
import json
import secrets
import threading
import time
import urllib.error
import urllib.request


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("url")
    ap.add_argument("replay")
    ap.add_argument("date")
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--at-once", type=int, default=8)
    ap.add_argument("--score", type=int, default=0, help="the score the replay ends with")
    a = ap.parse_args()
    text = open(a.replay).read().strip()
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    counts, lock, times = {}, threading.Lock(), []
    left = [a.runs]

    def post(body):
        req = urllib.request.Request(a.url.rstrip("/") + "/v1/runs", data=body, method="POST")
        try:
            with opener.open(req, timeout=120) as r:
                return r.status, json.loads(r.read())
        except urllib.error.HTTPError as e:
            return e.code, json.loads(e.read() or b"{}")

    def body(player, s):
        return json.dumps({"player": player, "name": "load", "date": a.date, "score": s,
                           "replay": text}).encode()

    score = a.score
    status, r = post(body(secrets.token_hex(16), score))
    if status not in (200, 201):
        raise SystemExit(f"the board refuses the replay ({status}): {r.get('error')}")

    def worker():
        while True:
            with lock:
                if left[0] == 0:
                    return
                left[0] -= 1
            t = time.monotonic()
            status, _ = post(body(secrets.token_hex(16), score))
            with lock:
                counts[status] = counts.get(status, 0) + 1
                times.append(time.monotonic() - t)

    start = time.monotonic()
    threads = [threading.Thread(target=worker) for _ in range(a.at_once)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    secs = time.monotonic() - start
    times.sort()
    kept = counts.get(201, 0)
    print(f"{a.runs} runs in {secs:.2f} s, {a.at_once} at once: {kept / secs:.1f} kept a second; "
          f"answers {dict(sorted(counts.items()))}; "
          f"median {times[len(times) // 2] * 1000:.0f} ms, slowest {times[-1] * 1000:.0f} ms")


if __name__ == "__main__":
    main()
