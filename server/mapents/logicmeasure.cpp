/*
 * Switches collisions between two physics objects, reports the vector between two entities, moves
 * one entity after the measured pose of another, and marks entities for navigation to ignore. The
 * collision pair acts at level start and on inputs. The line and the movement turn names into
 * handles at level start and then work from a think that schedules itself again. The navigation
 * entity covers existing entities when it is switched and later ones through the entity list's
 * spawn notices, so its on state and its registration there must change together.
 */
#include "server/mapents/logicmeasure.h"

#include <cfloat>

#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssolver.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(logic_collision_pair, CLogicCollisionPair);
REGISTER_ENTITY_FACTORY(logic_lineto, CLogicLineToEntity);
REGISTER_ENTITY_FACTORY(logic_measure_movement, CLogicMeasureMovement);
REGISTER_ENTITY_FACTORY(logic_navigation, CLogicNavigation);

BEGIN_DATADESC(CLogicCollisionPair)
	DEFINE_KEYFIELD(m_nameAttach1, FIELD_STRING, "attach1"),
	DEFINE_KEYFIELD(m_nameAttach2, FIELD_STRING, "attach2"),
	DEFINE_KEYFIELD(m_disabled, FIELD_BOOLEAN, "startdisabled"),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableCollisions", InputDisableCollisions),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnableCollisions", InputEnableCollisions),
END_DATADESC()

BEGIN_DATADESC(CLogicLineToEntity)
	DEFINE_OUTPUT(m_Line, "Line"),
	DEFINE_KEYFIELD(m_SourceName, FIELD_STRING, "source"),
	DEFINE_FIELD(m_StartEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_EndEntity, FIELD_EHANDLE),
END_DATADESC()

BEGIN_DATADESC(CLogicMeasureMovement)
	DEFINE_KEYFIELD(m_strMeasureTarget, FIELD_STRING, "MeasureTarget"),
	DEFINE_KEYFIELD(m_strMeasureReference, FIELD_STRING, "MeasureReference"),
	DEFINE_KEYFIELD(m_strTargetReference, FIELD_STRING, "TargetReference"),
	DEFINE_KEYFIELD(m_flScale, FIELD_FLOAT, "TargetScale"),
	DEFINE_KEYFIELD(m_nMeasureType, FIELD_INTEGER, "MeasureType"),
	DEFINE_FIELD(m_hMeasureTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_hMeasureReference, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTargetReference, FIELD_EHANDLE),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetMeasureTarget", InputSetMeasureTarget),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetMeasureReference", InputSetMeasureReference),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetTarget", InputSetTarget),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetTargetReference", InputSetTargetReference),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetTargetScale", InputSetTargetScale),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_FUNCTION(MeasureThink),
END_DATADESC()

BEGIN_DATADESC(CLogicNavigation)
	DEFINE_FIELD(m_isOn, FIELD_BOOLEAN),
	DEFINE_FIELD(m_navProperty, FIELD_INTEGER),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
END_DATADESC()

namespace
{
// logic_lineto reports this often while both ends exist, and this often
// (as zero) while one is missing.
constexpr float kLineInterval = 0.01f;
// RunThink does not look the names up again, so a missing end is checked only now and then.
constexpr float kLineMissingInterval = 10.0f;

// A text input's value as a name: a string as it is, any other value as its
// text; an empty text is no name.
string_t NameFromValue(const inputdata_t &data)
{
	if (data.value.FieldType() == FIELD_STRING)
		return data.value.String();
	// The members that take the name outlive this input, so the text goes into the string pool.
	return MakePooledString(data.value.ToText());
}

bool IsPlayerName(const char *name)
{
	return name && !V_CompareNoCase(name, "!player");
}

// The first entity of that name, or none for no name.
CBaseEntity *FirstNamed(const char *name)
{
	return name && name[0] ? gEntList.FindEntityNamed(nullptr, name) : nullptr;
}

float TickInterval()
{
	// Without the engine's globals a tick of 0.015 s is assumed.
	return gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.015f;
}
} // namespace

// ---------------------------------------------------------------------------
// logic_collision_pair

bool CLogicCollisionPair::FindPair(IPhysicsObject *&object1, IPhysicsObject *&object2)
{
	// An end that is not found stands for the world, so naming only attach1 pairs that object with
	// the world. When both come out the same, as with two missing ends, the result is false and
	// the callers leave collisions alone.
	object1 = PhysicsFindNamedObject(m_nameAttach1);
	object2 = PhysicsFindNamedObject(m_nameAttach2);
	if (!object1)
		object1 = g_pWorldPhysicsObject;
	if (!object2)
		object2 = g_pWorldPhysicsObject;
	return object1 != object2;
}

