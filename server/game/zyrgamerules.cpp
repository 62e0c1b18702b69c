#include "server/game/zyrgamerules.h"

REGISTER_GAMERULES_CLASS(CZYRGameRules);
