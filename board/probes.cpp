/*
 * Holds the prefetch registry; an entry whose base is null is skipped.
 */
#include "board/probes.h"

ProbedTable probed_tables[PROBED_TABLES];
