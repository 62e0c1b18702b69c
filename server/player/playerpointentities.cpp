#include "server/player/playerpointentities.h"

#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/core/level/mapentities.h"
#include "engine/iengineserver.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"

REGISTER_ENTITY_FACTORY(player_weaponstrip, CStripWeapons);
REGISTER_ENTITY_FACTORY(player_speedmod, CMovementSpeedMod);
REGISTER_ENTITY_FACTORY(player_loadsaved, CRevertSaved);

BEGIN_DATADESC(CStripWeapons)
	DEFINE_INPUTFUNC(FIELD_VOID, "Strip", InputStripWeapons),
	DEFINE_INPUTFUNC(FIELD_VOID, "StripWeaponsAndSuit", InputStripWeaponsAndSuit),
END_DATADESC()

BEGIN_DATADESC(CMovementSpeedMod)
	DEFINE_INPUTFUNC(FIELD_FLOAT, "ModifySpeed", InputSpeedMod),
END_DATADESC()

BEGIN_DATADESC(CRevertSaved)
	DEFINE_KEYFIELD(m_loadTime, FIELD_FLOAT, "loadtime"),
	DEFINE_KEYFIELD(m_Duration, FIELD_FLOAT, "duration"),
	DEFINE_KEYFIELD(m_HoldTime, FIELD_FLOAT, "holdtime"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Reload", InputReload),
	DEFINE_FUNCTION(LoadThink),
END_DATADESC()

namespace
{
// Fade out (the screens stay faded while the game reloads).
const int kFadeOut = 0x2;
// The host is frozen and no one's target while it waits for the reload.
const int kFrozenNoTarget = 0x8020;

const float kAimTraceLength = 16384.0f;
const float kAimConeCosine = 0.95f;
// Everything solid.
const unsigned int kAimMask = 0x0200400B;

// The entity list's picker is this one.
struct AimPickerInstaller
{
	AimPickerInstaller() { g_EntityListServices.m_pfnFindEntityUnderAim = FindEntityUnderAim; }
} s_AimPickerInstaller;
} // namespace

CBasePlayer *PointEntityTargetPlayer(CBaseEntity *activator)
{
	if (activator && activator->IsPlayerClass())
		return ToBasePlayer(activator);
	if (g_pGameRules && !g_pGameRules->IsDeathmatchGame())
		return UTIL_SinglePlayerHost();
	return nullptr;
}

void CStripWeapons::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	if (CBasePlayer *player = PointEntityTargetPlayer(activator))
		player->StripAllItems(false);
}

void CStripWeapons::InputStripWeapons(inputdata_t &data)
{
	if (CBasePlayer *player = PointEntityTargetPlayer(data.pActivator))
		player->StripAllItems(false);
}

void CStripWeapons::InputStripWeaponsAndSuit(inputdata_t &data)
{
	if (CBasePlayer *player = PointEntityTargetPlayer(data.pActivator))
		player->StripAllItems(true);
}

void CMovementSpeedMod::InputSpeedMod(inputdata_t &data)
{
	if (CBasePlayer *player = PointEntityTargetPlayer(data.pActivator))
		player->SetLaggedMovement(data.ValueAsFloat());
}

void CRevertSaved::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	StartReload();
}

void CRevertSaved::InputReload(inputdata_t &data)
{
	StartReload();
}

void CRevertSaved::StartReload()
{
	UTIL_FadeAllScreens(m_clrRender.r, m_clrRender.g, m_clrRender.b, m_clrRender.a, m_Duration, m_HoldTime,
		kFadeOut);
	SetThinkContext(static_cast<BASEPTR>(&CRevertSaved::LoadThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + m_loadTime);
	if (CBasePlayer *host = UTIL_SinglePlayerHost())
	{
		host->pl.deadflag = true;
		host->m_fFlags |= kFrozenNoTarget;
	}
}

void CRevertSaved::LoadThink()
{
	if (engine && !(g_pGameRules && g_pGameRules->IsDeathmatchGame()))
		engine->ServerCommand("reload\n");
}

CRevertSaved *CreateRevertSaved(const Vector &origin, float duration, float holdTime, float loadTime)
{
	CRevertSaved *revert = dynamic_cast<CRevertSaved *>(CreateEntityByName("player_loadsaved"));
	if (!revert)
		return nullptr;
	revert->SetAbsoluteOrigin(origin);
	revert->SpawnEntity();
	revert->m_Duration = duration;
	revert->m_HoldTime = holdTime;
	revert->m_loadTime = loadTime;
	return revert;
}

CBaseEntity *FindEntityUnderAim(CBaseEntity *entity)
{
	CBasePlayer *player = entity && entity->IsPlayerClass() ? ToBasePlayer(entity) : nullptr;
	if (!player)
		return nullptr;
	Vector forward;
	player->EyeAxes(&forward, nullptr, nullptr);
	const Vector eye = player->GetEyePoint();
	CTraceResult trace;
	UTIL_TraceLineIgnore(eye, eye + forward * kAimTraceLength, kAimMask, player, COLLISION_GROUP_NONE, &trace);
	if (trace.m_flFraction < 1.0f && trace.HitNonWorldEntity())
		return trace.m_pEnt;
	return gEntList.FindNearestFacing(eye, forward, kAimConeCosine);
}

CAI_Node *FindAINodeUnderAim(CBaseEntity *player, int nodeType)
{
	return nullptr;
}

CAI_Link *FindAILinkUnderAim(CBaseEntity *player)
{
	return nullptr;
}
