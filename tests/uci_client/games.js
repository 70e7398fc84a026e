#!/usr/bin/env node
// Drives the engine through a UCI client library (node-uci), as an
// analysis interface would: games of the engine against itself in which
// every move comes from a MultiPV 3 analysis, some of them restricted with
// searchmoves, one on the clock with a Move Overhead; then an analysis long
// enough for the current-move lines, Clear Hash, and a refused option. chess.js keeps
// the games and checks every line the engine shows.
//
// Usage: games.js BINARY WORK_DIR. Exits 77 (skipped) when the libraries
// are not installed (npm ci in this folder installs them).
"use strict";

const fs = require("fs");
const path = require("path");

let Engine, Chess;
try {
  ({ Engine } = require("node-uci"));
  ({ Chess } = require("chess.js"));
} catch (e) {
  console.log("SKIP: node-uci and chess.js are not installed (npm ci in " + __dirname + ")");
  process.exit(77);
}

const [binary, work] = process.argv.slice(2).map((a) => path.resolve(a));
const LINES = 3;
const failures = [];

function check(ok, what) {
  if (!ok) failures.push(what);
  return ok;
}

// The engine's UCI moves played on a copy of the game: false at the first
// one that is not legal there.
function legal_line(game, moves) {
  const g = new Chess(game.fen());
  for (const m of moves) {
    try {
      g.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
    } catch (e) {
      return false;
    }
  }
  return true;
}

function uci_moves(game) {
  return game.moves({ verbose: true }).map((m) => m.from + m.to + (m.promotion || ""));
}

// The info lines of a search that carry a line, by depth and line number.
function lines_by_depth(info) {
  const depths = new Map();
  for (const i of info) {
    if (i.pv === undefined || i.multipv === undefined) continue;
    if (!depths.has(i.depth)) depths.set(i.depth, new Map());
    depths.get(i.depth).set(i.multipv, i);
  }
  return depths;
}

// One analysed move: every line legal and within the named moves, the lines
// of a finished depth distinct and as many as there are moves to show, the
// best move the first line's.
async function analysed_move(engine, game, limits, where) {
  const legal = uci_moves(game);
  const result = await engine.go(limits);
  const named = limits.searchmoves || legal;
  check(named.includes(result.bestmove), `${where}: bestmove ${result.bestmove} not among ${named.join(" ")}`);
  for (const i of result.info) {
    if (i.pv === undefined) continue;
    const moves = i.pv.trim().split(/\s+/);
    check(legal_line(game, moves), `${where}: line not legal: ${i.pv}`);
    check(named.includes(moves[0]), `${where}: line outside searchmoves: ${i.pv}`);
    check(i.hashfull >= 0 && i.hashfull <= 1000, `${where}: hashfull missing or out of range`);
  }
  const depths = lines_by_depth(result.info);
  const wanted = Math.min(LINES, named.length);
  const complete = [...depths.entries()].filter(([, l]) => l.size === wanted);
  // A search to a depth shows every line; one on the clock may run out of
  // time before the first depth with lines is whole.
  const must_complete = limits.depth !== undefined && named.length > 1;
  check(complete.length > 0 || !must_complete, `${where}: no depth shows ${wanted} lines`);
  if (complete.length > 0) {
    const [depth, lines] = complete[complete.length - 1];
    const firsts = [...lines.values()].map((l) => l.pv.trim().split(/\s+/)[0]);
    check(new Set(firsts).size === wanted, `${where}: depth ${depth} repeats a first move: ${firsts.join(" ")}`);
    check([...lines.keys()].sort().join() === [...Array(wanted).keys()].map((k) => k + 1).join(),
          `${where}: depth ${depth} line numbers ${[...lines.keys()].join(" ")}`);
    // The search's last word is its first line.
    const one = lines.get(1).pv.trim().split(/\s+/)[0];
    if (depth === Math.max(...depths.keys()))
      check(one === result.bestmove, `${where}: bestmove ${result.bestmove} is not line 1 (${one})`);
  }
  return result.bestmove;
}

