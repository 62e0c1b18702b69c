/*
 * Turns being inside a volume into motion: a steady or one-off push, a move to another entity, a
 * gravity factor, an impulse with a view kick, and a switch for the player's automatic movement.
 * Spawning prepares the volume, and touch callbacks then do the work: pushing, teleporting and
 * gravity act on the repeated touch, while the impulse and the movement switch act on entering or
 * leaving. The impact trigger alone has a timed state here, which its input opens and a scheduled
 * think closes.
 */
#include "server/mapents/triggers/movementtriggers.h"

#include <cstdio>

#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(trigger_push, CTriggerPush);
REGISTER_ENTITY_FACTORY(trigger_teleport, CTriggerTeleport);
REGISTER_ENTITY_FACTORY(trigger_gravity, CTriggerGravity);
REGISTER_ENTITY_FACTORY(trigger_impact, CTriggerImpact);
REGISTER_ENTITY_FACTORY(trigger_playermovement, CTriggerPlayerMovement);

namespace
{
constexpr float kImpactLiveTime = 0.1f;

// The unit vector of the pitch and yaw of the angles.
Vector ForwardOf(const QAngle &angles)
{
	// Roll is left out because turning about the forward axis does not change that axis.
	Vector forward;
	AnglesToForward(QAngle(angles.x, angles.y, 0.0f), forward);
	return forward;
}
} // namespace

BEGIN_DATADESC(CTriggerPush)
	DEFINE_KEYFIELD(m_vecPushDir, FIELD_VECTOR, "pushdir"),
END_DATADESC()

BEGIN_DATADESC(CTriggerTeleport)
	DEFINE_KEYFIELD(m_iLandmark, FIELD_STRING, "landmark"),
END_DATADESC()

BEGIN_DATADESC(CTriggerGravity)
	DEFINE_ENTITYFUNC(GravityTouch),
END_DATADESC()

BEGIN_DATADESC(CTriggerImpact)
	DEFINE_KEYFIELD(m_flMagnitude, FIELD_FLOAT, "Magnitude"),
	DEFINE_KEYFIELD(m_flNoise, FIELD_FLOAT, "Noise"),
	DEFINE_KEYFIELD(m_flViewkick, FIELD_FLOAT, "Viewkick"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Impact", InputImpact),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetMagnitude", InputSetMagnitude),
	DEFINE_OUTPUT(m_pOutputForce, "ImpactForce"),
	DEFINE_FUNCTION(DisableThink),
END_DATADESC()

// ---------------------------------------------------------------------------
// trigger_push
// ---------------------------------------------------------------------------

void CTriggerPush::SpawnEntity()
{
	// The map gives angles; keep the direction in the trigger's own frame.
	const Vector forward = ForwardOf(QAngle(m_vecPushDir.x, m_vecPushDir.y, m_vecPushDir.z));
	// m_vecPushDir holds angles up to here and a local unit vector afterwards, so the conversion
	// must run once per set of angles. For example, "pushdir" 0 90 0 on a trigger that is itself
	// yawed by 90 degrees becomes about (1, 0, 0), which HandleTouch rotates back to world +Y.
	InverseRotateVector3x4(forward, EntityToWorld(), m_vecPushDir);
	BaseClass::SpawnEntity();
	SetUpTriggerVolume();
	// Exactly 0 counts as not given. A negative speed is kept and pushes the opposite way.
	if (m_flSpeed == 0.0f)
		m_flSpeed = 100.0f;
}

