/*
 * Turns each input into a command for ApplyShake, which passes it to the screens, the ropes and
 * the physics objects as the spawn flags allow. For physics, a start attaches nearby objects to a
 * motion controller and sets a think running. The think works out one force per run and stores it
 * in m_shakeCallback, and the controller calls Simulate to apply that force to an attached object.
 * The controller is created on first use and belongs to the entity, which destroys it.
 */
#include "server/effects/envshake.h"

#include <algorithm>
#include <cmath>

#include "engine/ienginerandom.h"
#include "engine/iengineserver.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/util/tracefilter.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/playermessages.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/physicssaverestore.h"
#include "server/physics/ropekeyframe.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

REGISTER_ENTITY_FACTORY(env_shake, CEnvShake);

BEGIN_SIMPLE_DATADESC(CPhysicsShake)
	DEFINE_FIELD(m_force, FIELD_VECTOR),
END_DATADESC()

BEGIN_DATADESC(CEnvShake)
	DEFINE_KEYFIELD(m_Amplitude, FIELD_FLOAT, "amplitude"),
	DEFINE_KEYFIELD(m_Frequency, FIELD_FLOAT, "frequency"),
	DEFINE_KEYFIELD(m_Duration, FIELD_FLOAT, "duration"),
	DEFINE_KEYFIELD(m_Radius, FIELD_FLOAT, "radius"),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartShake", InputStartShake),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopShake", InputStopShake),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Amplitude", InputAmplitude),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Frequency", InputFrequency),
	DEFINE_FIELD(m_stopTime, FIELD_TIME),
	DEFINE_FIELD(m_nextShake, FIELD_TIME),
	DEFINE_FIELD(m_currentAmp, FIELD_FLOAT),
	DEFINE_FIELD(m_maxForce, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_pShakeController, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSMOTIONCONTROLLER)),
	DEFINE_EMBEDDED(m_shakeCallback),
	DEFINE_FUNCTION(PhysicsShakeThink),
END_DATADESC()

namespace
{
// The console command's fixed shake.
constexpr float kCommandAmplitude = 25.0f;
constexpr float kCommandFrequency = 150.0f;
constexpr float kCommandDuration = 1.0f;
constexpr float kCommandRadius = 750.0f;

void ShakeCommand()
{
	// Without an issuing player there is no centre to shake around, so nothing happens.
	if (CBasePlayer *player = UTIL_CommandIssuer())
	{
		UTIL_ShakeScreens(player->GetWorldCentre(), kCommandAmplitude, kCommandFrequency, kCommandDuration,
			kCommandRadius, SHAKE_START, false);
	}
}
} // namespace

ConCommand shake("shake", ShakeCommand, "Shake the screen.", FCVAR_CHEAT);

void CEnvShake::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	// A radius of 0 lifts the limit for the screens only; ApplyPhysicsShake reads the same 0 as
	// 512 units.
	if (m_spawnflags & SF_SHAKE_EVERYONE)
		m_Radius = 0.0f;
	if ((m_spawnflags & SF_SHAKE_NO_VIEW) && !(m_spawnflags & (SF_SHAKE_PHYSICS | SF_SHAKE_ROPES)))
	{
		DevWarning("env_shake %s with \"Don't shake view\" spawnflag set without \"Shake physics\" or "
				   "\"Shake ropes\" spawnflags set.",
			GetDebugLabel(this));
	}
}

void CEnvShake::ApplyShake(int command)
{
	const Vector &origin = CurrentAbsOrigin();
	if (!(m_spawnflags & SF_SHAKE_NO_VIEW))
	{
		const float radius = (m_spawnflags & SF_SHAKE_EVERYONE) ? 0.0f : m_Radius;
		UTIL_ShakeScreens(origin, m_Amplitude, m_Frequency, m_Duration, radius, command,
			(m_spawnflags & SF_SHAKE_INAIR) != 0);
	}
	if (m_spawnflags & SF_SHAKE_ROPES)
		CRopeKeyframe::ShakeRopes(origin, m_Radius, m_Frequency);
	if (m_spawnflags & SF_SHAKE_PHYSICS)
		ApplyPhysicsShake(command);
}

namespace
{
const int kMaxShakenEntities = 1024;
const float kShakeForceScale = 400.0f;

void DetachAll(IPhysicsMotionController *controller)
{
	if (controller)
		controller->ClearObjects();
}
} // namespace

IMotionEvent::simresult_e CPhysicsShake::Simulate(IPhysicsMotionController *controller, IPhysicsObject *object,
	float deltaTime, Vector &linear, Vector &angular)
{
	Vector contact;
	IPhysicsObject *other = nullptr;
	// An object that touches nothing gets no push, so one thrown into the air is left alone until
	// it lands.
	if (!object->GetContactPoint(&contact, &other))
		return SIM_NOTHING;
	// The push grows with mass so that heavy objects move too: a mass of 50 gives a factor of 21,
	// a mass of 5 a factor of 3.
	const float scale = 1.0f + object->GetMass() * 0.4f;
	Vector worldLinear;
	// Pushing at the contact point and not at the centre of mass also yields a turning part, which
	// goes straight into angular.
	object->CalculateForceOffset(m_force * scale, contact, &worldLinear, &angular);
	// A local force: the push in the object's own space.
	object->WorldToLocalVector(&linear, worldLinear);
	return SIM_LOCAL_FORCE;
}

