#!/usr/bin/env python3
"""Counts, in the xboard protocol logs of match folders, the moves each engine
played right after a fail low ("??") of that move was its last thinking
line: the move the deeper iteration refuted, played because time ran out.

Usage: refuted_moves.py MATCH_DIR...   (folders written by the match harness)
"""
import glob
import re
import sys

THINKING = re.compile(r"^\d+\s+-?\d+\s+\d+\s+\d+\s")

for folder in sys.argv[1:]:
    for side in ("first", "second"):
        moves = refuted = 0
        for log in glob.glob(folder + "/**/xboard-*.debug", recursive=True):
            last_failed_low = False
            for line in open(log, errors="replace"):
                m = re.search(r"<%s\s*:\s*(.*)" % side, line)
                if not m:
                    continue
                text = m.group(1).strip()
                if text.startswith("move "):
                    moves += 1
                    refuted += last_failed_low
                    last_failed_low = False
                elif THINKING.match(text):
                    last_failed_low = text.endswith("??")
        share = 100.0 * refuted / moves if moves else 0.0
        print("%s %s: %d moves, %d after a fail low of the move (%.1f %%)" % (folder, side, moves, refuted, share))
