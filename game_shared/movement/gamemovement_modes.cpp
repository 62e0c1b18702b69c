// The other movement modes: ladders (move type 9), swimming and the jump out
// of water, noclip flight (8), observers (10), flying with or without
// gravity (4 and 5); and the stuck test at the start of a step.
#include <cmath>

#include "engine/iphysicssurfaceprops.h"
#include "engine/contents.h"
#include "engine/ivphysics.h"
#include "game_shared/movement/imovehelper.h"
#include "sharedplayer.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/physics/ragdoll.h"
#include "tier1/matrix3x4.h"

namespace
{
#ifdef CLIENT_DLL
const char *const kLibraryName = "client";
#else
const char *const kLibraryName = "server";
#endif

// The result may be null, so the callers here test it before use.
IMoveHelper *MoveHelper()
{
	return IMoveHelper::GetSingleton();
}

// The stuck offset table (see StuckOffset).
struct StuckTable
{
	// Indexed by the player's m_StuckLast, so the order is part of the behaviour. The constructor
	// must fill exactly STUCK_OFFSET_COUNT entries: 9 on the axes, 8 corners, 3 rises, 6 wider
	// axis steps, 27 combinations and a closing zero make 54.
	Vector offsets[STUCK_OFFSET_COUNT];

	StuckTable()
	{
		int n = 0;
		const float small[3] = {-0.125f, 0.0f, 0.125f};
		for (float z : small)
			offsets[n++] = Vector(0, 0, z);
		for (float y : small)
			offsets[n++] = Vector(0, y, 0);
		for (float x : small)
			offsets[n++] = Vector(x, 0, 0);
		const float corners[2] = {-0.125f, 0.125f};
		for (float x : corners)
			for (float y : corners)
				for (float z : corners)
					offsets[n++] = Vector(x, y, z);
		offsets[n++] = Vector(0, 0, 0);
		offsets[n++] = Vector(0, 0, 1);
		offsets[n++] = Vector(0, 0, 6);
		const float large[3] = {-2.0f, 0.0f, 2.0f};
		for (float y : large)
			offsets[n++] = Vector(0, y, 0);
		for (float x : large)
			offsets[n++] = Vector(x, 0, 0);
		const float rises[3] = {0.0f, 1.0f, 6.0f};
		for (float z : rises)
			for (float x : large)
				for (float y : large)
					offsets[n++] = Vector(x, y, z);
		offsets[n++] = Vector(0, 0, 0);
	}
};
} // namespace

// ---------------------------------------------------------------------------
// Ladders.