async function play_game(engine, number, plies, limits_for) {
  await engine.ucinewgame();
  const game = new Chess();
  const moves = [];
  for (let ply = 0; ply < plies && !game.isGameOver(); ++ply) {
    await engine.position("startpos", moves);
    const legal = uci_moves(game);
    const limits = limits_for(ply, game);
    // Every third move: two of the legal moves only, the last two chess.js lists.
    if (ply % 3 === 2 && legal.length > 2) limits.searchmoves = legal.slice(-2);
    const move = await analysed_move(engine, game, limits, `game ${number} ply ${ply + 1}`);
    if (!check(legal.includes(move), `game ${number} ply ${ply + 1}: illegal bestmove ${move}`)) return;
    game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
    moves.push(move);
  }
  console.log(`game ${number}: ${moves.join(" ")}`);
}

async function main() {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  process.chdir(work);

  const engine = new Engine(binary);
  await engine.init();
  // Everything the engine writes, to check that only protocol lines follow `uci`.
  const raw = [];
  engine.proc.stdout.on("data", (d) => raw.push(d));
  // A sanitizer's report, or an engine that ends before quit, fails at once.
  const errors = [];
  engine.proc.stderr.on("data", (d) => errors.push(d));
  let quitting = false;
  let status = null;
  engine.proc.on("exit", (code, signal) => {
    status = code;
    if (quitting) return;
    console.log(`the engine ended (status ${code}, signal ${signal}):\n${errors.join("")}`);
    process.exit(1);
  });

  const multipv = engine.options.get("MultiPV");
  check(multipv && multipv.type === "spin" && multipv.min === 1 && multipv.max === 256, "MultiPV option");
  check(engine.options.get("Clear Hash") && engine.options.get("Clear Hash").type === "button", "Clear Hash option");
  check(engine.options.get("Move Overhead") && engine.options.get("Move Overhead").type === "spin",
        "Move Overhead option");

  await engine.setoption("MultiPV", LINES);
  await play_game(engine, 1, 30, () => ({ depth: 3 }));
  await engine.setoption("Move Overhead", 30);
  await play_game(engine, 2, 20, (ply) => ({ wtime: 4000 - 100 * ply, btime: 4000 - 100 * ply, winc: 50, binc: 50 }));

  // A search that has run a second names the root move it is on: an
  // analysis until the first such line (or 60 s).
  const game = new Chess();
  await engine.position("startpos", []);
  const current = await new Promise((resolve) => {
    const analysis = engine.goInfinite({});
    const timer = setTimeout(() => resolve(null), 60000);
    analysis.on("data", (i) => {
      if (i.currmove === undefined) return;
      clearTimeout(timer);
      resolve(i);
    });
  });
  await engine.stop();
  check(current !== null, "no currmove line in an analysis of 60 s");
  if (current)
    check(uci_moves(game).includes(current.currmove) && current.currmovenumber >= 1 && current.depth >= 1,
          "the currmove line names no legal move or no number: " + JSON.stringify(current));

  // After Clear Hash the tables start empty.
  await engine.setoption("Clear Hash");
  const fresh = await engine.go({ depth: 2 });
  const first = fresh.info.find((i) => i.hashfull !== undefined);
  check(first && first.hashfull === 0, "hashfull after Clear Hash is " + (first && first.hashfull));

  await engine.sendCmd("setoption name MultiPV value 300");
  quitting = true;
  await engine.quit();
  check(status === 0 && !errors.join("").includes("runtime error:"),
        `engine status ${status}: ${errors.join("").slice(0, 2000)}`);

  const text = raw.join("");
  check(text.includes("info string error: MultiPV must be a number from 1 to 256: 300"), "refused MultiPV not answered");
  const stray = text.split("\n").filter((l) => l && !/^(id|option|uciok|readyok|bestmove|info)( |$)/.test(l));
  check(stray.length === 0, "lines that are not UCI after uci: " + stray.slice(0, 3).join(" | "));

  if (failures.length) {
    console.log(failures.join("\n"));
    console.log(`0 passed, ${failures.length} failed`);
    process.exit(1);
  }
  console.log("UCI client games: all checks passed");
}

main().catch((e) => {
  console.log("error: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
