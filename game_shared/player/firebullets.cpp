// The shot routine (see firebullets.h).
#include "game_shared/player/firebullets.h"

#include <cstdio>

#include "game_shared/player/weaponinfo.h"
#include "game_shared/game/zyrweaponalias.h"
#include "game_shared/util/predictionsystem.h"
#include "sharedfirebullets.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

// Replicated to the clients for their impact markers; no step of a shot reads it.
ConVar sv_showimpacts("sv_showimpacts", "0", FCVAR_REPLICATED,
	"Shows client (red) and server (blue) bullet impact point");

#ifdef CLIENT_DLL
namespace
{
// The shot's sound is one of the prediction systems: a command predicted
// again does not play it again.
IPredictionSystem s_ShotSoundPrediction;
} // namespace
#endif

float BulletPenetrationFactor(char materialLetter)
{
	switch (materialLetter)
	{
	case 'C':
		return 0.3f;
	case 'D':
	case 'N':
		return 0.2f;
	case 'F':
		return 0.6f;
	case 'G':
	case 'V':
	case 'W':
		return 0.75f;
	case 'L':
	case 'O':
		return 0.8f;
	case 'M':
	case 'P':
	case 'T':
		return 0.5f;
	case 'Y':
		return 0.9f;
	default:
		return 1.0f;
	}
}

void FX_FireBullets(int playerIndex, const Vector &origin, const QAngle &angles, int weaponId, int mode, int seed,
	float spread, bool tracer)
{
#ifdef CLIENT_DLL
	CZYRPlayer *player = ToZYRPlayer(GetClientPlayerByIndex(playerIndex));
#else
	CBaseEntity *entity = UTIL_PlayerAtIndex(playerIndex);
	CZYRPlayer *player = entity && entity->IsPlayerClass() ? ToZYRPlayer(entity) : nullptr;
#endif

	const char *alias = WeaponAliasOfId(weaponId);
	if (!alias)
	{
		DevMsg("FX_FireBullets: weapon alias for ID %i not found\n", weaponId);
		return;
	}
	char name[128];
	snprintf(name, sizeof(name), "weapon_%s", alias);
	const WEAPON_FILE_INFO_HANDLE handle = LookupWeaponInfoSlot(name);
	if (handle == WEAPON_INFO_INVALID)
	{
		DevMsg("FX_FireBullets: LookupWeaponInfoSlot failed for weapon %s\n", name);
		return;
	}
	// Every record the table makes is the game's.
	const CZYRWeaponInfo *info = static_cast<const CZYRWeaponInfo *>(WeaponInfoFromHandle(handle));

#ifdef GAME_DLL
	SendFireBulletsTempEntity(playerIndex, origin, angles, weaponId, mode, seed, spread, tracer);
#else
	// The shooter's fire animation, straight to its animation state.
	if (player && !player->IsDormantNow())
	{
		const int event = mode != 0 ? PLAYERANIMEVENT_FIRE_GUN_SECONDARY : PLAYERANIMEVENT_FIRE_GUN_PRIMARY;
		if (IZYRPlayerAnimState *animState = player->AnimState())
			animState->DoAnimationEvent(event);
	}
#endif
	// The knife only announces its attack.
	if (weaponId == ZYR_WEAPON_KNIFE)
		return;
#ifdef CLIENT_DLL
	// The single-shot sound, to the local player, once per command.
	const char *shotSound = info->aShootSounds[SINGLE];
	if (shotSound[0] && !s_ShotSoundPrediction.m_bEventsSuppressed)
	{
		CLocalPlayerFilter filter;
		C_BaseEntity::EmitSound(filter, playerIndex, shotSound, &origin);
	}
#endif
	if (!player)
		return;

#ifdef GAME_DLL
	lagcompensation->StartLagCompensation(player, player->m_pCurrentCommand);
	// The server's traces show no effects: every client draws its own.
	const bool doEffects = false;
#else
	const bool doEffects = true;
	StartGroupingImpactSounds();
#endif
	for (int i = 0; i < info->m_iBullets; ++i)
	{
		RandomSeed(seed + 1 + i);
		const float x = RandomFloat(-0.5f, 0.5f) + RandomFloat(-0.5f, 0.5f);
		const float y = RandomFloat(-0.5f, 0.5f) + RandomFloat(-0.5f, 0.5f);
		player->TraceBullet(origin, angles, spread, info->m_iDamage, info->iAmmoType, info->m_fPenetration, player,
			doEffects, x, y, tracer);
	}
#ifdef GAME_DLL
	lagcompensation->FinishLagCompensation(player);
#else
	EndGroupingImpactSounds();
#endif
}
