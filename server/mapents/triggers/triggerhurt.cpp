/*
 * Hurts or heals whatever touches the trigger, driven by one of two thinks instead of by the
 * touches themselves. Without radiation damage a touch starts HurtThink, which repeats until a
 * pass hurts nobody. With it, RadiationThink holds the think slot from spawning on, so touches
 * start nothing. Both go through HurtAllInside, which rebuilds the list of entities hurt in that
 * pass, and TouchEnds reads the list to decide whether a leaver is still owed a hit.
 */
#include "server/mapents/triggers/triggerhurt.h"

#include "server/core/engineinterfaces.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/save/datadesc.h"
#include "server/core/util/checkclient.h"
#include "server/player/baseplayer.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(trigger_hurt, CTriggerHurt);

namespace
{
constexpr float kHurtInterval = 0.5f;
constexpr float kForgiveDelay = 3.0f;
constexpr float kRadiationInterval = 0.25f;
} // namespace

BEGIN_DATADESC(CTriggerHurt)
	DEFINE_FUNCTION(RadiationThink),
	DEFINE_FUNCTION(HurtThink),
	DEFINE_FIELD(m_flOriginalDamage, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flDamage, FIELD_FLOAT, "damage"),
	DEFINE_KEYFIELD(m_flDamageCap, FIELD_FLOAT, "damagecap"),
	DEFINE_KEYFIELD(m_bitsDamageInflict, FIELD_INTEGER, "damagetype"),
	DEFINE_KEYFIELD(m_damageModel, FIELD_INTEGER, "damagemodel"),
	DEFINE_FIELD(m_flLastDmgTime, FIELD_TIME),
	DEFINE_FIELD(m_flDmgResetTime, FIELD_TIME),
	DEFINE_CUSTOM_FIELD(m_hurtEntities, GetHandleVectorSaveDataOps()),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetDamage", InputSetDamage),
	DEFINE_OUTPUT(m_OnHurt, "OnHurt"),
	DEFINE_OUTPUT(m_OnHurtPlayer, "OnHurtPlayer"),
END_DATADESC()

CTriggerHurt::CTriggerHurt() = default;

void CTriggerHurt::SpawnEntity()
{
	BaseClass::SpawnEntity();
	SetUpTriggerVolume();
	m_flOriginalDamage = m_flDamage;
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	if (m_bitsDamageInflict & DMG_RADIATION)
	{
		SetThinkContext(static_cast<BASEPTR>(&CTriggerHurt::RadiationThink), 0.0f, nullptr);
		// The random start keeps several radiation triggers from thinking in step.
		const float delay = random_stream ? random_stream->RandomFloat(0.0f, 0.5f) : 0.0f;
		ScheduleThink(gpGlobals->m_flCurTime + delay);
	}
}

void CTriggerHurt::HandleTouch(CBaseEntity *)
{
	// Restarting a running think on each touch would bring the next pass forward to now and break
	// the half-second rhythm.
	if (m_pfnThink)
		return;
	SetThinkContext(static_cast<BASEPTR>(&CTriggerHurt::HurtThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CTriggerHurt::TouchEnds(CBaseEntity *other)
{
	if (other && AdmitsToucher(other))
	{
		bool hurt = false;
		// Handles of deleted entities read as null and so never match the leaver. Half of the
		// per-second damage equals one regular pass: "damage" 20 costs 10.
		for (int i = 0; i < m_hurtEntities.Count() && !hurt; ++i)
			hurt = m_hurtEntities[i].Get() == other;
		if (!hurt)
			HurtOne(other, m_flDamage * 0.5f);
	}
	BaseClass::TouchEnds(other);
}

void CTriggerHurt::InputSetDamage(inputdata_t &data)
{
	m_flDamage = data.ValueAsFloat();
}

bool CTriggerHurt::HurtOne(CBaseEntity *other, float amount)
{
	if (!other || !other->m_takedamage || !AdmitsToucher(other))
		return false;
	// Healing counts as a hit as well: it fires the outputs, joins the list and returns true,
	// which keeps HurtThink running. An amount of 0 takes the damage branch.
	if (amount < 0.0f)
	{
		other->GainHealth(-amount, m_bitsDamageInflict);
	}
	else
	{
		const Vector centre = GetWorldCentre();
		Vector position;
		other->CollisionProp()->NearestPointOnBox(centre, &position);
		CTakeDamageInfo info(this, this, amount, m_bitsDamageInflict);
		info.SetDamagePosition(position);
		// The force points from the trigger's centre to the nearest point of the victim's box, so
		// it drives the victim outwards.
		ComputeDamageForceByType(&info, position - centre, position, 1.0f);
		other->TakeDamage(info);
	}
	if (other->IsPlayerClass())
		m_OnHurtPlayer.FireWithoutValue(other, this);
	else
		m_OnHurt.FireWithoutValue(other, this);
	m_hurtEntities.AddToTail(CHandle<CBaseEntity>(other));
	return true;
}

namespace
{
struct HurtWalk
{
	CTriggerHurt *trigger;
	float amount;
	int hits;
};

void HurtLinked(CBaseEntity *other, void *context)
{
	HurtWalk *walk = static_cast<HurtWalk *>(context);
	if (other && walk->trigger->HurtOne(other, walk->amount))
		++walk->hits;
}
} // namespace

int CTriggerHurt::HurtAllInside(float elapsed)
{
	const float now = gpGlobals->m_flCurTime;
	HurtWalk walk{this, m_flDamage * elapsed, 0};
	// Set even when nobody is inside, so that RadiationThink measures its next interval from this
	// pass.
	m_flLastDmgTime = now;
	m_hurtEntities.RemoveAll();
	ForEachTouchLink(this, HurtLinked, &walk);
	if (m_damageModel == 1)
	{
		if (walk.hits > 0)
		{
			// Doubling follows the hits, so it shows from the next pass on: starting at 5 with a
			// cap of 20, the passes use 5, 10, 20, 20. A map value above the cap drops to the cap
			// after the first hit.
			m_flDamage = m_flDamage * 2.0f;
			if (m_flDamage > m_flDamageCap)
				m_flDamage = m_flDamageCap;
			m_flDmgResetTime = now + kForgiveDelay;
		}
		else if (now > m_flDmgResetTime)
		{
			m_flDamage = m_flOriginalDamage;
		}
	}
	return walk.hits;
}

void CTriggerHurt::HurtThink()
{
	if (HurtAllInside(kHurtInterval) > 0)
	{
		ScheduleThink(gpGlobals->m_flCurTime + kHurtInterval);
	}
	else
	{
		// Clearing the think is what lets the next touch start it again.
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
	}
}

void CTriggerHurt::RadiationThink()
{
	Vector mins, maxs;
	CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
	if (CBasePlayer *player = dynamic_cast<CBasePlayer *>(UTIL_FindClientInBox(mins, maxs)))
	{
		const Vector centre = player->GetWorldCentre();
		Vector nearest;
		CollisionProp()->NearestPointOnBox(centre, &nearest);
		// Three times the distance from the player's centre to the trigger's box: 10 units away is
		// reported as 30, and a centre inside the box as 0.
		player->NoteRadiationSource(3.0f * (centre - nearest).Length());
	}
	const float elapsed = gpGlobals->m_flCurTime - m_flLastDmgTime;
	// Thinks come twice as often as damage, and the time really passed scales it: "damage" 10
	// costs 5 after 0.5 s and 7.5 after 0.75 s.
	if (elapsed >= kHurtInterval)
		HurtAllInside(elapsed);
	ScheduleThink(gpGlobals->m_flCurTime + kRadiationInterval);
}
