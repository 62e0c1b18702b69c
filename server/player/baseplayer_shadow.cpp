// CBasePlayer: the physics shadow. The player moves by the shared movement
// code; two shadow objects (standing and crouching hulls) and the physics
// engine's player controller let physics objects feel the player and push
// it: after each command the controller gets a new target, after each
// physics step the player's place is reconciled with the shadow's.
#include <algorithm>
#include <cmath>

#include "engine/contents.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/movement/moverecord.h"
#include "game_shared/util/traces.h"
#include "game_shared/player/viewvectors.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/core/serverframe.h"
#include "server/core/util/debugdraw.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicsshadow.h"
#include "server/physics/propvariants.h"
#include "server/player/baseplayer.h"
#include "server/player/playermove.h"
#include "tier1/convar.h"

// Debug switch, off by default. Any other value makes ShadowPhysicsUpdated draw the player's hull
// in red and the shadow's in blue before it reconciles the two.
ConVar physicsshadowupdate_render("physicsshadowupdate_render", "0", 0);

namespace
{
const float kShadowMass = 85.0f;
// The shadows never turn.
const float kShadowInertia = 1.0e24f;
// Callback flags of each shadow.
const uint16 kShadowCallbackFlags = 17;
// The shadow reports its contacts.
const uint16 kCallbackContacts = 0x40;
// Handed to the player controller when it is made in SetupPhysicsShadow, together with the speed
// limit below.
const float kPushMassLimit = 350.0f;
const float kPushSpeedLimit = 50.0f;
const int kPhysicsFlagOnBarnacle = 0x10;
// Steps above this height teleport the shadow; those between kStepMinimum and this go through the
// controller's StepUp.
const float kStepTeleportHeight = 4.0f;
const float kStepMinimum = 0.1f;

// Tells whether the player's present hull overlaps something solid at a place. The trace starts
// and ends at the same point, so it is a pure overlap test, and it ignores the player itself.
bool HullStuckAt(CBasePlayer *player, const Vector &origin)
{
	CTraceResult trace;
	UTIL_TraceHullIgnore(origin, origin, player->HullMins(), player->HullMaxs(), MASK_PLAYERSOLID, player,
		COLLISION_GROUP_PLAYER_MOVEMENT, &trace);
	return trace.m_bStartSolid || trace.m_bAllSolid;
}

float LengthSqr(const Vector &v)
{
	return v.x * v.x + v.y * v.y + v.z * v.z;
}

float Dot(const Vector &a, const Vector &b)
{
	return a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

// Builds both shadows and the controller anew, and may be called again on a player who has them,
// as spawn and restore do. Both hulls are made up front so that ducking just swaps between them in
// SetCollisionState.
void CBasePlayer::SetupPhysicsShadow()
{
	ReleasePhysicsObject();
	// The old shadow is already gone at this point, so an early return leaves the pointers null.
	// The other methods test those pointers and do nothing.
	if (sv_turbophysics.GetInt() != 0 || !g_pPhysicsEnvironment)
		return;
	const CViewVectors *view = GameViewVectors();
	if (!view)
		return;

	CPhysCollide *standing = PhysCreateBoxCollide(view->m_vHullMin, view->m_vHullMax);
	CPhysCollide *crouching = PhysCreateBoxCollide(view->m_vDuckHullMin, view->m_vDuckHullMax);
	PhysObjectParams params = PhysDefaultObjectParams;
	params.mass = kShadowMass;
	params.inertia = kShadowInertia;
	params.pGameData = this;
	params.enableCollisions = true;
	const Vector origin = CurrentAbsOrigin();
	const QAngle angles = CurrentAbsAngles();
	params.pName = "player_stand";
	m_pShadowStand = PhysCreateShadowObject(this, standing, origin, angles, "player", false, params);
	params.pName = "player_crouch";
	m_pShadowCrouch = PhysCreateShadowObject(this, crouching, origin, angles, "player", false, params);
	// The objects keep their own copies of the boxes.
	if (g_pCollisionModels)
	{
		g_pCollisionModels->DestroyCollide(standing);
		g_pCollisionModels->DestroyCollide(crouching);
	}
	// SetCollisionState swaps between the two, so one without the other is of no use: whatever was
	// made is given back.
	if (!m_pShadowStand || !m_pShadowCrouch)
	{
		ReleasePhysicsShadow();
		return;
	}
	for (IPhysicsObject *shadow : {m_pShadowStand, m_pShadowCrouch})
		shadow->SetCallbackFlags(shadow->GetCallbackFlags() | kShadowCallbackFlags);
	AssignPhysicsObject(m_pShadowStand);
	PhysicsAddShadowEntity(this);

	m_pPhysicsController = g_pPhysicsEnvironment->CreatePlayerController(m_pShadowStand);
	if (m_pPhysicsController)
	{
		m_pPhysicsController->SetPushMassLimit(kPushMassLimit);
		m_pPhysicsController->SetPushSpeedLimit(kPushSpeedLimit);
	}
	SyncShadowToOrigin();
	// Both shadows were created with collisions on. This call turns one off and makes the other
	// the object of both the entity and the controller.
	SetCollisionState((m_fFlags & FL_DUCKING) ? kShadowCrouching : kShadowStanding);
}

// Makes one hull the live one, or neither. The state is recorded even when there are no shadows.
// For kShadowNoCollision both stop colliding, but the entity and the controller keep the object
// they had.
void CBasePlayer::SetCollisionState(int state)
{
	m_nCollisionState = state;
	if (!m_pShadowStand || !m_pShadowCrouch)
		return;
	if (state == kShadowNoCollision)
	{
		m_pShadowStand->EnableCollisions(false);
		m_pShadowCrouch->EnableCollisions(false);
		return;
	}
	IPhysicsObject *active = state == kShadowCrouching ? m_pShadowCrouch : m_pShadowStand;
	IPhysicsObject *idle = state == kShadowCrouching ? m_pShadowStand : m_pShadowCrouch;
	// The idle shadow stays where it was last used, so it is brought to the player's place and
	// speed before it starts to collide.
	active->SetPosition(CurrentAbsOrigin(), QAngle(0.0f, 0.0f, 0.0f), true);
	const Vector velocity = CurrentAbsVelocity();
	active->SetVelocity(&velocity, nullptr);
	// The outgoing hull stops colliding before the other starts, as the two overlap at the same
	// place.
	idle->EnableCollisions(false);
	if (m_pPhysicsController)
		m_pPhysicsController->SetObject(active);
	AssignPhysicsObject(nullptr);
	AssignPhysicsObject(active);
	active->EnableCollisions(true);
}

void CBasePlayer::ReleasePhysicsShadow()
{
	// The members are cleared before anything is destroyed, so code reached during the destruction
	// finds no half-dead shadow and a repeated call returns early.
	IPhysicsObject *stand = m_pShadowStand;
	IPhysicsObject *crouch = m_pShadowCrouch;
	IPhysicsPlayerController *controller = m_pPhysicsController;
	m_pShadowStand = nullptr;
	m_pShadowCrouch = nullptr;
	m_pPhysicsController = nullptr;
	if (!stand && !crouch && !controller)
		return;
	// Either shadow may be the entity's object: it is forgotten here.
	if (PhysicsObject() == stand || PhysicsObject() == crouch)
		AssignPhysicsObject(nullptr);
	PhysicsRemoveShadowEntity(this);
	// The controller drives one of the two shadows, so it goes before them.
	if (g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyPlayerController(controller);
	PhysDestroyObject(stand, this);
	PhysDestroyObject(crouch, this);
}

void CBasePlayer::ReleasePhysicsObject()
{
	// The shadows go first. This also clears the entity's object if it is one of them, so the base
	// class does not meet a destroyed object.
	ReleasePhysicsShadow();
	BaseClass::ReleasePhysicsObject();
}

void CBasePlayer::HandleTouch(CBaseEntity *other)
{
	BaseClass::HandleTouch(other);
	// Counts only movable, solid physics objects. The ground entity is left out here because
	// GroundPhysicsObject deals with it separately.
	if (!other || other == GroundEntity() || other->m_MoveType != MOVETYPE_VPHYSICS ||
		other->CollisionProp()->SolidKind() != SOLID_VPHYSICS ||
		(other->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER))
		return;
	IPhysicsObject *object = other->PhysicsObject();
	if (object && object->IsMoveable())
		m_bTouchedPhysObject = true;
}

IPhysicsObject *CBasePlayer::GroundPhysicsObject()
{
	CBaseEntity *ground = GroundEntity();
	if (!ground || ground->m_MoveType != MOVETYPE_VPHYSICS)
		return nullptr;
	IPhysicsObject *object = ground->PhysicsObject();
	return object && object->IsMoveable() ? object : nullptr;
}

void CBasePlayer::UpdatePhysicsShadowPosition(const Vector &position, const Vector &velocity, float seconds)
{
	if (!m_pPhysicsController)
		return;
	IPhysicsObject *ground = GroundPhysicsObject();
	IPhysicsObject *own = PhysicsObject();
	// The ground is named to the controller only when it weighs more than twice the player's own
	// object. With a shadow of 85 that means more than 170; standing on a lighter crate passes
	// null.
	if (ground && !(own && ground->GetMass() > 2.0f * own->GetMass()))
		ground = nullptr;
	m_pPhysicsController->Update(position, velocity, seconds, (m_fFlags & FL_ONGROUND) != 0, ground);
}

void CBasePlayer::SyncShadowToOrigin()
{
	UpdatePhysicsShadowPosition(CurrentAbsOrigin(), Vector(0.0f, 0.0f, 0.0f), gpGlobals->m_flFrameTime);
}

// Turns the result of a movement command into the next target for the controller. It reads the
// wish velocity and step height from the shared move record and leaves the target in
// m_vNewVPhysicsPosition and m_vNewVPhysicsVelocity.
void CBasePlayer::UpdatePhysicsShadowAfterMove()
{
	if (!m_pPhysicsController)
		return;
	CMoveRecord *record = ServerMoveRecord();
	const Vector origin = CurrentAbsOrigin();
	Vector position = origin;
	float dt = gpGlobals->m_flFrameTime;
	// A zero, negative or long frame time counts as a tenth of a second.
	if (dt <= 0.0f || dt > 0.1f)
		dt = 0.1f;
	// When pushing, a player who started at x = 0, wished for 200 units a second over 0.1 s and
	// got to 10 has a target of (20 + 10) / 2 = 15. That lead makes the shadow press on the
	// object.
	IPhysicsObject *ground = GroundPhysicsObject();
	// Pushing: the target reaches half-way towards where the player wished
	// to go.
	if (!ground && m_bTouchedPhysObject && record->m_flOutStepHeight <= 0.0f && (m_fFlags & FL_ONGROUND))
		position = ((m_oldOrigin + record->m_vecOutWishVel * dt) + origin) * 0.5f;

	int state = kShadowStanding;
	if (m_MoveType == MOVETYPE_NOCLIP || m_MoveType == MOVETYPE_OBSERVER)
		state = kShadowNoCollision;
	else if (m_fFlags & FL_DUCKING)
		state = kShadowCrouching;
	if (state != m_nCollisionState)
		SetCollisionState(state);

	if (!m_bTouchedPhysObject && !ground)
	{
		const float speed = m_flMaxspeed > 0.0f ? m_flMaxspeed : sv_maxspeed.GetFloat();
		record->m_vecOutWishVel = Vector(speed, speed, speed);
	}

	if (record->m_flOutStepHeight > kStepMinimum)
	{
		float step = record->m_flOutStepHeight;
		IPhysicsObject *object = PhysicsObject();
		if (step > kStepTeleportHeight)
		{
			if (object)
				object->SetPosition(origin, QAngle(0.0f, 0.0f, 0.0f), true);
		}
		else
		{
			// The headroom is measured from the shadow's own place, which may differ from the
			// player's. A step of 3 under a ceiling 2 units above the hull becomes a step of 2.
			Vector from = origin;
			if (object)
				object->GetPosition(&from, nullptr);
			CTraceResult trace;
			UTIL_TraceHullIgnore(from, from + Vector(0.0f, 0.0f, step), HullMins(), HullMaxs(), MASK_PLAYERSOLID, this,
				COLLISION_GROUP_PLAYER_MOVEMENT, &trace);
			if (trace.m_flFraction < 1.0f)
				step = trace.m_vecEnd.z - from.z;
			m_pPhysicsController->StepUp(step);
		}
		m_pPhysicsController->Jump();
	}
	// The step has been used up; left in place it would be applied again and would block the
	// pushing case above.
	record->m_flOutStepHeight = 0.0f;

	m_vNewVPhysicsPosition = position;
	m_vNewVPhysicsVelocity = record->m_vecOutWishVel;
	m_oldOrigin = origin;
}

void CBasePlayer::SyncFromPhysics(IPhysicsObject *object)
{
	// Stress damage is worked out with an eighth of the usual impact scale, 1.0 becoming 0.125.
	// The saved value is put back afterwards, so the change lasts for this call alone.
	const float scale = m_impactEnergyScale;
	m_impactEnergyScale = scale * 0.125f;
	ApplyPhysicsStressDamage(object);
	m_impactEnergyScale = scale;
}

// After a physics step, decides whether the player follows the shadow or keeps the place the
// movement code gave. The answer depends on whether physics objects are involved and on how far
// the two have drifted apart.
void CBasePlayer::ShadowPhysicsUpdated(IPhysicsObject *object)
{
	if (sv_turbophysics.GetInt() != 0 || !m_pPhysicsController || !object)
		return;
	Vector shadowPosition;
	const bool updated = m_pPhysicsController->GetShadowPosition(&shadowPosition, nullptr) > 0;

	if (object->GetCallbackFlags() & kCallbackContacts)
	{
		CUtlVector<CBaseEntity *> touching;
		PhysicsContactEntities(this, touching);
		for (int i = 0; i < touching.Count(); ++i)
		{
			if (touching[i]->m_MoveType == MOVETYPE_VPHYSICS)
				m_bTouchedPhysObject = true;
			if (CAI_BaseNPC *npc = ToNPC(touching[i]))
				npc->TurnOnAvoidance();
		}
	}
	if (m_pPhysicsController->IsInContact() || (m_afPhysicsFlags & kPhysicsFlagOnBarnacle) || RidesPhysicsObject())
		m_bTouchedPhysObject = true;

	if (m_MoveType == MOVETYPE_NOCLIP)
	{
		// A noclip player is not moved by the shadow, but the old origin must keep up for the next
		// command's pushing target.
		m_oldOrigin = CurrentAbsOrigin();
		return;
	}
	if (PhysicsTimeScale() == 0.0f || !updated)
		return;

	Vector shadowVelocity;
	m_pPhysicsController->GetShadowVelocity(&shadowVelocity);
	const Vector origin = CurrentAbsOrigin();
	if (physicsshadowupdate_render.GetInt() != 0)
	{
		DebugDraw::Box(origin, HullMins(), HullMaxs(), 255, 0, 0, 24, 15.0f);
		DebugDraw::Box(shadowPosition, HullMins(), HullMaxs(), 0, 0, 255, 24, 15.0f);
	}

	const Vector velocity = CurrentAbsVelocity();
	Vector positionError = origin - shadowPosition;
	// In free air half the height error is forgiven. An error of 3 units counts as 1.5, squared
	// 2.25, and stays under the limit of 4.
	if (!m_bTouchedPhysObject && !(m_fFlags & FL_ONGROUND))
		positionError.z *= 0.5f;
	const float positionErrorSqr = LengthSqr(positionError);
	const float velocityErrorSqr = LengthSqr(shadowVelocity - velocity);
	IPhysicsObject *ground = GroundPhysicsObject();
	const bool heavyGround = ground && ground->GetMass() > 2.0f * object->GetMass();
	// The limits are squares, compared with squared lengths: 2 units and 10 units a second
	// normally, 1 and 5 on heavy ground.
	const float positionLimit = heavyGround ? 1.0f : 4.0f;
	const float velocityLimit = heavyGround ? 25.0f : 100.0f;

	if (positionErrorSqr < positionLimit && velocityErrorSqr < velocityLimit && (m_bTouchedPhysObject || !ground))
	{
		// The two agree, so the player's place stands unless the hull is stuck there. Then the
		// shadow's place is tried, and after it the old origin.
		if (m_bTouchedPhysObject && HullStuckAt(this, origin))
		{
			SetAbsoluteOrigin(shadowPosition);
			if (HullStuckAt(this, shadowPosition))
				SetAbsoluteOrigin(m_oldOrigin);
		}
	}
	else if (m_bTouchedPhysObject || ground)
	{
		if (velocityErrorSqr >= velocityLimit)
		{
			const float speed = std::sqrt(LengthSqr(velocity));
			const Vector direction = speed > 0.0f ? velocity * (1.0f / speed) : Vector(0.0f, 0.0f, 0.0f);
			// Takes out the part of the shadow's velocity the player already has. At 100 along x
			// with a shadow at (150, 30, 0), 100 is removed and (50, 30, 0) is left as the push. A
			// shadow at (60, 30, 0) leaves (0, 30, 0), so lagging behind does not brake the
			// player. A player at rest takes the whole velocity.
			const float along = std::clamp(Dot(shadowVelocity, direction), -speed, speed);
			shadowVelocity = shadowVelocity - direction * along;
			if (m_afPhysicsFlags & kPhysicsFlagOnBarnacle)
				shadowVelocity = shadowVelocity + direction * (0.1f * (along - speed));
			if (!heavyGround)
			{
				if (!(m_afPhysicsFlags & kPhysicsFlagOnBarnacle) && IsSimulatingOnAlternateTicks())
					shadowVelocity = shadowVelocity * 0.5f;
				AddVelocityImpulse(shadowVelocity);
			}
		}
		// The shadow's place is taken only if the hull fits there; otherwise the player stays and
		// just the velocity has changed.
		if (!HullStuckAt(this, shadowPosition))
			SetAbsoluteOrigin(shadowPosition);
	}
	else if (HullStuckAt(this, origin))
	{
		// No physics object is involved, so the movement code's place wins over the shadow's
		// unless the player is stuck in it.
		SetAbsoluteOrigin(shadowPosition);
	}
	m_oldOrigin = CurrentAbsOrigin();
}