CEnvShake::~CEnvShake()
{
	// The environment may already be gone when the entity is freed, and the controller can only be
	// destroyed through it.
	if (m_pShakeController && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyMotionController(m_pShakeController);
	m_pShakeController = nullptr;
}

void CEnvShake::AfterRestore()
{
	BaseClass::AfterRestore();
	// The controller holds a plain pointer to the callback inside this entity. A restored entity
	// has a new address, so the pointer has to be set again before the next simulation.
	if (m_pShakeController)
		m_pShakeController->SetEventHandler(&m_shakeCallback);
}

void CEnvShake::ApplyPhysicsShake(int command)
{
	if (!m_pShakeController && g_pPhysicsEnvironment)
		m_pShakeController = g_pPhysicsEnvironment->CreateMotionController(&m_shakeCallback);
	if (!m_pShakeController)
		return;
	switch (command)
	{
	case SHAKE_START:
	case SHAKE_START_NORUMBLE:
	{
		m_stopTime = gpGlobals->m_flCurTime + m_Duration;
		// Makes the first think pick a direction at once and not wait out a period left from an
		// earlier shake.
		m_nextShake = 0.0f;
		// Objects from an earlier start are let go first, so none is attached twice and those no
		// longer near stop shaking.
		DetachAll(m_pShakeController);
		SetThinkContext(static_cast<BASEPTR>(&CEnvShake::PhysicsShakeThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime);
		m_currentAmp = m_Amplitude;
		const float radius = m_Radius != 0.0f ? m_Radius : 512.0f;
		// The search is a box and not a sphere, and reaches at least 100 units up and down: a
		// radius of 40 gives half sizes of 40, 40 and 100.
		const Vector extent(radius, radius, std::max(radius, 100.0f));
		const Vector &origin = CurrentAbsOrigin();
		CBaseEntity *list[kMaxShakenEntities];
		CFlaggedEntitiesEnum enumerator(list, kMaxShakenEntities, 0);
		const int count = UTIL_CollectEntitiesInBox(origin - extent, origin + extent, &enumerator);
		for (int i = 0; i < count; ++i)
		{
			IPhysicsObject *object = list[i]->PhysicsObject();
			if (list[i]->m_MoveType == MOVETYPE_VPHYSICS && object && object->IsMoveable())
			{
				m_pShakeController->AttachObject(object, false);
				// A sleeping object is not simulated, so the controller could not move it.
				object->Wake();
			}
		}
		break;
	}
	// Only lets the objects go. The think keeps running without effect until m_stopTime has
	// passed.
	case SHAKE_STOP:
		DetachAll(m_pShakeController);
		break;
	case SHAKE_AMPLITUDE:
		// Starts the decay again from the new value. The force follows when the think next picks a
		// direction, and the stop time stays as it was.
		m_currentAmp = m_Amplitude;
		m_pShakeController->WakeObjects();
		break;
	case SHAKE_FREQUENCY:
		m_pShakeController->WakeObjects();
		break;
	default:
		break;
	}
}

void CEnvShake::PhysicsShakeThink()
{
	const float now = gpGlobals->m_flCurTime;
	// Without a frequency or a duration there is nothing to oscillate over.
	if (!(m_Frequency > 0.0f) || !(m_Duration > 0.0f))
	{
		DetachAll(m_pShakeController);
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
		return;
	}
	if (now > m_nextShake)
	{
		// One new direction per period: a frequency of 40 gives one every 0.025 seconds.
		m_nextShake = now + 1.0f / m_Frequency;
		// The large z keeps the push mostly vertical: even with x and y both at 1, z is about 0.94
		// after normalising.
		Vector direction(0.0f, 0.0f, 4.0f);
		if (random_stream)
		{
			direction.x = random_stream->RandomFloat(-1.0f, 1.0f);
			direction.y = random_stream->RandomFloat(-1.0f, 1.0f);
		}
		VectorNormalize(direction);
		m_maxForce = direction * (m_currentAmp * kShakeForceScale);
	}
	// The share of the shake still to come, 1 at the start and 0 at the end. Below 0 the shake is
	// over and both the objects and the think are released.
	const float fraction = (m_stopTime - now) / m_Duration;
	if (fraction < 0.0f)
	{
		DetachAll(m_pShakeController);
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
		return;
	}
	const float frequency = fraction != 0.0f ? m_Frequency / fraction : 0.0f;
	// The swing weakens with the square of the remaining share while its frequency rises. Halfway
	// through, the share is 0.5, so the frequency is doubled and the force reaches at most a
	// quarter of m_maxForce.
	const float swing = fraction * fraction * std::sin(now * frequency);
	m_shakeCallback.m_force = m_maxForce * swing;
	// A second, slower decay that depends on the frame time: with a frame of 0.015, a frequency of
	// 40 and a duration of 1, each run takes off 0.0375 percent.
	m_currentAmp -= m_currentAmp * (gpGlobals->m_flFrameTime / (m_Frequency * m_Duration));
	ScheduleThink(now);
}

void CEnvShake::InputStartShake(inputdata_t &)
{
	ApplyShake((m_spawnflags & SF_SHAKE_NO_RUMBLE) ? SHAKE_START_NORUMBLE : SHAKE_START);
}

void CEnvShake::InputStopShake(inputdata_t &)
{
	ApplyShake(SHAKE_STOP);
}

void CEnvShake::InputAmplitude(inputdata_t &data)
{
	// Stored before the call because ApplyShake takes its values from the members and not from the
	// command.
	m_Amplitude = data.ValueAsFloat();
	ApplyShake(SHAKE_AMPLITUDE);
}

void CEnvShake::InputFrequency(inputdata_t &data)
{
	m_Frequency = data.ValueAsFloat();
	ApplyShake(SHAKE_FREQUENCY);
}
