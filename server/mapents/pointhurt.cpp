/*
 * Damages entities at intervals and teleports a named target on request. The hurting entity keeps
 * its on/off state in its think function: the inputs set or clear HurtThink, which deals one round
 * of damage and schedules the next, and they remember the activator for it. The teleporter fixes
 * its destination once at level start and uses it for every later input.
 */
#include "server/mapents/pointhurt.h"

#include "server/core/engineinterfaces.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/game/gamerules.h"

REGISTER_ENTITY_FACTORY(point_hurt, CPointHurt);
REGISTER_ENTITY_FACTORY(point_teleport, CPointTeleport);

namespace
{
constexpr float kDefaultRadius = 128.0f;
constexpr int kDefaultDamage = 2;
constexpr float kDefaultDelay = 0.1f;
// A point_hurt turned on first hurts this long later.
constexpr float kTurnOnDelay = 0.1f;
} // namespace

BEGIN_DATADESC(CPointHurt)
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "DamageRadius"),
	DEFINE_KEYFIELD(m_nDamage, FIELD_INTEGER, "Damage"),
	DEFINE_KEYFIELD(m_flDelay, FIELD_FLOAT, "DamageDelay"),
	DEFINE_KEYFIELD(m_bitsDamageType, FIELD_INTEGER, "DamageType"),
	DEFINE_KEYFIELD(m_strTarget, FIELD_STRING, "DamageTarget"),
	DEFINE_FUNCTION(HurtThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "Hurt", InputHurt),
	DEFINE_FIELD(m_pActivator, FIELD_EHANDLE),
END_DATADESC()

BEGIN_DATADESC(CPointTeleport)
	DEFINE_FIELD(m_vSaveOrigin, FIELD_VECTOR),
	DEFINE_FIELD(m_vSaveAngles, FIELD_VECTOR),
	DEFINE_INPUTFUNC(FIELD_VOID, "Teleport", InputTeleport),
END_DATADESC()

// ---------------------------------------------------------------------------
// point_hurt
// ---------------------------------------------------------------------------

void CPointHurt::SpawnEntity()
{
	SetThinkContext(nullptr, 0.0f, nullptr);
	SetUse(nullptr);
	m_pActivator = nullptr;
	if (m_spawnflags & SF_PHURT_START_ON)
	{
		SetThinkContext(static_cast<BASEPTR>(&CPointHurt::HurtThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kTurnOnDelay);
	}
	// Values a map left out or set out of range get defaults: a radius of -5 becomes 128, a damage
	// of 0 becomes 2. A delay of 0 would otherwise schedule the next hurt for the same moment.
	if (m_flRadius <= 0.0f)
		m_flRadius = kDefaultRadius;
	if (m_nDamage < 1)
		m_nDamage = kDefaultDamage;
	if (m_flDelay <= 0.0f)
		m_flDelay = kDefaultDelay;
	PrecacheAssets();
}

// With a target name it hurts every entity of that name at any distance, credited to the stored
// activator. Without one it hurts whatever is within the radius, credited to the point_hurt
// itself.
void CPointHurt::HurtThink()
{
	if (m_strTarget && *m_strTarget)
	{
		CBaseEntity *activator = m_pActivator.Get();
		CTakeDamageInfo info(this, activator, static_cast<float>(m_nDamage), m_bitsDamageType);
		// The activator is passed to the search too, so that a target name standing for the
		// activator can be resolved.
		for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, m_strTarget, nullptr, activator); entity;
			 entity = gEntList.FindEntityNamed(entity, m_strTarget, nullptr, activator))
		{
			const Vector origin = entity->CurrentAbsOrigin();
			// One damage info serves all targets, so the force is worked out again for each,
			// pointing from this entity to the target.
			ComputeDamageForceByType(&info, origin - CurrentAbsOrigin(), origin, 1.0f);
			entity->TakeDamage(info);
		}
	}
	else
	{
		CTakeDamageInfo info(this, this, static_cast<float>(m_nDamage), m_bitsDamageType);
		ApplyRadiusDamage(info, CurrentAbsOrigin(), m_flRadius, 0, nullptr);
	}
	ScheduleThink(gpGlobals->m_flCurTime + m_flDelay);
}

void CPointHurt::InputTurnOn(inputdata_t &data)
{
	SetThinkContext(static_cast<BASEPTR>(&CPointHurt::HurtThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kTurnOnDelay);
	m_pActivator = data.pActivator;
}

void CPointHurt::InputTurnOff(inputdata_t &data)
{
	SetThinkContext(nullptr, 0.0f, nullptr);
	m_pActivator = data.pActivator;
}

// No separate flag exists: the entity is on exactly when its think function is HurtThink.
void CPointHurt::InputToggle(inputdata_t &data)
{
	m_pActivator = data.pActivator;
	if (m_pfnThink == static_cast<BASEPTR>(&CPointHurt::HurtThink))
		SetThinkContext(nullptr, 0.0f, nullptr);
	else
		SetThinkContext(static_cast<BASEPTR>(&CPointHurt::HurtThink), 0.0f, nullptr);
}

void CPointHurt::InputHurt(inputdata_t &data)
{
	m_pActivator = data.pActivator;
	// Hurts at once, whether on or off. If it is on, the next regular hurt moves to m_flDelay from
	// now.
	HurtThink();
}

// ---------------------------------------------------------------------------
// point_teleport
// ---------------------------------------------------------------------------

void CPointTeleport::ActivateOnLevelStart()
{
	// The destination defaults to the teleporter's own place. With SF_TELEPORT_TO_SPAWN_POS it
	// becomes the place where an unparented target stands at level start.
	m_vSaveOrigin = CurrentAbsOrigin();
	m_vSaveAngles = CurrentAbsAngles();
	CBaseEntity *target = FindMyTarget();
	if (target)
	{
		if (target->MoveParentEntity())
		{
			Warning("ERROR: (%s) can't teleport object (%s) as it has a parent!\n", GetDebugLabel(this),
				GetDebugLabel(target));
		}
		else if (m_spawnflags & SF_TELEPORT_TO_SPAWN_POS)
		{
			m_vSaveOrigin = target->CurrentAbsOrigin();
			m_vSaveAngles = target->CurrentAbsAngles();
		}
	}
	else if (m_spawnflags & SF_TELEPORT_TO_SPAWN_POS)
	{
		Warning("ERROR: (%s) target '%s' not found. Deleting.\n", GetDebugLabel(this), m_target ? m_target : "");
		// With that flag the destination depends on the target, so without one the entity removes
		// itself; without the flag a missing target is accepted.
		UTIL_RemoveEntity(this);
		return;
	}
	BaseClass::ActivateOnLevelStart();
}

void CPointTeleport::InputTeleport(inputdata_t &)
{
	// Looked up on each input, so a target that appeared after level start is found; if there is
	// none, nothing happens.
	CBaseEntity *target = FindMyTarget();
	if (!target)
		return;
	// Checked again here because the target may have gained or lost a parent since level start.
	if (CBaseEntity *parent = target->MoveParentEntity())
	{
		Warning("ERROR: (%s) can't teleport object (%s) as it has a parent (%s)!\n", GetDebugLabel(this),
			GetDebugLabel(target), GetDebugLabel(parent));
		return;
	}
	target->TeleportTo(&m_vSaveOrigin, &m_vSaveAngles, nullptr);
}
