// "sharedentity.h": how the shared entity code (game_shared/entity) sees the
// library it is compiled into: the client's entity class, the animated class
// its hit boxes come from, the entity list that resolves its handles, the
// engine services it reaches (partition, random stream, the physics
// collision models) and the receive tables.
#pragma once

#include "client/animation/baseanimating.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/receivetable.h"
#include "client/physics/clientphysics.h"
#include "engine/ispatialpartition.h"
#include "vstdlib/random.h"
