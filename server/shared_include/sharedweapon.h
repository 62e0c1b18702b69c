// "sharedweapon.h": how the shared weapon, view-model and grenade sources
// (game_shared/player/basecombatweapon_shared.cpp, baseviewmodel_shared.cpp,
// basegrenade_shared.cpp) see the server: its weapon, character, player,
// view-model and grenade classes, the bullets, the game rules, recipient
// filters and sound emission, the world's sound list that hears an empty
// click and the screen shake a detonation sends.
#pragma once

#include "engine/ienginerandom.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/playermessages.h"
#include "game_shared/entity/bullets.h"
#include "server/effects/soundent.h"
#include "server/game/gamerules.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/basecombatweapon.h"
#include "server/player/basegrenade.h"
#include "server/player/baseplayer.h"
#include "server/player/baseviewmodel.h"

// A weapon's model as the library knows it: the server precaches it.
inline int WeaponModelIndex(const char *path)
{
	return CBaseEntity::PrecacheModelFile(path);
}
