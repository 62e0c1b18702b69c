#include "server/effects/entityflame.h"

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"

REGISTER_ENTITY_FACTORY(entityflame, CEntityFlame);

BEGIN_DATADESC(CEntityFlame)
	DEFINE_FIELD(m_hEntAttached, FIELD_EHANDLE),
	DEFINE_FIELD(m_flSize, FIELD_FLOAT),
	DEFINE_FIELD(m_bUseHitboxes, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_flLifetime, FIELD_TIME, "lifetime"),
	DEFINE_FUNCTION(FlameThink),
END_DATADESC()

namespace
{
float Now()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}
} // namespace

void CEntityFlame::PrecacheAssets()
{
	PrecacheScriptSound("General.StopBurning");
	PrecacheScriptSound("General.BurningFlesh");
	PrecacheScriptSound("General.BurningObject");
}

void CEntityFlame::PrepareForRemoval()
{
	if (m_bSoundPlaying)
	{
		EmitSound("General.StopBurning");
		m_bSoundPlaying = false;
	}
	BaseClass::PrepareForRemoval();
}

CEntityFlame *CEntityFlame::CreateOnEntity(CBaseEntity *target, bool useHitboxes)
{
	if (!target)
		return nullptr;
	CEntityFlame *flame = dynamic_cast<CEntityFlame *>(CreateEntityByName("entityflame"));
	if (!flame)
		return nullptr;
	const Vector &mins = target->CollisionProp()->BoxMins();
	const Vector &maxs = target->CollisionProp()->BoxMaxs();
	float size = ((maxs.x - mins.x) + (maxs.y - mins.y)) * 0.5f;
	if (size < 16.0f)
		size = 16.0f;
	UTIL_SetEntityOrigin(flame, target->CurrentAbsOrigin(), false);
	flame->StoreSize(size);
	flame->SetThinkContext(static_cast<BASEPTR>(&CEntityFlame::FlameThink), 0.0f, nullptr);
	flame->ScheduleThink(Now() + 0.1f);
	flame->AttachToTarget(target);
	flame->BurnFor(2.0f);
	flame->AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	flame->RefreshTransmitState();
	flame->UseHitboxes(useHitboxes);
	return flame;
}

void CEntityFlame::BurnFor(float seconds)
{
	m_flLifetime = Now() + seconds;
}

void CEntityFlame::AttachToTarget(CBaseEntity *target)
{
	m_hEntAttached = target;
	EmitSound(target && target->IsNonPlayerCharacter() ? "General.BurningFlesh" : "General.BurningObject");
	m_bSoundPlaying = true;
	AttachToParent(target, -1);
}

void CEntityFlame::UseHitboxes(bool use)
{
	m_bUseHitboxes = use;
}

void CEntityFlame::StoreSize(float size)
{
	if (m_flSize == size)
		return;
	NoteNetworkVarChanged(&m_flSize);
	m_flSize = size;
}

void CEntityFlame::FlameThink()
{
	if (!m_hEntAttached.Get())
	{
		UTIL_RemoveEntity(this);
		return;
	}
	if (m_flLifetime < Now())
	{
		EmitSound("General.StopBurning");
		m_bSoundPlaying = false;
		SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
		ScheduleThink(Now() + 0.5f);
		return;
	}
	ScheduleThink(Now() + 0.2f);
}
