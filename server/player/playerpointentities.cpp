#include "server/player/playerpointentities.h"

#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/utileffects.h"
#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "server/core/level/mapentities.h"
#include "engine/iengineserver.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"

REGISTER_ENTITY_FACTORY(player_weaponstrip, CStripWeapons);
REGISTER_ENTITY_FACTORY(player_speedmod, CMovementSpeedMod);
REGISTER_ENTITY_FACTORY(player_loadsaved, CRevertSaved);
REGISTER_ENTITY_FACTORY(spraycan, CSprayCan);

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

BEGIN_DATADESC(CSprayCan)
	DEFINE_FUNCTION(SprayThink),
END_DATADESC()

BEGIN_DATADESC(CBloodSplat)
	DEFINE_FUNCTION(SplatThink),
END_DATADESC()

namespace
{
const float kSprayReach = 128.0f;
const float kSprayLift = 32.0f;
const unsigned int kSprayMask = 0x400B;
// Red blood.
const int kBloodRed = 247;

// The line from the entity 128 units along the angles, passing over the
// owner.
CTraceResult SprayTrace(CBaseEntity *from, const QAngle &angles, CBaseEntity *owner)
{
	Vector forward;
	AnglesToForward(angles, forward);
	const Vector start = from->CurrentAbsOrigin();
	CTraceResult trace;
	UTIL_TraceLineIgnore(start, start + forward * kSprayReach, kSprayMask, owner, COLLISION_GROUP_NONE, &trace);
	return trace;
}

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

void CSprayCan::PrecacheAssets()
{
	PrecacheScriptSound("SprayCan.Paint");
}

void CSprayCan::StartFor(CBasePlayer *owner)
{
	SetAbsoluteOrigin(owner->GetWorldCentre() + Vector(0.0f, 0.0f, kSprayLift));
	SetAbsoluteAngles(owner->GetEyeOrientation());
	m_hOwnerEntity = owner;
	SetThinkContext(static_cast<BASEPTR>(&CSprayCan::SprayThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
	EmitSound("SprayCan.Paint");
}

void CSprayCan::SprayThink()
{
	CBaseEntity *owner = OwnerEntity();
	if (owner)
	{
		const CTraceResult trace = SprayTrace(this, CurrentAbsAngles(), owner);
		UTIL_SprayPlayerDecal(trace, owner->EntityIndex());
	}
	UTIL_RemoveEntity(this);
}

void CBloodSplat::StartFor(CBaseEntity *owner)
{
	SetAbsoluteOrigin(owner->GetWorldCentre() + Vector(0.0f, 0.0f, kSprayLift));
	SetAbsoluteAngles(owner->CurrentAbsAngles());
	m_hOwnerEntity = owner;
	SetThinkContext(static_cast<BASEPTR>(&CBloodSplat::SplatThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

void CBloodSplat::SplatThink()
{
	const ConVar *language = g_pCVar ? g_pCVar->FindVar("g_Language") : nullptr;
	if (!language || language->GetInt() != 1)
	{
		const CTraceResult trace = SprayTrace(this, CurrentAbsAngles(), OwnerEntity());
		UTIL_PlaceBloodDecal(trace, kBloodRed);
	}
	UTIL_RemoveEntity(this);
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
