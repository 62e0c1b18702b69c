#include "client/hud/hudcrosshair.h"

DECLARE_HUDELEMENT(CHudCrosshair);
