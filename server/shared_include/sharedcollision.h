// "sharedcollision.h": what the shared collision property's declaration
// (game_shared/entity/collisionproperty.h) needs of the library it is compiled
// into. The server keeps the property in saved games: its data description.
#pragma once

#include "server/core/save/datadesc.h"
