// "sharedweapon.h" in the client's compilation: what the shared weapon,
// view-model and grenade sources (game_shared/player/
// basecombatweapon_shared.cpp, baseviewmodel_shared.cpp,
// basegrenade_shared.cpp) need of the client library. The shared sources
// name the classes as the server does; here those names are the client's
// classes. The client's sound script gives the shoot sounds' entries.
#pragma once

#include "client/animation/basecombatcharacter.h"
#include "client/core/engineinterfaces.h"
#include "client/game/gamerules.h"
#include "client/hud/weaponiconset.h"
#include "client/player/basecombatweapon.h"
#include "client/player/basegrenade.h"
#include "client/player/baseplayer.h"
#include "client/player/baseviewmodel.h"
#include "engine/ienginerandom.h"
#include "engine/imodelinfo.h"
#include "engine/ienginetrace.h"
#include "engine/ienginesound.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/util/recipientfilter.h"
#include "tier1/matrix3x4.h"

#define CBaseCombatCharacter C_BaseCombatCharacter
#define CBaseCombatWeapon C_BaseCombatWeapon
#define CBaseGrenade C_BaseGrenade
#define CBaseViewModel C_BaseViewModel

// A weapon's model as the library knows it: the client looks up the index
// the server precached (-1 for none).
inline int WeaponModelIndex(const char *path)
{
	return modelinfoclient && path && path[0] ? modelinfoclient->GetModelIndex(path) : -1;
}
