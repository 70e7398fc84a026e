#include "partner/partnerplay.h"

int decide_sit(int) { return 0; }