void CLogicCollisionPair::ActivateOnLevelStart()
{
	// Here the flag comes from the map while physics has not been told yet. InputDisableCollisions
	// could not do this job, because it returns at once when the flag is already set.
	if (m_disabled)
	{
		IPhysicsObject *object1;
		IPhysicsObject *object2;
		if (FindPair(object1, object2))
			PhysDisableObjectPairCollisions(object1, object2);
	}
	BaseClass::ActivateOnLevelStart();
}

void CLogicCollisionPair::InputDisableCollisions(inputdata_t &)
{
	// The flag tells whether the pair is disabled now, so a repeated input does not disable it
	// twice.
	if (m_disabled)
		return;
	IPhysicsObject *object1;
	IPhysicsObject *object2;
	if (!FindPair(object1, object2))
		return;
	// Set only once a pair is found: after a failed lookup the flag is unchanged and the same
	// input can be tried again.
	m_disabled = true;
	PhysDisableObjectPairCollisions(object1, object2);
}

void CLogicCollisionPair::InputEnableCollisions(inputdata_t &)
{
	if (!m_disabled)
		return;
	IPhysicsObject *object1;
	IPhysicsObject *object2;
	if (!FindPair(object1, object2))
		return;
	m_disabled = false;
	PhysEnableObjectPairCollisions(object1, object2);
}

// ---------------------------------------------------------------------------
// logic_lineto

void CLogicLineToEntity::SpawnEntity()
{
	ScheduleThink(gpGlobals->m_flCurTime + kLineInterval);
}

void CLogicLineToEntity::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();

	// An end that is missing, or has no place in the world, is this entity.
	auto resolve = [this](const char *name, const char *missingWarning) -> CBaseEntity * {
		// An end left unnamed is this entity without a warning, so with no source the line starts
		// at the logic entity itself. Only a name that fails to resolve warns.
		if (!name || !name[0])
			return this;
		CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name);
		if (entity && entity->GetEdict())
			return entity;
		Warning("%s", missingWarning);
		return this;
	};
	m_EndEntity = resolve(m_target, "logic_lineto - Target not found or target with no origin!\n");
	m_StartEntity = resolve(m_SourceName, "logic_lineto - Source not found or source with no origin!\n");
}

void CLogicLineToEntity::RunThink()
{
	// The handles turn null when their entities go, which is how a missing end is noticed.
	CBaseEntity *start = m_StartEntity.Get();
	CBaseEntity *end = m_EndEntity.Get();
	if (start && end)
	{
		// Points from start to end: a start at (10, 0, 0) and an end at (10, 50, 0) give (0, 50,
		// 0).
		m_Line.Set(end->CurrentAbsOrigin() - start->CurrentAbsOrigin(), this, this);
		ScheduleThink(gpGlobals->m_flCurTime + kLineInterval);
		return;
	}
	m_Line.Set(Vector(0.0f, 0.0f, 0.0f), this, this);
	ScheduleThink(gpGlobals->m_flCurTime + kLineMissingInterval);
}

// ---------------------------------------------------------------------------
// logic_measure_movement

void CLogicMeasureMovement::SetMeasureTarget(const char *name)
{
	CBaseEntity *entity = FirstNamed(name);
	// Replaced even when nothing was found: the old entity is let go, and MeasureThink moves
	// nothing until all four handles resolve. The other three setters do the same.
	m_hMeasureTarget = entity;
	// The player may not exist yet: the think keeps looking for it.
	if (!entity && !IsPlayerName(m_strMeasureTarget))
		Warning("logic_measure_movement: Unable to find measure target entity %s\n", name ? name : "");
}

void CLogicMeasureMovement::SetMeasureReference(const char *name)
{
	CBaseEntity *entity = FirstNamed(name);
	m_hMeasureReference = entity;
	if (!entity)
		Warning("logic_measure_movement: Unable to find measure reference entity %s\n", name ? name : "");
}

void CLogicMeasureMovement::SetTarget(const char *name)
{
	CBaseEntity *entity = FirstNamed(name);
	m_hTarget = entity;
	if (!entity)
		Warning("logic_measure_movement: Unable to find movement target entity %s\n", name ? name : "");
}