bool CGameMovement::LadderMove()
{
	// Finds a ladder, attaches the player and sets the climbing velocity; true means a ladder was
	// found. The position is not changed here: FullLadderMove carries the velocity out.
	CMoveRecord *mv = m_pRecord;
	CBasePlayer *player = m_pPlayer;
	if (player->m_MoveType == MOVETYPE_NOCLIP)
		return false;

	Vector direction;
	if (player->m_MoveType == MOVETYPE_LADDER)
	{
		// A player already on a ladder is probed for along the stored normal, so letting go of the
		// movement keys does not detach them. Others must be moving towards the ladder to catch
		// it.
		direction = -player->m_vecLadderNormal;
	}
	else
	{
		if (mv->m_flForwardMove == 0.0f && mv->m_flSideMove == 0.0f)
			return false;
		direction = m_vecForward * mv->m_flForwardMove + m_vecRight * mv->m_flSideMove;
		VectorNormalize(direction);
	}

	CTraceResult trace;
	TraceHull(mv->m_vecAbsOrigin, mv->m_vecAbsOrigin + direction * LadderReach(), LadderTraceMask(),
		COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	if (trace.m_flFraction == 1.0f || !IsLadderTrace(trace))
		return false;

	player->StoreMoveType(MOVETYPE_LADDER);
	player->StoreMoveCollide(MOVECOLLIDE_DEFAULT);
	const Vector normal = trace.m_Plane.normal;
	player->m_vecLadderNormal = normal;

	// A point one unit below the hull's bottom, used to tell whether the player stands at the foot
	// of the ladder.
	const Vector feet(mv->m_vecAbsOrigin.x, mv->m_vecAbsOrigin.y,
		mv->m_vecAbsOrigin.z + CurrentHullMins().z - 1.0f);
	const bool onFloor = (enginetrace && enginetrace->GetPointContents(feet) == CONTENTS_SOLID) ||
		player->GroundEntity() != nullptr;
	player->m_flGravity = 0.0f;

	// Climbing reads the buttons rather than the move amounts, so the speed is fixed and opposite
	// keys cancel out.
	const float climb = ClimbSpeed();
	float forwardSpeed = 0.0f;
	float sideSpeed = 0.0f;
	if (mv->m_nButtons & IN_BACK)
		forwardSpeed -= climb;
	if (mv->m_nButtons & IN_FORWARD)
		forwardSpeed += climb;
	if (mv->m_nButtons & IN_MOVELEFT)
		sideSpeed -= climb;
	if (mv->m_nButtons & IN_MOVERIGHT)
		sideSpeed += climb;

	if (mv->m_nButtons & IN_JUMP)
	{
		player->StoreMoveType(MOVETYPE_WALK);
		player->StoreMoveCollide(MOVECOLLIDE_DEFAULT);
		// Jumping replaces the velocity with a push of 270 straight off the ladder and returns to
		// walking.
		mv->m_vecVelocity = normal * 270.0f;
	}
	else if (forwardSpeed != 0.0f || sideSpeed != 0.0f)
	{
		const Vector velocity = m_vecForward * forwardSpeed + m_vecRight * sideSpeed;
		Vector perpendicular;
		VectorCrossProduct(Vector(0, 0, 1), normal, perpendicular);
		VectorNormalize(perpendicular);
		// The part of the wish that points into the ladder is turned into motion along it. With
		// normal (1,0,0) and a wish of (-200,0,0), k is -200, t is (0,0,1) and the result is 200
		// upward. Sideways motion is kept as it is.
		const float k = DotProduct(velocity, normal);
		const Vector lateral = velocity - normal * k;
		Vector t;
		VectorCrossProduct(normal, perpendicular, t);
		mv->m_vecVelocity = lateral - t * k;
		// At the foot of the ladder, moving away from it would otherwise just press the player
		// down into the floor, so a push along the normal is added.
		if (onFloor && k > 0.0f)
			mv->m_vecVelocity += normal * 200.0f;
	}
	else
	{
		mv->m_vecVelocity = Vector(0, 0, 0);
	}
	return true;
}

// Either the contents flag or a climbable surface makes a ladder. Without a move helper or surface
// properties, the contents flag decides alone.
bool CGameMovement::IsLadderTrace(const CTraceResult &trace)
{
	if (trace.m_nContents & CONTENTS_LADDER)
		return true;
	IPhysicsSurfaceProps *surfaces = MoveHelper() ? MoveHelper()->SurfaceProperties() : nullptr;
	if (!surfaces)
		return false;
	const SurfaceGameProps *surface = surfaces->GetSurfaceGameProps(trace.m_Surface.m_nSurfaceProps);
	return surface && surface->m_bClimbable;
}

void CGameMovement::FullLadderMove()
{
	CMoveRecord *mv = m_pRecord;
	CheckWater();
	if (mv->m_nButtons & IN_JUMP)
		CheckJumpButton();
	else
		mv->m_nOldButtons &= ~IN_JUMP;
	// Base velocity takes part in the move and is taken out again afterwards, so it does not build
	// up in the player's own velocity from step to step.
	mv->m_vecVelocity += m_pPlayer->m_vecBaseVelocity;
	TryPlayerMove(nullptr, nullptr);
	mv->m_vecVelocity -= m_pPlayer->m_vecBaseVelocity;
}

// ---------------------------------------------------------------------------
// Water.

void CGameMovement::SwimMove()
{
	CMoveRecord *mv = m_pRecord;
	CBasePlayer *player = m_pPlayer;
	Vector forward, right, up;
	AnglesToVectors(mv->m_angViewAngles, &forward, &right, &up);
	Vector wishVelocity = forward * mv->m_flForwardMove + right * mv->m_flSideMove;

	if (mv->m_nButtons & IN_JUMP)
	{
		wishVelocity.z += mv->m_flPlayerMaxSpeed;
	}
	else if (mv->m_flForwardMove == 0.0f && mv->m_flSideMove == 0.0f && mv->m_flUpMove == 0.0f)
	{
		// With no input the swimmer sinks: a wish of 60 downward, which the 0.8 factor below turns
		// into 48.
		wishVelocity.z -= 60.0f;
	}
	else
	{
		// Swimming forward while looking up adds extra rise. A forward.z of 0.5 with a move of 200
		// adds 200, held between 0 and the player's maximum speed; looking down adds nothing here.
		float rise = forward.z * mv->m_flForwardMove * 2.0f;
		if (rise < 0.0f)
			rise = 0.0f;
		if (rise > mv->m_flPlayerMaxSpeed)
			rise = mv->m_flPlayerMaxSpeed;
		wishVelocity.z += mv->m_flUpMove + rise;
	}

	Vector wishDirection = wishVelocity;
	float wishSpeed = VectorNormalize(wishDirection);
	if (wishSpeed > mv->m_flMaxSpeed)
	{
		wishVelocity = wishVelocity * (mv->m_flMaxSpeed / wishSpeed);
		wishSpeed = mv->m_flMaxSpeed;
	}
	// The water slowdown comes after the cap, so a maximum speed of 320 allows a wish of 256.
	wishSpeed *= 0.8f;

	const float dt = FrameTime();
	const float speed = mv->m_vecVelocity.Length();
	float newSpeed = 0.0f;
	if (speed != 0.0f)
	{
		// Friction takes a share of the speed. At speed 200, friction 4, surface friction 1 and a
		// 0.015 second step, 12 is lost and 188 remains. Anything under 0.1 becomes a full stop.
		newSpeed = speed - dt * speed * sv_friction.GetFloat() * player->m_flSurfaceFriction;
		if (newSpeed < 0.1f)
			newSpeed = 0.0f;
		mv->m_vecVelocity = mv->m_vecVelocity * (newSpeed / speed);
	}

	if (wishSpeed >= 0.1f)
	{
		// The room for gain is measured against the total speed, not the speed along the wished
		// direction, so a swimmer already at the wished speed gains nothing by turning.
		const float add = wishSpeed - newSpeed;
		if (add > 0.0f)
		{
			float gain = player->m_flSurfaceFriction * sv_accelerate.GetFloat() * dt * wishSpeed;
			if (gain > add)
				gain = add;
			mv->m_vecVelocity += wishDirection * gain;
			mv->m_vecOutWishVel += wishDirection * gain;
		}
	}

	mv->m_vecVelocity += player->m_vecBaseVelocity;
	const Vector destination = mv->m_vecAbsOrigin + mv->m_vecVelocity * dt;
	CTraceResult trace;
	TraceHull(mv->m_vecAbsOrigin, destination, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	if (trace.m_flFraction == 1.0f)
	{
		// The straight path is clear, so the hull is dropped onto the destination from just above
		// step height, which lets it settle on a low ledge. If that start is solid, the ordinary
		// sliding move is used instead.
		Vector start = destination;
		if (player->m_Local.m_bAllowAutoMovement)
			start.z += player->m_Local.m_flStepSize + 1.0f;
		TraceHull(start, destination, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
		if (!trace.m_bStartSolid && !trace.m_bAllSolid)
		{
			mv->m_flOutStepHeight += trace.m_vecEnd.z - mv->m_vecAbsOrigin.z;
			mv->m_vecAbsOrigin = trace.m_vecEnd;
		}
		else
		{
			TryPlayerMove(nullptr, nullptr);
		}
	}
	else if (player->GroundEntity())
	{
		StairStepMove(destination, trace);
	}
	else
	{
		TryPlayerMove(nullptr, nullptr);
	}
	mv->m_vecVelocity -= player->m_vecBaseVelocity;
}

void CGameMovement::TryStartWaterJump()
{
	CMoveRecord *mv = m_pRecord;
	CBasePlayer *player = m_pPlayer;
	// A jump out of water is refused while one is running or when falling faster than 180. The
	// tests below then need motion that is not against the view, a wall ahead, open space above it
	// and a surface to stand on.
	if (player->m_flWaterJumpTime != 0.0f || mv->m_vecVelocity.z < -180.0f)
		return;

	Vector flatVelocity(mv->m_vecVelocity.x, mv->m_vecVelocity.y, 0.0f);
	const float speed = VectorNormalize(flatVelocity);
	Vector forward, right, up;
	AnglesToVectors(mv->m_angViewAngles, &forward, &right, &up);
	Vector flatForward(forward.x, forward.y, 0.0f);
	VectorNormalize(flatForward);
	if (speed != 0.0f && DotProduct(flatVelocity, flatForward) < 0.0f)
		return;

	const Vector mins = CurrentHullMins();
	const Vector maxs = CurrentHullMaxs();
	Vector start = mv->m_vecAbsOrigin + (mins + maxs) * 0.5f;
	CTraceResult trace;
	TraceHull(start, start + flatForward * 24.0f, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	if (trace.m_flFraction == 1.0f)
		return;
	// An object being held by a player does not count as a wall to climb.
	IPhysicsObject *object = trace.m_pEnt ? trace.m_pEnt->PhysicsObject() : nullptr;
	if (object && (object->GetGameFlags() & FVPHYSICS_PLAYER_HELD))
		return;

	start.z = mv->m_vecAbsOrigin.z + player->m_vecViewOffset.z + 8.0f;
	const Vector end = start + flatForward * 24.0f;
	// Must be taken before the next trace overwrites the wall's plane. It is a speed of 50 into
	// the wall, which carries the player over the edge while ContinueWaterJump applies it.
	player->m_vecWaterJumpVel = trace.m_Plane.normal * -50.0f;
	TraceHull(start, end, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	if (trace.m_flFraction != 1.0f)
		return;

	const Vector below(end.x, end.y, end.z - 1024.0f);
	TraceHull(end, below, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	// A normal z of 0.7 admits slopes up to about 45 degrees.
	if (trace.m_flFraction < 1.0f && trace.m_Plane.normal.z >= 0.7f)
	{
		mv->m_vecVelocity.z = 256.0f;
		// Marks the jump button as held, so the same press is not taken as an ordinary jump too.
		mv->m_nOldButtons |= IN_JUMP;
		player->AddEntityFlags(FL_WATERJUMP);
		player->m_flWaterJumpTime = 2000.0f;
	}
}

void CGameMovement::ContinueWaterJump()
{
	CBasePlayer *player = m_pPlayer;
	if (player->m_flWaterJumpTime > 10000.0f)
		player->m_flWaterJumpTime = 10000.0f;
	if (player->m_flWaterJumpTime == 0.0f)
		return;
	player->m_flWaterJumpTime -= 1000.0f * FrameTime();
	// The jump ends when its time runs out or the player is out of the water. The flat velocity is
	// still written on that last step, while the vertical speed is left alone throughout.
	if (player->m_flWaterJumpTime <= 0.0f || player->m_nWaterLevel == 0)
	{
		player->m_flWaterJumpTime = 0.0f;
		player->RemoveEntityFlags(FL_WATERJUMP);
	}
	m_pRecord->m_vecVelocity.x = player->m_vecWaterJumpVel.x;
	m_pRecord->m_vecVelocity.y = player->m_vecWaterJumpVel.y;
}

void CGameMovement::PlayWaterSound()
{
	if (MoveHelper())
		MoveHelper()->PlaySoundScript(m_pRecord->m_vecAbsOrigin, "Player.Swim");
}

// ---------------------------------------------------------------------------
// Noclip, observers and flying.

void CGameMovement::FreeFlyMove(float factor, float acceleration)
{
	// Moves without any collision trace. The sign of the acceleration picks the style: positive
	// accelerates with friction, zero takes the wished velocity at once and keeps it, negative
	// does the same but clears it after the move.
	CMoveRecord *mv = m_pRecord;
	// Taken before the speed button halves the factor, so the button slows the wish but not the
	// cap.
	const float limit = sv_maxspeed.GetFloat() * factor;
	if (mv->m_nButtons & IN_SPEED)
		factor *= 0.5f;

	Vector forward, right, up;
	AnglesToVectors(mv->m_angViewAngles, &forward, &right, &up);
	VectorNormalize(forward);
	VectorNormalize(right);
	Vector wishVelocity = forward * (mv->m_flForwardMove * factor) + right * (mv->m_flSideMove * factor);
	wishVelocity.z += mv->m_flUpMove * factor;

	Vector wishDirection = wishVelocity;
	float wishSpeed = VectorNormalize(wishDirection);
	if (wishSpeed > limit)
	{
		wishVelocity = wishVelocity * (limit / wishSpeed);
		wishSpeed = limit;
	}

	const float dt = FrameTime();
	if (acceleration > 0.0f)
	{
		Accelerate(wishDirection, wishSpeed, acceleration);
		const float speed = mv->m_vecVelocity.Length();
		if (speed < 1.0f)
		{
			mv->m_vecVelocity = Vector(0, 0, 0);
			return;
		}
		// Friction works on at least a quarter of the limit, so slow flight comes to a stop
		// instead of fading forever. With a limit of 1000 and a speed of 100, the drop is computed
		// from 250.
		const float control = speed < limit / 4.0f ? limit / 4.0f : speed;
		const float drop = control * sv_friction.GetFloat() * m_pPlayer->m_flSurfaceFriction * dt;
		float newSpeed = speed - drop;
		if (newSpeed < 0.0f)
			newSpeed = 0.0f;
		mv->m_vecVelocity = mv->m_vecVelocity * (newSpeed / speed);
	}
	else
	{
		mv->m_vecVelocity = wishVelocity;
	}

	mv->m_vecAbsOrigin += mv->m_vecVelocity * dt;
	if (acceleration < 0.0f)
		mv->m_vecVelocity = Vector(0, 0, 0);
}

void CGameMovement::SpectatorMove()
{
	CMoveRecord *mv = m_pRecord;
	CBasePlayer *player = m_pPlayer;
	const int mode = player->GetObserverModeValue();
	if (mode == OBS_MODE_IN_EYE || mode == OBS_MODE_CHASE)
	{
		CBaseEntity *target = player->GetSpectatedTarget();
		// Without a target the record keeps its position, angles and velocity.
		if (!target)
			return;
		mv->m_vecAbsOrigin = target->CurrentAbsOrigin();
		mv->m_angViewAngles = target->CurrentAbsAngles();
		mv->m_vecVelocity = target->CurrentAbsVelocity();
		return;
	}
	if (mode != OBS_MODE_ROAMING)
		return;
	if (sv_specnoclip.GetInt() != 0)
	{
		// Free flight passes through the world; the path below ends in TryPlayerMove and so
		// collides with it.
		FreeFlyMove(sv_specspeed.GetFloat(), sv_specaccelerate.GetFloat());
		return;
	}

	float factor = sv_specspeed.GetFloat();
	if (mv->m_nButtons & IN_SPEED)
		factor *= 0.5f;
	Vector forward, right, up;
	AnglesToVectors(mv->m_angViewAngles, &forward, &right, &up);
	Vector wishVelocity = forward * (mv->m_flForwardMove * factor) + right * (mv->m_flSideMove * factor);
	wishVelocity.z += mv->m_flUpMove;
	Vector wishDirection = wishVelocity;
	float wishSpeed = VectorNormalize(wishDirection);
	if (wishSpeed > sv_maxvelocity.GetFloat())
		wishSpeed = sv_maxvelocity.GetFloat();
	Accelerate(wishDirection, wishSpeed, sv_specaccelerate.GetFloat());
	const float speed = mv->m_vecVelocity.Length();
	if (speed < 1.0f)
	{
		mv->m_vecVelocity = Vector(0, 0, 0);
		return;
	}
	// Friction here is a plain share of the speed, with neither the surface factor nor the lower
	// bound that FreeFlyMove uses. The early return above keeps the division by speed away from
	// zero.
	float newSpeed = speed - speed * sv_friction.GetFloat() * FrameTime();
	if (newSpeed < 0.0f)
		newSpeed = 0.0f;
	mv->m_vecVelocity = mv->m_vecVelocity * (newSpeed / speed);
	SanitizeVelocity();
	TryPlayerMove(nullptr, nullptr);
}

void CGameMovement::FlyMove()
{
	CMoveRecord *mv = m_pRecord;
	CBasePlayer *player = m_pPlayer;
	CheckWater();
	if (mv->m_flForwardMove != 0.0f || mv->m_flSideMove != 0.0f || mv->m_flUpMove != 0.0f)
	{
		Vector forward = m_vecForward;
		Vector right = m_vecRight;
		VectorNormalize(forward);
		VectorNormalize(right);
		Vector wishVelocity = forward * mv->m_flForwardMove + right * mv->m_flSideMove;
		wishVelocity.z += mv->m_flUpMove;
		Vector wishDirection = wishVelocity;
		float wishSpeed = VectorNormalize(wishDirection);
		if (wishSpeed > mv->m_flMaxSpeed)
			wishSpeed = mv->m_flMaxSpeed;
		Accelerate(wishDirection, wishSpeed, sv_accelerate.GetFloat());
	}
	// Upward motion must drop the ground first, otherwise the resting test below could still see
	// the old ground entity.
	if (mv->m_vecVelocity.z > 0.0f)
		SetGroundEntity(nullptr);
	const Vector zero(0, 0, 0);
	// A player at rest on the ground leaves before gravity is applied, so it does not gather
	// downward speed while standing still.
	if (player->GroundEntity() && player->m_vecBaseVelocity == zero && mv->m_vecVelocity == zero)
		return;

	SanitizeVelocity();
	if (player->m_MoveType == MOVETYPE_FLYGRAVITY)
		ApplyFullGravity();

	mv->m_vecVelocity += player->m_vecBaseVelocity;
	SanitizeVelocity();
	const Vector displacement = mv->m_vecVelocity * FrameTime();
	// Base velocity shapes the displacement, but it is removed before the push so that the touch
	// report and the collision response work on the player's own velocity.
	mv->m_vecVelocity -= player->m_vecBaseVelocity;

	CTraceResult trace;
	PushHull(displacement, trace);
	SanitizeVelocity();
	// The hull is inside something for the whole trace, so there is no usable plane to respond to;
	// the entity becomes the ground and motion stops.
	if (trace.m_bAllSolid)
	{
		SetGroundEntity(trace.m_pEnt);
		mv->m_vecVelocity = Vector(0, 0, 0);
		return;
	}
	if (trace.m_flFraction != 1.0f)
		ResolveFlyCollision(trace, displacement);
	CheckWater();
}

void CGameMovement::ApplyFullGravity()
{
	if (m_pPlayer->m_flWaterJumpTime != 0.0f)
		return;
	// A gravity scale of zero is read as the normal scale of 1, not as weightlessness.
	const float g = m_pPlayer->m_flGravity != 0.0f ? m_pPlayer->m_flGravity : 1.0f;
	const float dt = FrameTime();
	// The whole step's gravity is taken at once: at 800 and a 0.015 second step the speed falls by
	// 12.
	m_pRecord->m_vecVelocity.z -= g * sv_gravity.GetFloat() * dt;
	// Vertical base velocity acts as an acceleration here and is then cleared, so the move that
	// follows does not add it a second time.
	m_pRecord->m_vecVelocity.z += m_pPlayer->m_vecBaseVelocity.z * dt;
	m_pPlayer->m_vecBaseVelocity.z = 0.0f;
	SanitizeVelocity();
}

void CGameMovement::PushHull(const Vector &displacement, CTraceResult &trace)
{
	CMoveRecord *mv = m_pRecord;
	TraceHull(mv->m_vecAbsOrigin, mv->m_vecAbsOrigin + displacement, MASK_PLAYERSOLID,
		COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	mv->m_vecAbsOrigin = trace.m_vecEnd;
	// A trace that is solid throughout is not reported as a touch; FlyMove handles that case
	// itself.
	if (trace.m_flFraction < 1.0f && !trace.m_bAllSolid && MoveHelper())
		MoveHelper()->RecordTouch(trace, mv->m_vecVelocity);
}

void CGameMovement::ResolveFlyCollision(const CTraceResult &trace, const Vector &displacement)
{
	CMoveRecord *mv = m_pRecord;
	const int mode = m_pPlayer->m_MoveCollide;
	// Surface friction sets the bounce: 1 gives an overbounce of 1, the same as the default mode,
	// and 0.5 gives 1.5. Other collide modes skip the clipping.
	if (mode == MOVECOLLIDE_DEFAULT)
		ClipAgainstPlane(mv->m_vecVelocity, trace.m_Plane.normal, mv->m_vecVelocity, 1.0f);
	else if (mode == MOVECOLLIDE_FLY_BOUNCE)
		ClipAgainstPlane(mv->m_vecVelocity, trace.m_Plane.normal, mv->m_vecVelocity,
			2.0f - m_pPlayer->m_flSurfaceFriction);

	if (trace.m_Plane.normal.z > 0.7f)
	{
		const float dt = FrameTime();
		// A rebound weaker than one step of gravity could not leave the floor, so its vertical
		// part is dropped. At gravity 800 and 0.015 seconds the threshold is 12.
		if (sv_gravity.GetFloat() * dt > mv->m_vecVelocity.z)
		{
			SetGroundEntity(trace.m_pEnt);
			mv->m_vecVelocity.z = 0.0f;
		}
		// 900 is the square of 30: a bouncing player slower than 30 comes to rest, and the other
		// modes stop on any floor.
		if (DotProduct(mv->m_vecVelocity, mv->m_vecVelocity) < 900.0f || mode != MOVECOLLIDE_FLY_BOUNCE)
		{
			SetGroundEntity(trace.m_pEnt);
			mv->m_vecVelocity = Vector(0, 0, 0);
		}
		else
		{
			// The bounce goes on for 90 percent of the time left. A hit at fraction 0.75 of a 0.02
			// second step leaves 0.0045 seconds. Whatever this second push hits is reported but
			// not resolved.
			const Vector rest = mv->m_vecVelocity * ((1.0f - trace.m_flFraction) * dt * 0.9f);
			CTraceResult again;
			PushHull(rest, again);
		}
	}
	(void)displacement;
}

// ---------------------------------------------------------------------------
// Stuck handling.

const Vector &CGameMovement::StuckOffset(int index)
{
	// Built on the first call. The index is not checked, so callers must pass 0 to
	// STUCK_OFFSET_COUNT - 1.
	static const StuckTable s_Table;
	return s_Table.offsets[index];
}

void CGameMovement::StuckOffsetFor(CBasePlayer *player, Vector &offset)
{
	// The remainder keeps the sign of the counter, hence the correction: 55 gives entry 1 and -1
	// gives entry 53.
	int index = player->m_StuckLast % STUCK_OFFSET_COUNT;
	if (index < 0)
		index += STUCK_OFFSET_COUNT;
	offset = StuckOffset(index);
}

void CGameMovement::ResetStuckIndex(CBasePlayer *player)
{
	player->m_StuckLast = 0;
}

int CGameMovement::ResolveStuck()
{
	CMoveRecord *mv = m_pRecord;
	CBasePlayer *player = m_pPlayer;
	CTraceResult trace;
	// Answers 0 when the player is free or a nudge finds a free spot, and 1 while the player is
	// still blocked.
	const CBaseHandle blocker = BlockerAt(mv->m_vecAbsOrigin, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	if (!blocker.IsValid())
	{
		ResetStuckIndex(player);
		return 0;
	}

#ifdef CLIENT_DLL
	// The client reports on line 0 and first searches the whole table when
	// the world holds the player, then goes on with one timed nudge (the
	// server corrects a player the client cannot free).
	const int reportLine = 0;
	const int column = 1;
#else
	const int reportLine = 1;
	const int column = 0;
#endif
	if (developer.GetInt() && MoveHelper())
		MoveHelper()->PrintLine(reportLine, "%s stuck on object %i/%s", kLibraryName, blocker.GetEntryIndex(),
			MoveHelper()->EntityName(blocker));

#ifdef CLIENT_DLL
	if (MoveHelper() && MoveHelper()->IsWorld(blocker))
	{
		ResetStuckIndex(player);
		for (int i = 0; i < STUCK_OFFSET_COUNT; ++i)
		{
			Vector offset;
			StuckOffsetFor(player, offset);
			// After a full search without success the counter stands at 54, so the timed nudge
			// below begins again at entry 0.
			++player->m_StuckLast;
			const Vector test = mv->m_vecAbsOrigin + offset;
			if (!BlockerAt(test, COLLISION_GROUP_PLAYER_MOVEMENT, trace).IsValid())
			{
				ResetStuckIndex(player);
				mv->m_vecAbsOrigin = test;
				return 0;
			}
		}
	}
#endif

	// The engine's clock is the host's virtual time, so two runs decide the
	// same.
	const float now = gpGlobals->m_flRealTime;
	const int index = player->EntityIndex();
	// The time table has 33 rows, so an entity index outside 0 to 32 gets no timed nudge and is
	// reported as stuck.
	if (index < 0 || index > 32)
		return 1;
	// Limits the touch report and the nudge to one per 0.05 seconds for each entity. After a check
	// at 10.00, the next must come later than 10.05.
	if (m_flStuckCheckTime[index][column] >= now - 0.05f)
		return 1;
	m_flStuckCheckTime[index][column] = now;

	if (MoveHelper())
		MoveHelper()->RecordTouch(trace, mv->m_vecVelocity);

	int k = player->m_StuckLast % STUCK_OFFSET_COUNT;
	if (k < 0)
		k += STUCK_OFFSET_COUNT;
#ifdef CLIENT_DLL
	// The client's timed nudges walk the table.
	++player->m_StuckLast;
#endif
	const Vector test = mv->m_vecAbsOrigin + StuckOffset(k);
	if (BlockerAt(test, COLLISION_GROUP_PLAYER_MOVEMENT, trace).IsValid())
		return 1;
	ResetStuckIndex(player);
	if (k >= 27)
		mv->m_vecAbsOrigin = test;
	return 0;
}

void CGameMovement::LiftOutOfSolid(bool upward)
{
	CMoveRecord *mv = m_pRecord;
	CTraceResult trace;
	// A free hull returns without being moved. Otherwise the lift goes one unit at a time, at most
	// 36, and stops at the first free height.
	if (!BlockerAt(mv->m_vecAbsOrigin, COLLISION_GROUP_PLAYER_MOVEMENT, trace).IsValid())
		return;
	const Vector saved = mv->m_vecAbsOrigin;
	for (int i = 0; i < 36; ++i)
	{
		if (upward)
			mv->m_vecAbsOrigin.z += 1.0f;
		if (!BlockerAt(mv->m_vecAbsOrigin, COLLISION_GROUP_PLAYER_MOVEMENT, trace).IsValid())
			return;
	}
	// No free height was found, so the starting position is restored rather than leaving the
	// player 36 units higher and still blocked.
	mv->m_vecAbsOrigin = saved;
}
