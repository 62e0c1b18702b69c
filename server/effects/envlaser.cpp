/*
 * Runs a laser as a think loop: StrikeThink picks an aim point, traces to it and hands the result
 * to FireAtPoint, which moves the beam end and the sprite and deals damage. The stored end
 * position becomes the next aim point when no target is found. EF_NODRAW is the on/off state that
 * IsOn reads, so TurnOn and TurnOff change it together with the sprite and the think schedule.
 */
#include "server/effects/envlaser.h"

#include <cstdlib>
#include <strings.h>

#include "engine/contents.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "tier1/clamptoint.h"

REGISTER_ENTITY_FACTORY(env_laser, CEnvLaser);

BEGIN_DATADESC(CEnvLaser)
	DEFINE_KEYFIELD(m_iszLaserTarget, FIELD_STRING, "LaserTarget"),
	DEFINE_FIELD(m_pSprite, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_iszSpriteName, FIELD_STRING, "EndSprite"),
	DEFINE_KEYFIELD(m_flStartFrame, FIELD_FLOAT, "framestart"),
	DEFINE_FUNCTION(StrikeThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
END_DATADESC()

namespace
{
constexpr float kDamageStep = 0.1f;
} // namespace

// Keys handled here do not reach the base class. atoi drops fractions, so a NoiseAmplitude of
// "2.7" is passed on as 2, while width keeps its fraction.
bool CEnvLaser::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "width"))
		SetWidth(static_cast<float>(atof(value)));
	else if (!strcasecmp(key, "NoiseAmplitude"))
		SetNoise(static_cast<float>(atoi(value)));
	else if (!strcasecmp(key, "TextureScroll"))
		SetScrollRate(atoi(value));
	else if (!strcasecmp(key, "texture"))
	{
		m_ModelName = MakePooledString(value);
		RefreshTransmitState();
	}
	else
		BaseClass::ApplyKeyValue(key, value);
	return true;
}

void CEnvLaser::PrecacheAssets()
{
	StoreModelIndex(PrecacheModelFile(m_ModelName ? m_ModelName : ""));
	if (m_iszSpriteName && *m_iszSpriteName)
		PrecacheModelFile(m_iszSpriteName);
}

void CEnvLaser::SpawnEntity()
{
	if (!m_ModelName || !*m_ModelName)
	{
		SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
		return;
	}
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetThinkContext(static_cast<BASEPTR>(&CEnvLaser::StrikeThink), 0.0f, nullptr);
	StoreEndWidth(m_fWidth);
	// Both ends start at the laser's origin, which gives StrikeThink a defined end position before
	// any target is found.
	PointsInit(CurrentAbsOrigin(), CurrentAbsOrigin());
	PrecacheAssets();

	if (!m_pSprite.Get() && m_iszSpriteName && *m_iszSpriteName)
		m_pSprite = CSprite::CreateSprite(m_iszSpriteName, CurrentAbsOrigin(), true);
	else
		m_pSprite = nullptr;
	if (CSprite *sprite = m_pSprite.Get())
	{
		sprite->AttachToParent(MoveParentEntity(), -1);
		sprite->ApplyRenderStyle(3, m_clrRender.r, m_clrRender.g, m_clrRender.b, m_clrRender.a, m_nRenderFX);
	}

	if (m_iName && *m_iName && !(m_spawnflags & SF_LASER_STARTON))
		TurnOff();
	else
		TurnOn();
}

void CEnvLaser::TurnOn()
{
	AndEffects(~EF_NODRAW);
	RefreshTransmitState();
	if (CSprite *sprite = m_pSprite.Get())
		sprite->ShowSprite();
	// Starts the damage clock before StrikeThink runs FireAtPoint below: turned on at 10.0, the
	// laser hurts nothing before 10.1.
	m_flFireTime = gpGlobals->m_flCurTime;
	SetThinkContext(static_cast<BASEPTR>(&CEnvLaser::StrikeThink), 0.0f, nullptr);
	StrikeThink();
}

void CEnvLaser::TurnOff()
{
	AddEffectFlags(EF_NODRAW);
	if (CSprite *sprite = m_pSprite.Get())
		sprite->HideSprite();
	ScheduleThink(-1.0f);
}

void CEnvLaser::StrikeThink()
{
	CBaseEntity *target = RandomTargetname(m_iszLaserTarget ? m_iszLaserTarget : "");
	const Vector aim = target ? target->CurrentAbsOrigin() : GetEndPos();
	CTraceResult trace;
	UTIL_TraceLineIgnore(CurrentAbsOrigin(), aim, MASK_SOLID_BASE, nullptr, COLLISION_GROUP_NONE, &trace);
	FireAtPoint(trace);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CEnvLaser::FireAtPoint(CTraceResult &trace)
{
	SetEndPos(trace.m_vecEnd);
	if (CSprite *sprite = m_pSprite.Get())
		UTIL_SetEntityOrigin(sprite, trace.m_vecEnd, false);
	if (gpGlobals->m_flCurTime >= m_flFireTime + kDamageStep)
	{
		BeamDamage(&trace);
		DoSparks(GetStartPos(), trace.m_vecEnd);
	}
}

void CEnvLaser::InputTurnOn(inputdata_t &)
{
	// Turning on a laser that is already on would restart m_flFireTime, and inputs repeated faster
	// than every 0.1 s would keep it from dealing damage.
	if (!IsOn())
		TurnOn();
}

void CEnvLaser::InputTurnOff(inputdata_t &)
{
	if (IsOn())
		TurnOff();
}

void CEnvLaser::InputToggle(inputdata_t &)
{
	if (IsOn())
		TurnOff();
	else
		TurnOn();
}
