#include "server/ai_behaviors/ai_tacticalservices.h"

// Nothing of the searches is kept between thinks.
BEGIN_SIMPLE_DATADESC(CAI_TacticalServices)
END_DATADESC()
