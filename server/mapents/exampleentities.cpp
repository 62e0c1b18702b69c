/*
 * Each of the three entities is driven by a different kind of event: an input that counts, a think
 * that repeats, and a touch. The logical one keeps its whole state in a counter. The model one
 * switches its think, its move type and its velocity together in InputToggle, and MoveThink then
 * reschedules itself until it is switched off. The brush one sets everything up at spawn and
 * afterwards acts only from BrushTouch.
 */
#include "server/mapents/exampleentities.h"

#include <cstdlib>

#include "engine/icollideable.h"
#include "game_shared/entity/movekinds.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entityfactory.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(my_logical_entity, CMyLogicalEntity);
REGISTER_ENTITY_FACTORY(my_model_entity, CMyModelEntity);
REGISTER_ENTITY_FACTORY(my_brush_entity, CMyBrushEntity);

BEGIN_DATADESC(CMyLogicalEntity)
	DEFINE_FIELD(m_nCounter, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_nThreshold, FIELD_INTEGER, "threshold"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Tick", InputTick),
	DEFINE_OUTPUT(m_OnThreshold, "OnThreshold"),
END_DATADESC()

BEGIN_DATADESC(CMyModelEntity)
	DEFINE_FIELD(m_bActive, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flNextChangeTime, FIELD_TIME),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_FUNCTION(MoveThink),
END_DATADESC()

BEGIN_DATADESC(CMyBrushEntity)
	DEFINE_ENTITYFUNC(BrushTouch),
END_DATADESC()

namespace
{
const char *const kModelEntityModel = "models/gibs/airboat_broken_engine.mdl";
const float kMoveInterval = 0.05f;
const float kWanderSpeed = 64.0f;
const float kSlideDistance = 64.0f;
const float kSlideSpeed = 32.0f;

// A component between -64 and 64 from the C library's generator.
float WanderComponent()
{
	// Scales 0..RAND_MAX onto the range: 0 gives -64, half of RAND_MAX gives about 0, and RAND_MAX
	// gives 64.
	return -kWanderSpeed + 2.0f * kWanderSpeed * (static_cast<float>(rand()) / static_cast<float>(RAND_MAX));
}

float ExampleRandomFloat(float low, float high)
{
	// Falls back to the library's global generator while the engine's random stream is not
	// connected.
	return random_stream ? random_stream->RandomFloat(low, high) : RandomFloat(low, high);
}
} // namespace

void CMyLogicalEntity::InputTick(inputdata_t &data)
{
	++m_nCounter;
	// With a threshold of 3 the first two ticks only count; the third fires and puts the counter
	// back to 0.
	if (m_nCounter >= m_nThreshold)
	{
		m_OnThreshold.FireWithoutValue(data.pActivator, this);
		m_nCounter = 0;
	}
}

void CMyModelEntity::PrecacheAssets()
{
	PrecacheModelFile(kModelEntityModel);
}

void CMyModelEntity::SpawnEntity()
{
	PrecacheAssets();
	AssignModel(kModelEntityModel);
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	SetCollisionBounds(Vector(-20.0f, -20.0f, -20.0f), Vector(20.0f, 20.0f, 20.0f));
	m_bActive = false;
}

void CMyModelEntity::InputToggle(inputdata_t &data)
{
	if (m_bActive)
	{
		// Switching off undoes each part of switching on: no think, no scheduled time, no speed
		// left over, no movement.
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
		SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
		SetMoveKind(MOVETYPE_NONE);
		m_bActive = false;
		return;
	}
	SetThinkContext(static_cast<BASEPTR>(&CMyModelEntity::MoveThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kMoveInterval);
	SetMoveKind(MOVETYPE_FLY);
	// The first think comes 0.05 s later, when this time already lies in the past, so a velocity
	// is chosen at once instead of after a 1 to 3 s wait.
	m_flNextChangeTime = gpGlobals->m_flCurTime;
	m_bActive = true;
}

void CMyModelEntity::MoveThink()
{
	const float now = gpGlobals->m_flCurTime;
	if (m_flNextChangeTime < now)
	{
		// Drawn into locals because C++ does not fix the order in which call arguments are
		// evaluated.
		const float x = WanderComponent();
		const float y = WanderComponent();
		const float z = WanderComponent();
		SetAbsoluteVelocity(Vector(x, y, z));
		m_flNextChangeTime = now + ExampleRandomFloat(1.0f, 3.0f);
	}
	QAngle angles;
	DirectionToAngles(CurrentAbsVelocity(), angles);
	SetAbsoluteAngles(angles);
	// A think runs once per scheduling, so it has to ask for the next one.
	ScheduleThink(now + kMoveInterval);
}

void CMyBrushEntity::SpawnEntity()
{
	SetTouch(static_cast<ENTITYFUNCPTR>(&CMyBrushEntity::BrushTouch));
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	SetMoveKind(MOVETYPE_PUSH);
	// The model comes before the physics shadow, which is built from its collision shape.
	AssignModel(m_ModelName);
	BuildPhysicsObject();
}

bool CMyBrushEntity::BuildPhysicsObject()
{
	CreatePhysicsShadow(false, false);
	return true;
}

void CMyBrushEntity::BrushTouch(CBaseEntity *other)
{
	// Dropping z without normalizing shortens the slide for slanted contacts: a normal of (0.6, 0,
	// 0.8) gives (-0.6, 0, 0), a move of 38.4 units. A purely vertical normal gives no
	// displacement.
	Vector away = -CurrentTouchTrace().m_Plane.normal;
	away.z = 0.0f;
	MoveLinearTo(CurrentAbsOrigin() + away * kSlideDistance, kSlideSpeed);
}
