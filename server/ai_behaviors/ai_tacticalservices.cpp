#include "server/ai_behaviors/ai_tacticalservices.h"

// Nothing of the searches is kept between thinks.
// A description without fields (the macros name the class for fields).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
BEGIN_SIMPLE_DATADESC(CAI_TacticalServices)
END_DATADESC()
#pragma GCC diagnostic pop