void CLogicMeasureMovement::SetTargetReference(const char *name)
{
	CBaseEntity *entity = FirstNamed(name);
	m_hTargetReference = entity;
	if (!entity)
		Warning("logic_measure_movement: Unable to find movement reference entity %s\n", name ? name : "");
}

void CLogicMeasureMovement::ScheduleNextMeasure()
{
	// Set each time and not only at level start, because InputDisable takes the think function
	// away.
	SetThinkContext(static_cast<BASEPTR>(&CLogicMeasureMovement::MeasureThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + TickInterval());
}

void CLogicMeasureMovement::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	SetMeasureTarget(m_strMeasureTarget);
	SetMeasureReference(m_strMeasureReference);
	SetTarget(m_target);
	SetTargetReference(m_strTargetReference);
	ScheduleNextMeasure();
}

void CLogicMeasureMovement::InputSetMeasureTarget(inputdata_t &data)
{
	m_strMeasureTarget = NameFromValue(data);
	SetMeasureTarget(m_strMeasureTarget);
	// The target and its reference are looked up again too, so entities that have since appeared
	// under those names are picked up.
	SetTarget(m_target);
	SetTargetReference(m_strTargetReference);
}

void CLogicMeasureMovement::InputSetMeasureReference(inputdata_t &data)
{
	m_strMeasureReference = NameFromValue(data);
	SetMeasureReference(m_strMeasureReference);
}

void CLogicMeasureMovement::InputSetTarget(inputdata_t &data)
{
	m_target = NameFromValue(data);
	SetTarget(m_target);
}

void CLogicMeasureMovement::InputSetTargetReference(inputdata_t &data)
{
	m_strTargetReference = NameFromValue(data);
	SetTargetReference(m_strTargetReference);
}

void CLogicMeasureMovement::InputSetTargetScale(inputdata_t &data)
{
	m_flScale = data.ValueAsFloat();
}

void CLogicMeasureMovement::InputEnable(inputdata_t &)
{
	ScheduleNextMeasure();
}

void CLogicMeasureMovement::InputDisable(inputdata_t &)
{
	// The handles stay as they are and the target keeps its last place, so InputEnable can go on
	// without any lookup.
	SetThinkContext(nullptr, 0.0f, nullptr);
}

// Places the target relative to its reference as the measure target stands to the measure
// reference. Without rotation, a measure target at (164, 0, 0), its reference at (100, 0, 0) and a
// scale of 16 see the reference at (-64, 0, 0), scaled to (-4, 0, 0). Inverted that is (4, 0, 0),
// so a target reference at (0, 0, 500) puts the target at (4, 0, 500).
void CLogicMeasureMovement::MeasureThink()
{
	// The name check limits the repeated search to the player; any other missing name would be
	// searched for and warned about on every tick.
	if (!m_hMeasureTarget.Get() && IsPlayerName(m_strMeasureTarget))
		SetMeasureTarget(m_strMeasureTarget);

	CBaseEntity *measureTarget = m_hMeasureTarget.Get();
	CBaseEntity *measureReference = m_hMeasureReference.Get();
	CBaseEntity *target = m_hTarget.Get();
	CBaseEntity *targetReference = m_hTargetReference.Get();
	if (measureTarget && measureReference && target && targetReference)
	{
		// The world as the measure target sees it. Any type but the eye
		// measure takes the target's own transform.
		Matrix3x4 worldToMeasure;
		if (m_nMeasureType == MEASURE_EYE_POSITION)
		{
			Matrix3x4 eyeToWorld;
			AnglesOriginToMatrix3x4(measureTarget->GetEyeOrientation(), measureTarget->GetEyePoint(), eyeToWorld);
			InvertRigidMatrix3x4(eyeToWorld, worldToMeasure);
		}
		else
		{
			InvertRigidMatrix3x4(measureTarget->EntityToWorld(), worldToMeasure);
		}

		// The reference as seen from the measure target, scaled down.
		Matrix3x4 referenceInMeasure;
		ConcatMatrix3x4(worldToMeasure, measureReference->EntityToWorld(), referenceInMeasure);
		// A scale of 0 would divide by zero and 1 changes nothing, so both skip this. Only the
		// offset is scaled: the rotation part stays a pure rotation, which the rigid inverse below
		// relies on.
		if (m_flScale != 0.0f && m_flScale != 1.0f)
		{
			Vector offset;
			Matrix3x4ColumnToVector(referenceInMeasure, 3, offset);
			VectorToMatrix3x4Column(offset * (1.0f / m_flScale), 3, referenceInMeasure);
		}

		Matrix3x4 measureInReference;
		InvertRigidMatrix3x4(referenceInMeasure, measureInReference);
		Matrix3x4 placed;
		ConcatMatrix3x4(targetReference->EntityToWorld(), measureInReference, placed);

		Vector origin;
		QAngle angles;
		Matrix3x4ColumnToVector(placed, 3, origin);
		Matrix3x4ToAngles(placed, angles);
		target->SetAbsoluteOrigin(origin);
		target->SetAbsoluteAngles(angles);
	}
	// Scheduled even when a handle was missing, so movement begins by itself once all four are
	// there.
	ScheduleThink(gpGlobals->m_flCurTime + TickInterval());
}

