#!/usr/bin/env python3
"""Measures the balance of the levels with the autoplay bot.

Plays every scene at every skill (and, on the defence map, every tower plan)
for a range of seeds, headless at a fixed time step, each game with a fresh
save folder and its own event log, and prints one markdown table row per
cell in the shape of docs/balance.md's tables: won, unlocks, top, median
final; losses (games lost: how many reach the passing / the top score) and
the best lost score; the best game lost in wave 1; mean time and wave; on
the defence map the share of hits whose score pop-up is hidden (under the
HUD bar or off the view); the shortest wave (seconds from a wave's start to
the next's); on the wave levels the crates and guns seen, the music's
track (median / highest) and the mean final score of games that took a
crate's reward (a cannon upgrade or an explosion) / of those that took
none, with their numbers; with --heights also the highest world y of a shot
and of a sinking pirate):

    tools/balance/measure.py --program build-release/tarnhold \\
        --scenes 2-7 --skills 0,0.5,0.9 --seeds 1-40 --jobs 4
    tools/balance/measure.py --program build-release/tarnhold \\
        --scenes 8 --skills 0.5 --plans ------,LLRR--,RRRRRR --seeds 1-40

The passing and top scores are read from src/progress/HighScores.h, so the
tables follow the game's own thresholds.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
CRATE_ORDER = ["Empty", "Food", "Cannon", "Explosive"]
SCENE_NAMES = {2: "1", 3: "2", 4: "3", 5: "4", 6: "5", 7: "open waters", 8: "defence map"}


def thresholds():
    """The passing (LevelLowest) and top (LevelTop) scores per level number."""
    text = (ROOT / "src/progress/HighScores.h").read_text()
    found = {}
    for name in ("LevelLowest", "LevelTop"):
        m = re.search(name + r"\{([^}]*)\}", text)
        if not m:
            sys.exit("measure: cannot find %s in src/progress/HighScores.h" % name)
        found[name] = [int(v) for v in m.group(1).split(",")]
    return found["LevelLowest"], found["LevelTop"]


def numbers(spec):
    """"1-40" or "2,4,6-7" as a list of whole numbers."""
    out = []
    for part in spec.split(","):
        lo, _, hi = part.partition("-")
        out.extend(range(int(lo), int(hi or lo) + 1))
    return out


def play(program, scene, skill, plan, seed, fixed_dt, timeout):
    """One headless game; the facts of its event log, or an error text."""
    work = pathlib.Path(tempfile.mkdtemp(prefix="tarnhold-balance-"))
    try:
        events = work / "e.jsonl"
        cmd = [program, "--headless", "--autoplay=%g" % skill, "--scene", str(scene),
               "--fixed-dt", str(fixed_dt), "--seed", str(seed), "--events", str(events),
               "--save-dir", str(work / "save")]
        if plan:
            cmd.append("--autoplay-towers=" + plan)
        try:
            run = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return {"error": "seed %d: no end within %d s" % (seed, timeout)}
        if run.returncode != 0:
            return {"error": "seed %d: exit %d: %s" % (seed, run.returncode, run.stderr.strip()[-300:])}
        game = {"crates": set(), "guns": set(), "music": 0, "end": None, "shot": None, "sink": None,
                "waves": [], "rewards": 0, "hits": 0, "hidden": 0}
        for line in events.read_text().splitlines():
            e = json.loads(line)
            kind = e["event"]
            if kind == "game_end":
                game["end"] = e
            elif kind == "crate_drop":
                game["crates"].add(e["type"])
            elif kind == "wave_start":
                game["waves"].append(e["time"])
            elif kind == "crate_reward":
                game["rewards"] += 1
            elif kind == "hit":
                game["hits"] += 1
                game["hidden"] += hidden(e)
            elif kind == "upgrade":
                game["guns"].add(e["gun"])
            elif kind == "music":
                game["music"] = max(game["music"], e["track"])
            elif kind in ("shot", "sink"):
                game[kind] = max(game[kind], e["y"]) if game[kind] is not None else e["y"]
        if game["end"] is None:
            return {"error": "seed %d: the log has no game_end" % seed}
        return game
    finally:
        shutil.rmtree(work, ignore_errors=True)


# The HUD bar covers the screen above this viewport height (its 190 of
# 1920 reference pixels, less a little for the bar's rounded edge).
HUD_BAR_BOTTOM = 0.905


def hidden(hit):
    """A hit whose score pop-up starts under the HUD bar or off the view."""
    if "vy" not in hit:
        return False
    return not (0 <= hit["vx"] <= 1 and 0 <= hit["vy"] <= HUD_BAR_BOTTOM)


def shortest_wave(game):
    """Seconds from one wave's start to the next's, the shortest of a game."""
    w = game["waves"]
    gaps = [b - a for a, b in zip(w, w[1:])]
    return min(gaps) if gaps else None


def percent(part, whole):
    return "%d %%" % round(100.0 * part / whole) if whole else "—"


def highest(games, kind):
    ys = [g[kind] for g in games if g[kind] is not None]
    return "%.2f" % max(ys) if ys else "—"


def row(scene, skill, plan, games, lowest, top, heights):
    ends = [g["end"] for g in games]
    n = len(ends)
    finals = [e["final_score"] for e in ends]
    won = sum(e["result"] == "complete" for e in ends)
    level = ends[0]["level"]
    passing = lowest[level] if 0 <= level < len(lowest) else None
    full = top[level] if 0 <= level < len(top) else None
    lost1 = [e["final_score"] for e in ends if e["result"] == "over" and e["wave"] <= 1]
    crates = set().union(*(g["crates"] for g in games))
    guns = set().union(*(g["guns"] for g in games))
    music = [g["music"] for g in games]
    cells = [SCENE_NAMES.get(scene, str(scene)), "%g" % skill]
    if plan:
        cells.append("`%s`" % plan)
    cells.append(percent(won, n))
    if passing is not None:
        cells.append(percent(sum(f >= passing for f in finals), n))
        cells.append(percent(sum(f >= full for f in finals), n))
    cells.append("%d" % round(statistics.median(finals)))
    if passing is not None:
        lost = [e["final_score"] for e in ends if e["result"] == "over"]
        # Open waters ends as completed every time: no game of it is lost.
        if level != 5:
            cells.append("%d: %d / %d" % (len(lost), sum(f >= passing for f in lost), sum(f >= full for f in lost))
                         if lost else "0")
            cells.append("%d" % max(lost) if lost else "—")
        cells.append("%d (%d)" % (max(lost1), len(lost1)) if lost1 else "—")
    cells.append("%d" % round(statistics.mean(e["time"] for e in ends)))
    cells.append("%.1f" % statistics.mean(e["wave"] for e in ends))
    if plan:
        hits = sum(g["hits"] for g in games)
        cells.append("%.1f %% of %d" % (100.0 * sum(g["hidden"] for g in games) / hits, hits) if hits else "—")
    shortest = [w for w in (shortest_wave(g) for g in games) if w is not None]
    cells.append("%.1f" % min(shortest) if shortest else "—")
    if not plan:
        seen = [c for c in CRATE_ORDER if c in crates]
        cells.append("all four" if len(seen) == 4 else (", ".join(c.lower() for c in seen) or "—"))
        cells.append(", ".join(re.sub(r"(?<=.)([A-Z])", r" \1", g).lower() for g in sorted(guns)) or "—")
        cells.append("%d / %d" % (statistics.median(music), max(music)))
        taken = [g["end"]["final_score"] for g in games if g["rewards"]]
        left = [g["end"]["final_score"] for g in games if not g["rewards"]]
        cells.append("%s / %s" % ("%d (%d)" % (round(statistics.mean(taken)), len(taken)) if taken else "—",
                                  "%d (%d)" % (round(statistics.mean(left)), len(left)) if left else "—"))
    if heights:
        cells.append(highest(games, "shot") + " / " + highest(games, "sink"))
    return "| " + " | ".join(cells) + " |"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", default=str(ROOT / "build-release/tarnhold"))
    ap.add_argument("--scenes", default="2-7", help="build indices, e.g. 2-7 or 8")
    ap.add_argument("--skills", default="0,0.5,0.9")
    ap.add_argument("--plans", default="", help="tower plans for the defence map, comma-separated")
    ap.add_argument("--seeds", default="1-40")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--fixed-dt", type=float, default=0.016)
    ap.add_argument("--heights", action="store_true",
                    help="add a column: the highest world y of a shot and of a sinking pirate")
    ap.add_argument("--timeout", type=int, default=900, help="seconds one game may take")
    args = ap.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.exit("measure: no program at %s (build it first)" % args.program)
    lowest, top = thresholds()
    seeds = numbers(args.seeds)
    plans = [p for p in args.plans.split(",") if p] or [""]
    cells = [(scene, float(skill), plan) for scene in numbers(args.scenes)
             for skill in args.skills.split(",") for plan in plans]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {c: [pool.submit(play, args.program, c[0], c[1], c[2], s, args.fixed_dt, args.timeout)
                       for s in seeds] for c in cells}
        failed = False
        for cell, jobs in futures.items():
            games = [j.result() for j in jobs]
            errors = [g["error"] for g in games if "error" in g]
            for e in errors:
                print("measure: scene %d skill %g %s: %s" % (cell[0], cell[1], cell[2], e), file=sys.stderr)
            failed = failed or bool(errors)
            good = [g for g in games if "error" not in g]
            if good:
                print(row(cell[0], cell[1], cell[2], good, lowest, top, args.heights), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
