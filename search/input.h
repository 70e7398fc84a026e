// Polling standard input during a search, without a thread.
#pragma once

// 1 when the running search must stop. May consume "?" or a "." line.
int input_pending();
