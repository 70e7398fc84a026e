// Position learning files: searched positions kept per variant family.
#pragma once

#include <cstdio>

enum LearnFile : int { StandardLearn = 0, BugLearn = 1, SuicideLearn = 2 };
extern FILE* learn_files[3];

// Opens standard.lrn, bug.lrn and suicide.lrn (creating missing ones) and
// reports each one that was missing or could not be created.
void open_learn_files();
void close_learn_files();
void learn_position(int score, int best, int depth);
void load_learned_positions();
