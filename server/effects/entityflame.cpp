/*
 * Creates a flame on a victim and drives it with one repeating think that deals the damage and
 * decides when the fire ends. Creation measures the victim, attaches the flame and sets a clock
 * time to go out, which a caller may then replace. The victim is held by handle and looked up
 * again after damage that could remove it. A flag shared by the think and the removal code records
 * whether the burning sound still has to be stopped. An igniter uses none of this itself: it finds
 * targets and hands them a duration.
 */
#include "server/effects/entityflame.h"

#include <cstddef>

#include "game_shared/util/gametime.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/effects/fire.h"
#include "server/effects/networkedfield.h"
#include "server/effects/soundent.h"
#include "server/effects/utileffects.h"
#include "server/game/gamerules.h"

REGISTER_ENTITY_FACTORY(entityflame, CEntityFlame);
REGISTER_ENTITY_FACTORY(env_entity_igniter, CEntityFlame);

#define FLAME_OFFSET(field) static_cast<int>(offsetof(CEntityFlame, field))

BEGIN_SEND_TABLE(DT_EntityFlame)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flSize", FLAME_OFFSET(m_flSize), 4, 16, SPROP_NOSCALE),
	MakeSendPropEntityHandle("m_hEntAttached", FLAME_OFFSET(m_hEntAttached)),
	MakeSendPropInteger("m_bUseHitboxes", FLAME_OFFSET(m_bUseHitboxes), 1, 1, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flLifetime", FLAME_OFFSET(m_flLifetime), 4, 32, SPROP_NOSCALE, 0.0f,
		SENDPROP_DEFAULT_HIGH_VALUE, SendProxyTimeValue),
END_SEND_TABLE(DT_EntityFlame)

IMPLEMENT_SERVER_CLASS_RECORD(CEntityFlame, DT_EntityFlame)

