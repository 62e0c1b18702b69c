// Logic entities that act on other entities named in their keys:
// - "logic_collision_pair" switches physical collisions between two named
//   physics entities off and on again (a name that finds no physics object
//   stands for the world's);
// - "logic_lineto" reports the vector from one entity to another every
//   0.01 s (every 10 s, as zero, while an end is missing);
// - "logic_measure_movement" copies the movement of one entity, measured
//   against a reference, onto its target against a second reference, every
//   tick, optionally scaled down;
// - "logic_navigation" marks the entities it targets (also those that
//   spawn later) as ignored by navigation while it is on.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entitylist.h"

class IPhysicsObject;

// logic_measure_movement "MeasureType".
enum
{
	MEASURE_POSITION = 0,  // the measure target's origin and angles
	MEASURE_EYE_POSITION,  // its eye position and eye angles
};

// logic_navigation spawn flag: on from the start.
#define SF_NAV_START_ON 0x0001
// logic_navigation property bit: targets are ignored by navigation.
#define NAV_IGNORE 0x0001

class CLogicCollisionPair : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLogicCollisionPair"; }
	// With "startdisabled", switches the pair off.
	void ActivateOnLevelStart() override;

	void InputDisableCollisions(inputdata_t &data);
	void InputEnableCollisions(inputdata_t &data);

	// The two physics objects (the world's for a name that finds none);
	// false when they are the same object.
	bool FindPair(IPhysicsObject *&object1, IPhysicsObject *&object2);

	string_t m_nameAttach1 = nullptr;
	string_t m_nameAttach2 = nullptr;
	bool m_disabled = false;
};

class CLogicLineToEntity : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLogicLineToEntity"; }
	// The first report 0.01 s from now.
	void SpawnEntity() override;
	// Finds the end ("target") and the start ("source").
	void ActivateOnLevelStart() override;
	// Fires "Line" and schedules the next report.
	void RunThink() override;

	string_t m_SourceName = nullptr;
	CHandle<CBaseEntity> m_StartEntity;
	CHandle<CBaseEntity> m_EndEntity;
	VectorEntityOutput m_Line;
};

class CLogicMeasureMovement : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLogicMeasureMovement"; }
	// Finds the four entities and measures from the next tick on.
	void ActivateOnLevelStart() override;

	void InputSetMeasureTarget(inputdata_t &data);
	void InputSetMeasureReference(inputdata_t &data);
	void InputSetTarget(inputdata_t &data);
	void InputSetTargetReference(inputdata_t &data);
	void InputSetTargetScale(inputdata_t &data);
	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	// The measuring step, every tick.
	void MeasureThink();

	void SetMeasureTarget(const char *name);
	void SetMeasureReference(const char *name);
	void SetTarget(const char *name);
	void SetTargetReference(const char *name);

	string_t m_strMeasureTarget = nullptr;
	string_t m_strMeasureReference = nullptr;
	string_t m_strTargetReference = nullptr;
	float m_flScale = 0.0f;
	int32 m_nMeasureType = MEASURE_POSITION;
	CHandle<CBaseEntity> m_hMeasureTarget;
	CHandle<CBaseEntity> m_hMeasureReference;
	CHandle<CBaseEntity> m_hTarget;
	CHandle<CBaseEntity> m_hTargetReference;

private:
	void ScheduleNextMeasure();
};

class CLogicNavigation : public CLogicalEntity, public IEntityListener
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	// Stops listening (an entity deleted without its removal hook too).
	~CLogicNavigation() override { Listen(false); }

	const char *GetDeclaredClassName() override { return "CLogicNavigation"; }
	// "navprop": "Ignore" sets the ignore bit; anything else is reported.
	bool ApplyKeyValue(const char *key, const char *value) override;
	void ActivateOnLevelStart() override;
	void PrepareForRemoval() override;
	// A target that spawns while the entity is on is ignored for good.
	void OnEntitySpawned(CBaseEntity *entity) override;

	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputToggle(inputdata_t &data);

	void TurnOn();
	void TurnOff();
	// Marks (on) or clears (off) every target.
	void UpdateProperty();

	bool m_isOn = false;
	int32 m_navProperty = 0;

private:
	// Registers with the entity list as a listener, or unregisters.
	void Listen(bool listen);
	bool m_bListening = false;
};