// ---------------------------------------------------------------------------
// logic_navigation

bool CLogicNavigation::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "navprop"))
	{
		// The flag is added to those already set. An unknown value is only reported and still
		// counts as handled, so the base class never sees this key.
		if (value && !V_CompareNoCase(value, "Ignore"))
			m_navProperty |= NAV_IGNORE;
		else
			DevMsg(1, "Unknown nav property %s\n", value ? value : "");
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CLogicNavigation::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (m_spawnflags & SF_NAV_START_ON)
	{
		if (!m_isOn)
			TurnOn();
		// Used up after one activation, so a later one goes by m_isOn alone; left set, an entity
		// switched off in between would come on again.
		m_spawnflags &= ~SF_NAV_START_ON;
	}
	else if (m_isOn)
	{
		// Restored on: listening again.
		Listen(true);
	}
}

void CLogicNavigation::PrepareForRemoval()
{
	// Must come before the entity goes, or the entity list would go on notifying a removed
	// listener. It does nothing if the entity was not listening.
	Listen(false);
	BaseClass::PrepareForRemoval();
}

// Covers entities that spawn while this is on; UpdateProperty reaches only those that exist when
// the switch happens.
void CLogicNavigation::OnEntitySpawned(CBaseEntity *entity)
{
	if (!m_isOn || !(m_navProperty & NAV_IGNORE) || !entity || !m_target)
		return;
	// Equal name pointers settle the common case at once; otherwise TargetNameMatches decides.
	if (entity->m_iName == m_target || entity->TargetNameMatches(m_target))
		entity->m_flNavIgnoreUntilTime = FLT_MAX;
}

void CLogicNavigation::UpdateProperty()
{
	if (!(m_navProperty & NAV_IGNORE) || !m_target)
		return;
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, m_target); entity;
		 entity = gEntList.FindEntityNamed(entity, m_target))
	{
		// On writes FLT_MAX, a time that is never reached; off writes 0 whatever was there, which
		// ends the ignoring.
		if (!m_isOn)
			entity->m_flNavIgnoreUntilTime = 0.0f;
		else if (entity->m_flNavIgnoreUntilTime < FLT_MAX)
			entity->m_flNavIgnoreUntilTime = FLT_MAX;
	}
}

void CLogicNavigation::Listen(bool listen)
{
	// Keeps it to one registration however often this is called. m_bListening is not among the
	// saved fields, so a restored entity has to register anew during activation.
	if (listen == m_bListening)
		return;
	m_bListening = listen;
	if (listen)
		gEntList.AddEntityListener(this);
	else
		gEntList.RemoveEntityListener(this);
}

void CLogicNavigation::TurnOn()
{
	if (m_isOn)
		return;
	// Set before the calls below, because UpdateProperty reads it to choose between marking and
	// clearing.
	m_isOn = true;
	Listen(true);
	UpdateProperty();
}

void CLogicNavigation::TurnOff()
{
	if (!m_isOn)
		return;
	// Cleared first for the same reason: with the flag still set, UpdateProperty would mark the
	// entities again instead of releasing them.
	m_isOn = false;
	Listen(false);
	UpdateProperty();
}

void CLogicNavigation::InputTurnOn(inputdata_t &)
{
	TurnOn();
}

void CLogicNavigation::InputTurnOff(inputdata_t &)
{
	TurnOff();
}

void CLogicNavigation::InputToggle(inputdata_t &)
{
	if (m_isOn)
		TurnOff();
	else
		TurnOn();
}