BEGIN_DATADESC(CEntityFlame)
	DEFINE_FIELD(m_hEntAttached, FIELD_EHANDLE),
	DEFINE_FIELD(m_flSize, FIELD_FLOAT),
	DEFINE_FIELD(m_bUseHitboxes, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_flLifetime, FIELD_TIME, "lifetime"),
	DEFINE_FUNCTION(FlameThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Ignite", InputIgnite),
END_DATADESC()

namespace
{
constexpr int kDamageBurnDirect = DMG_BURN | DMG_DIRECT;
} // namespace

CServerClassRecord *CEntityFlame::GetNetworkClass()
{
	return &g_CEntityFlame_ServerClass;
}

void CEntityFlame::PrecacheAssets()
{
	PrecacheScriptSound("General.StopBurning");
	PrecacheScriptSound("General.BurningFlesh");
	PrecacheScriptSound("General.BurningObject");
}

void CEntityFlame::PrepareForRemoval()
{
	// Covers the ends that do not go through the lifetime, such as a lost victim. Expiry clears
	// the flag itself, so the stop sound is not played twice.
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
	// The mean of the two horizontal sides; height does not count. A box 32 by 32 and 72 high
	// gives 32, while one 10 by 10 gives 10 and is raised to 16.
	float size = ((maxs.x - mins.x) + (maxs.y - mins.y)) * 0.5f;
	if (size < 16.0f)
		size = 16.0f;
	// CurrentAbsOrigin brings a stale transform up to date first.
	UTIL_SetEntityOrigin(flame, target->CurrentAbsOrigin(), false);
	flame->StoreSize(size);
	// The flame is not spawned, so its think has to be set here.
	flame->SetThinkContext(static_cast<BASEPTR>(&CEntityFlame::FlameThink), 0.0f, nullptr);
	flame->ScheduleThink(Now() + 0.1f);
	flame->AttachToTarget(target);
	// A default that callers replace by calling BurnFor again.
	flame->BurnFor(2.0f);
	flame->AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	flame->RefreshTransmitState();
	flame->UseHitboxes(useHitboxes);
	return flame;
}

void CEntityFlame::BurnFor(float seconds)
{
	// Replaces the old end instead of adding to it: at time 10, BurnFor(5) ends the fire at 15
	// even if it had been due to last until 30.
	StoreNetworkedField(this, m_flLifetime, Now() + seconds);
}

void CEntityFlame::AttachToTarget(CBaseEntity *target)
{
	m_hEntAttached = target;
	// The handle is assigned directly, so the network change has to be noted by hand.
	NoteNetworkVarChanged(&m_hEntAttached);
	EmitSound(target && target->IsNonPlayerCharacter() ? "General.BurningFlesh" : "General.BurningObject");
	m_bSoundPlaying = true;
	AttachToParent(target, -1);
}

void CEntityFlame::UseHitboxes(bool use)
{
	StoreNetworkedField(this, m_bUseHitboxes, use);
}

void CEntityFlame::StoreSize(float size)
{
	StoreNetworkedField(this, m_flSize, size);
}

void CEntityFlame::FlameThink()
{
	// The handle reads as null once the victim has been removed.
	CBaseEntity *victim = m_hEntAttached.Get();
	if (!victim)
	{
		UTIL_RemoveEntity(this);
		return;
	}
	// The victim became a client ragdoll: the flames show there now.
	if (victim->m_fFlags & FL_TRANSRAGDOLL)
	{
		// No new think is scheduled, so the damage stops with the drawing.
		SetRenderAlpha(0);
		return;
	}
	// Asks for an AI character, so a dead player does not end the fire here.
	if (victim->AsNonPlayerCharacter() && victim->m_lifeState != 0)
	{
		UTIL_RemoveEntity(this);
		if (CBaseAnimating *animating = victim->AsAnimating())
			animating->PutOutFire();
		return;
	}
	if (victim->m_nWaterLevel > 0)
	{
		// The box is 64 units square and 32 high, with its top at the victim's centre.
		const Vector centre = victim->GetWorldCentre();
		UTIL_BubblesInBox(centre - Vector(32, 32, 32), centre + Vector(32, 32, 0), 12);
	}
	if (m_flLifetime < Now())
	{
		EmitSound("General.StopBurning");
		// Cleared now, or the removal half a second later would play the stop sound again.
		m_bSoundPlaying = false;
		SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
		ScheduleThink(Now() + 0.5f);
		// Only a combat character is told that its fire is out; other victims just lose the flame.
		if (victim->AsCombatCharacter())
		{
			if (CBaseAnimating *animating = victim->AsAnimating())
				animating->PutOutFire();
		}
		return;
	}

	// Copied before any damage is dealt, because the sounds and the heat below still need the
	// position if the victim is gone by then.
	const Vector origin = CurrentAbsOrigin();
	// A flame of size 32 reaches 16 units. At one burn each 0.2 s, 4 damage makes about 20 a
	// second around it, and the victim's 1 about 5.
	ApplyRadiusDamage(CTakeDamageInfo(this, this, 4.0f, DMG_BURN, 0), origin, m_flSize * 0.5f, 0, victim);
	// The radius damage may have removed the victim.
	if (CBaseEntity *burning = m_hEntAttached.Get())
		burning->TakeDamage(CTakeDamageInfo(this, this, 1.0f, kDamageBurnDirect, 0));
	// Looked up once more, since the direct damage may have removed the victim too.
	CBaseEntity *stillThere = m_hEntAttached.Get();
	if (stillThere && !stillThere->IsNonPlayerCharacter() && zu2_episodic.GetInt() != 0)
	{
		CSoundEnt::InsertSound(SOUND_MOVE_AWAY, origin, 24, 0.1f, this, 2, nullptr);
		CSoundEnt::InsertSound(SOUND_MOVE_AWAY, origin + Vector(0, 0, 48), 24, 0.1f, this, 1, nullptr);
	}
	FireSystem_AddHeatNear(origin, m_flSize * 0.5f, 2.0f);
	ScheduleThink(Now() + 0.2f);
}

void CEntityFlame::InputIgnite(inputdata_t &data)
{
	if (!m_target || !*m_target)
		return;
	CBaseEntity *found = nullptr;
	while ((found = gEntList.FindEntityNamedOrOfClass(found, m_target, this, data.pActivator, nullptr)) != nullptr)
	{
		if (found->AsCombatCharacter())
		{
			// On an igniter m_flLifetime is a number of seconds, while on a burning flame it is
			// the clock time at which it goes out.
			if (CBaseAnimating *animating = found->AsAnimating())
				animating->SetOnFire(m_flLifetime, true, 0.0f, false);
			// A combat character does not get a direct flame, even when the call above did
			// nothing.
			continue;
		}
		if (CEntityFlame *flame = CreateOnEntity(found, true))
			flame->BurnFor(m_flLifetime);
	}
}
