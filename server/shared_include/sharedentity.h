// "sharedentity.h": how the shared entity code (game_shared/entity) sees the
// library it is compiled into: the server's entity class with its animated
// subclass, the engine services it reaches (partition, random stream,
// collision models), the network tables, the map keys' checks, the
// simulation and think list and the physics hook.
#pragma once

#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/level/mapkeys.h"
#include "server/core/net/sendtable.h"
#include "server/physics/physicshook.h"
#include "vstdlib/random.h"
#include "server/core/entity/positionwatcher.h"
