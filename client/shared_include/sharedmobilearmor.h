// "sharedmobilearmor.h" in the client's compilation: how the mobile armour
// (game_shared/player/zyrmobilearmor.*) sees the client: the class map and
// network class macros it registers through, the entity list and think list
// of its frames, the engine interfaces, the receive table builders and
// proxies of "DT_ZyrMobileArmorBase", and the precache list.
#pragma once

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/precacheregistry.h"
#include "client/core/receivetable.h"