void CTriggerPush::HandleTouch(CBaseEntity *other)
{
	if (!other || !other->CollisionProp()->IsSolid())
		return;
	// These move types are turned away before the push-once branch, so such an entity cannot use
	// up a trigger that works a single time.
	if (other->m_MoveType == MOVETYPE_PUSH || other->m_MoveType == MOVETYPE_NONE)
		return;
	if (!AdmitsToucher(other) || other->MoveParentEntity())
		return;

	Vector direction;
	RotateVector3x4(m_vecPushDir, EntityToWorld(), direction);
	Vector push = direction * m_flSpeed;

	if (m_spawnflags & SF_TRIG_PUSH_ONCE)
	{
		other->AddVelocityImpulse(push);
		// An upward kick also clears the ground entity, so the toucher no longer counts as
		// standing on something.
		if (direction.z > 0.0f)
			other->AssignGroundEntity(nullptr);
		UTIL_RemoveEntity(this);
		return;
	}

	switch (other->m_MoveType)
	{
	case MOVETYPE_NONE:
	case MOVETYPE_PUSH:
	case MOVETYPE_NOCLIP:
		return;
	case MOVETYPE_VPHYSICS:
		// Scaling by the frame time keeps the sum over a second independent of the tick length.
		// With speed 100 and a 0.015 s frame, one call applies 100 x 100 x 0.015 = 150 along the
		// direction.
		if (IPhysicsObject *object = other->PhysicsObject())
			object->ApplyForceCenter(push * 100.0f * gpGlobals->m_flFrameTime);
		return;
	default:
		break;
	}

	// Several push triggers in one tick add up.
	if (other->m_fFlags & FL_BASEVELOCITY)
		push = push + other->m_vecBaseVelocity;
	// The test looks at the summed push, so a level push on top of an earlier upward one lifts the
	// toucher too. The one unit added to the origin takes it clear of the floor it stood on.
	if (push.z > 0.0f && (other->m_fFlags & FL_ONGROUND))
	{
		other->AssignGroundEntity(nullptr);
		Vector origin = other->CurrentAbsOrigin();
		origin.z += 1.0f;
		other->SetAbsoluteOrigin(origin);
	}
	// The sum already contains the older base velocity, so it replaces the stored one. The flag
	// tells the next push trigger to add to it: two pushes of 100 along x end as 200.
	StoreBaseVelocity(other, push);
	other->AddEntityFlags(FL_BASEVELOCITY);
}

// ---------------------------------------------------------------------------
// trigger_teleport
// ---------------------------------------------------------------------------

void CTriggerTeleport::SpawnEntity()
{
	// No spawn-flag widening here (maps were made with it missing).
	SetUpTriggerVolume();
}

void CTriggerTeleport::HandleTouch(CBaseEntity *other)
{
	if (!other || !AdmitsToucher(other))
		return;
	// Looked up on every touch, so a changed target name works at once. Without a match the
	// toucher stays where it is.
	CBaseEntity *destination = gEntList.FindEntityNamed(nullptr, m_target, nullptr, other, other);
	if (!destination)
		return;

	CBaseEntity *landmark = nullptr;
	Vector offset(0.0f, 0.0f, 0.0f);
	// With a landmark the toucher keeps its place relative to it: at (110, 20, 0), with the
	// landmark at (100, 0, 0) and the destination at (500, 0, 0), it arrives at (510, 20, 0). A
	// landmark name that finds nothing falls back to the plain teleport.
	if (m_iLandmark && *m_iLandmark)
	{
		landmark = gEntList.FindEntityNamed(nullptr, m_iLandmark, nullptr, other, other);
		if (landmark)
			offset = other->CurrentAbsOrigin() - landmark->CurrentAbsOrigin();
	}
	other->AssignGroundEntity(nullptr);

	Vector position = destination->CurrentAbsOrigin();
	// Puts the bottom of the player's box, not the origin, at the destination's height: a box
	// minimum of -36 raises the origin by 36.
	if (!landmark && other->IsPlayerClass())
		position.z -= other->CollisionProp()->BoxMins().z;
	const QAngle *angles = nullptr;
	// Declared outside the block because the angles pointer refers to it until TeleportTo has run.
	QAngle destinationAngles;
	if (!landmark && !(m_spawnflags & SF_TELEPORT_PRESERVE_ANGLES))
	{
		destinationAngles = destination->CurrentAbsAngles();
		angles = &destinationAngles;
	}
	const Vector target = position + offset;
	other->TeleportTo(&target, angles, nullptr);
}

// ---------------------------------------------------------------------------
// trigger_gravity
// ---------------------------------------------------------------------------

void CTriggerGravity::SpawnEntity()
{
	BaseClass::SpawnEntity();
	SetUpTriggerVolume();
	SetTouch(static_cast<ENTITYFUNCPTR>(&CTriggerGravity::GravityTouch));
}

void CTriggerGravity::GravityTouch(CBaseEntity *other)
{
	// No admission test, and nothing restores the gravity on leaving: maps
	// set it back with a second trigger.
	if (other && other->IsPlayerClass())
		other->m_flGravity = m_flGravity;
}

// ---------------------------------------------------------------------------
// trigger_impact
// ---------------------------------------------------------------------------

