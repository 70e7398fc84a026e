// The engine's own bughouse decisions: warning the partner, and sitting.
#pragma once

// After the engine's own search in bughouse, with the last accepted score
// from the engine's view: 1 when the engine sits out this move. For now it
// never sits.
int decide_sit(int score);
