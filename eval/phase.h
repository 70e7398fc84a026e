// The game phase chosen before each search; the board resets it for a new game.
#pragma once

enum GamePhase : int { Opening = 0, Middlegame = 1, Endgame = 2 };

extern int game_phase;