void CTriggerImpact::SpawnEntity()
{
	m_flNoise = m_flNoise < 0.0f ? 0.0f : (m_flNoise > 1.0f ? 1.0f : m_flNoise);
	m_flViewkick = m_flViewkick < 0.0f ? 0.0f : (m_flViewkick > 1.0f ? 1.0f : m_flViewkick);
	m_bDisabled = true;
	// Calls the spawn of CBaseTrigger directly instead of BaseClass, which is CTriggerMultiple;
	// the volume, the touch function and the default wait are set up here.
	CBaseTrigger::SpawnEntity();
	SetUpTriggerVolume();
	SetTouch(static_cast<ENTITYFUNCPTR>(&CTriggerMultiple::MultiTouch));
	if (m_flWait == 0.0f)
		m_flWait = 0.2f;
}

void CTriggerImpact::InputImpact(inputdata_t &data)
{
	m_pOutputForce.Set(ForwardOf(GetLocalAngles()) * m_flMagnitude, data.pActivator, data.pCaller);
	Enable();
	SetThinkContext(static_cast<BASEPTR>(&CTriggerImpact::DisableThink), 0.0f, nullptr);
	// An "Impact" during the open time puts the closing off: inputs at 10.00 and 10.05 keep the
	// trigger on until about 10.15.
	ScheduleThink(gpGlobals->m_flCurTime + kImpactLiveTime);
}

void CTriggerImpact::InputSetMagnitude(inputdata_t &data)
{
	m_flMagnitude = data.ValueAsFloat();
}

void CTriggerImpact::DisableThink()
{
	Disable();
}

void CTriggerImpact::TouchBegins(CBaseEntity *other)
{
	if (!other)
		return;
	const Vector forward = ForwardOf(GetLocalAngles());
	if (IPhysicsObject *object = other->PhysicsObject())
	{
		// Each axis gets its own offset, so both the direction and the strength of the force vary;
		// noise 0 leaves the plain forward force.
		const Vector noise(RandomFloat(-m_flNoise, m_flNoise), RandomFloat(-m_flNoise, m_flNoise),
			RandomFloat(-m_flNoise, m_flNoise));
		object->ApplyForceCenter((forward + noise) * m_flMagnitude);
	}
	if (other->IsPlayerClass() && (m_flMagnitude > 0.0f || m_flMagnitude < 0.0f))
	{
		// The push's x goes into roll and its y into pitch. With viewkick 0.5, magnitude 100 and
		// forward (1, 0, 0), punch is -5 and the view rolls by -5 degrees.
		const float punch = -(m_flViewkick * m_flMagnitude * 0.1f);
		static_cast<CBasePlayer *>(other)->AddViewPunch(QAngle(forward.y * punch, 0.0f, forward.x * punch));
	}
}

int CTriggerImpact::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[64];
		snprintf(text, sizeof(text), "Magnitude: %3.2f", static_cast<double>(m_flMagnitude));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

// ---------------------------------------------------------------------------
// trigger_playermovement
// ---------------------------------------------------------------------------

void CTriggerPlayerMovement::SpawnEntity()
{
	// The touch handlers test only the new bit, so the old one must be exchanged here: flags 0x11
	// become 0x81.
	if (m_spawnflags & SF_TRIGGER_MOVE_AUTODISABLE_OLD)
	{
		DevMsg("*** trigger_playermovement using obsolete spawnflag. Remove and reset with new value for \"Disable "
			   "auto player movement\"\n");
		AndSpawnFlags(~SF_TRIGGER_MOVE_AUTODISABLE_OLD);
		OrSpawnFlags(SF_TRIGGER_MOVE_AUTODISABLE);
	}
	BaseClass::SpawnEntity();
	SetUpTriggerVolume();
}

void CTriggerPlayerMovement::TouchBegins(CBaseEntity *other)
{
	if (!other || !AdmitsToucher(other) || !other->IsPlayerClass() || !(m_spawnflags & SF_TRIGGER_MOVE_AUTODISABLE))
		return;
	CBasePlayer *player = static_cast<CBasePlayer *>(other);
	player->StoreNetworked(player->m_Local.m_bAllowAutoMovement, false);
}

void CTriggerPlayerMovement::TouchEnds(CBaseEntity *other)
{
	if (!other || !AdmitsToucher(other) || !other->IsPlayerClass() || !(m_spawnflags & SF_TRIGGER_MOVE_AUTODISABLE))
		return;
	CBasePlayer *player = static_cast<CBasePlayer *>(other);
	// Writes a fixed true; the value the player had before entering is not remembered.
	player->StoreNetworked(player->m_Local.m_bAllowAutoMovement, true);
}
