#!/usr/bin/env python3
"""Tally of a soak folder: one line per match and the sum of every problem the
match harness counts. When the engine plays itself both sides are the
engine, so the opponent's problems count as the engine's too."""
import json
import os
import sys

PROBLEMS = ["illegal_move", "time_forfeit", "crash", "false_claim", "stall"]


def main(folder):
    rows, totals = [], {"games": 0, "sanitizer": 0, "unfinished": 0, "bad_exit": 0,
                        "rejected_move": 0, "sanitizer_lines": 0}
    totals.update({p: 0 for p in PROBLEMS})
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name, "summary.json")
        if not os.path.isfile(path):
            continue
        with open(path) as f:
            s = json.load(f)
        sides = ["engine", "opponent"] if s["opponent"].startswith(s["engine"]) else ["engine"]
        games = s["games_scored"]
        totals["games"] += games
        if name.startswith("san-"):
            totals["sanitizer"] += games
        problems = {p: sum(s["problems"][p][side] for side in sides) for p in PROBLEMS}
        for p in PROBLEMS:
            totals[p] += problems[p]
        totals["unfinished"] += s["unfinished"]
        totals["bad_exit"] += sum(s["processes"][side]["died_mid_game"] +
                                  s["processes"][side]["bad_exit_after_quit"] for side in sides)
        totals["rejected_move"] += sum(s["protocol"][side]["rejected_our_move"] for side in sides)
        totals["sanitizer_lines"] += sum(s["protocol"][side]["sanitizer_lines"] for side in sides)
        rows.append(f"{name:26} {s['variant']:10} {s['opponent'][:14]:14} {s['tc']:12} "
                    f"{games:3}/{s['games_wanted']:<3} +{s['wins']} ={s['draws']} -{s['losses']}  "
                    + " ".join(f"{p}={problems[p]}" for p in PROBLEMS if problems[p]))
    print("\n".join(rows))
    print(f"total: {totals['games']} games ({totals['sanitizer']} with the sanitizer build); "
          + ", ".join(f"{k} {v}" for k, v in totals.items() if k not in ("games", "sanitizer")))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "soak")
