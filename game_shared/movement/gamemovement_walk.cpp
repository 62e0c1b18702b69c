// Walking (move types 1 and 2): the order of a walking step, ground and air
// movement, acceleration, friction and gravity, the slide move, stepping up
// and down stairs, keeping contact with the ground and landing.
#include <cmath>

#include "game_shared/movement/imovehelper.h"
#include "sharedplayer.h"
#include "game_shared/movement/gamemovement.h"
#include "tier1/matrix3x4.h"

namespace
{
// Moves a walking player through one step, working on the velocity and origin in the shared record
// m_pRecord and on the player's ground, water and timer state. FullWalkMove sets the order: half
// of gravity, jump, friction, ground or air move, new ground check, second half of gravity,
// landing. GroundMove and AirMove turn the input into a wish direction and speed, accelerate, then
// add the base velocity for the trace and take it off again. Blocked ground moves go through
// StairStepMove, which runs the slide in TryPlayerMove twice and keeps one result.
const int kMaxClipPlanes = 5;
const int kMaxBumps = 4;

IMoveHelper *WalkMoveHelper()
{
	return IMoveHelper::GetSingleton();
}

// Forward and right of the view with no vertical part.
void FlatAxes(const QAngle &angles, Vector &forward, Vector &right)
{
	Vector up;
	AnglesToVectors(angles, &forward, &right, &up);
	// Dropping z shortens the vector, so it is scaled back to length one; otherwise looking up or
	// down would slow the walk.
	if (forward.z != 0.0f)
	{
		forward.z = 0.0f;
		VectorNormalize(forward);
	}
	if (right.z != 0.0f)
	{
		right.z = 0.0f;
		VectorNormalize(right);
	}
}

// A player gravity of zero counts as the normal factor 1, so it cannot be used to switch gravity
// off.
float PlayerGravity(CBasePlayer *player)
{
	return player->m_flGravity != 0.0f ? player->m_flGravity : 1.0f;
}
} // namespace

void CGameMovement::FullWalkMove()
{
	CMoveRecord *mv = m_pRecord;
	// Gravity is split around the move, so that the distance covered uses the velocity at the
	// middle of the frame. With sv_gravity 800 and a 0.015 s frame, each half takes off 6 units
	// per second.
	if (!CheckWater())
		GravityFirstHalf();

	if (m_pPlayer->m_flWaterJumpTime != 0.0f)
	{
		ContinueWaterJump();
		TryPlayerMove(nullptr, nullptr);
		CheckWater();
		return;
	}

	if (m_pPlayer->m_nWaterLevel >= 2)
	{
		if (m_pPlayer->m_nWaterLevel == 2)
			TryStartWaterJump();
		// The timer was zero at the test above, so a value here was just set by TryStartWaterJump.
		// A player who is sinking loses that water jump again.
		if (mv->m_vecVelocity.z < 0.0f && m_pPlayer->m_flWaterJumpTime != 0.0f)
			m_pPlayer->m_flWaterJumpTime = 0.0f;
		if (mv->m_nButtons & IN_JUMP)
			CheckJumpButton();
		else
			mv->m_nOldButtons &= ~IN_JUMP;
		SwimMove();
		CategorizePosition();
		if (m_pPlayer->GroundEntity())
			mv->m_vecVelocity.z = 0.0f;
	}
	else
	{
		// The jump comes before the ground tests below: if it clears the ground entity, this same
		// step skips friction and takes the air move.
		if (mv->m_nButtons & IN_JUMP)
			CheckJumpButton();
		else
			mv->m_nOldButtons &= ~IN_JUMP;
		if (m_pPlayer->GroundEntity())
		{
			mv->m_vecVelocity.z = 0.0f;
			ApplyGroundFriction();
		}
		SanitizeVelocity();
		if (m_pPlayer->GroundEntity())
			GroundMove();
		else
			AirMove();
		CategorizePosition();
		SanitizeVelocity();
		if (!CheckWater())
			GravitySecondHalf();
		// CategorizePosition may have just found ground, and the second half of gravity would
		// otherwise leave a downward speed on a standing player.
		if (m_pPlayer->GroundEntity())
			mv->m_vecVelocity.z = 0.0f;
		CheckFalling();
	}

	// Sounds only on a change between dry and wet; going from level 1 to 2 is silent.
	if ((m_nOldWaterLevel == 0) != (m_pPlayer->m_nWaterLevel == 0))
		PlayWaterSound();
}

// Returns the wish speed and fills in a unit direction. The cap applies to the combined length:
// forward 400 and side 400 give about 566, cut to m_flMaxSpeed, so diagonal input is no faster.
float CGameMovement::FlatWish(Vector &wishDirection)
{
	CMoveRecord *mv = m_pRecord;
	Vector forward, right;
	FlatAxes(mv->m_angViewAngles, forward, right);
	wishDirection = forward * mv->m_flForwardMove + right * mv->m_flSideMove;
	wishDirection.z = 0.0f;
	float wishSpeed = VectorNormalize(wishDirection);
	if (wishSpeed != 0.0f && wishSpeed > mv->m_flMaxSpeed)
		wishSpeed = mv->m_flMaxSpeed;
	return wishSpeed;
}

void CGameMovement::GroundMove()
{
	CMoveRecord *mv = m_pRecord;
	CBaseEntity *ground = m_pPlayer->GroundEntity();
	// Kept as a handle so that, after the trace, the code can ask whether the ground entity still
	// exists without touching the pointer.
	const CBaseHandle groundHandle = ground ? ground->GetEntityHandle() : CBaseHandle();

	Vector wishDirection;
	const float wishSpeed = FlatWish(wishDirection);

	mv->m_vecVelocity.z = 0.0f;
	Accelerate(wishDirection, wishSpeed, sv_accelerate.GetFloat());
	mv->m_vecVelocity.z = 0.0f;

	mv->m_vecVelocity += m_pPlayer->m_vecBaseVelocity;
	// Too slow to matter. Storing the negated base velocity makes the sum of the two zero, so the
	// player holds still.
	if (mv->m_vecVelocity.Length() < 1.0f)
	{
		mv->m_vecVelocity = Vector(0, 0, 0);
		mv->m_vecVelocity -= m_pPlayer->m_vecBaseVelocity;
		return;
	}

	const float dt = FrameTime();
	const Vector destination(mv->m_vecAbsOrigin.x + mv->m_vecVelocity.x * dt,
		mv->m_vecAbsOrigin.y + mv->m_vecVelocity.y * dt, mv->m_vecAbsOrigin.z);
	CTraceResult trace;
	TraceHull(mv->m_vecAbsOrigin, destination, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	mv->m_vecOutWishVel += wishDirection * wishSpeed;

	if (trace.m_flFraction == 1.0f)
	{
		mv->m_vecAbsOrigin = trace.m_vecEnd;
	}
	else
	{
#ifdef CLIENT_DLL
		const bool groundGone = !groundHandle.IsValid() || !ResolveClientHandle(groundHandle);
#else
		const bool groundGone = !groundHandle.IsValid() || !CHandle<CBaseEntity>(groundHandle).Get();
#endif
		// Without ground and out of water, or during a water jump, a blocked move is dropped: the
		// origin stays and no step is tried. The base velocity must still come off on this path.
		if ((groundGone && m_pPlayer->m_nWaterLevel == 0) || m_pPlayer->m_flWaterJumpTime != 0.0f)
		{
			mv->m_vecVelocity -= m_pPlayer->m_vecBaseVelocity;
			return;
		}
		StairStepMove(destination, trace);
	}

	mv->m_vecVelocity -= m_pPlayer->m_vecBaseVelocity;
	SnapToGround();
}

void CGameMovement::AirMove()
{
	CMoveRecord *mv = m_pRecord;
	Vector wishDirection;
	const float wishSpeed = FlatWish(wishDirection);

	AccelerateInAir(wishDirection, wishSpeed, sv_airaccelerate.GetFloat());

	mv->m_vecVelocity += m_pPlayer->m_vecBaseVelocity;
	TryPlayerMove(nullptr, nullptr);
	mv->m_vecVelocity -= m_pPlayer->m_vecBaseVelocity;
}

bool CGameMovement::CanAccelerate()
{
	return !m_pPlayer->pl.deadflag && m_pPlayer->m_flWaterJumpTime == 0.0f;
}

// Limits only the speed along the wish direction, so sideways speed does not count. With wish
// speed 320, acceleration 10, a 0.015 s frame and surface friction 1 the gain is 48; a player
// already doing 300 that way gets just the missing 20.
void CGameMovement::Accelerate(const Vector &wishDirection, float wishSpeed, float acceleration)
{
	if (!CanAccelerate())
		return;
	const float add = wishSpeed - DotProduct(m_pRecord->m_vecVelocity, wishDirection);
	if (add <= 0.0f)
		return;
	float gain = acceleration * FrameTime() * wishSpeed * m_pPlayer->m_flSurfaceFriction;
	if (gain > add)
		gain = add;
	m_pRecord->m_vecVelocity += wishDirection * gain;
}

void CGameMovement::AccelerateInAir(const Vector &wishDirection, float wishSpeed, float acceleration)
{
	if (m_pPlayer->pl.deadflag || m_pPlayer->m_flWaterJumpTime != 0.0f)
		return;
	// The cap limits how much speed may be added, while the gain below uses the full wish speed.
	// Moving at 300 and wishing at a right angle adds up to 30, giving about 301.5: this is how a
	// player turns in the air.
	const float capped = wishSpeed > 30.0f ? 30.0f : wishSpeed;
	const float add = capped - DotProduct(m_pRecord->m_vecVelocity, wishDirection);
	if (add <= 0.0f)
		return;
	float gain = wishSpeed * acceleration * FrameTime() * m_pPlayer->m_flSurfaceFriction;
	if (gain > add)
		gain = add;
	m_pRecord->m_vecVelocity += wishDirection * gain;
	m_pRecord->m_vecOutWishVel += wishDirection * gain;
}

void CGameMovement::ApplyGroundFriction()
{
	if (m_pPlayer->m_flWaterJumpTime != 0.0f)
		return;
	Vector &velocity = m_pRecord->m_vecVelocity;
	const float speed = velocity.Length();
	if (speed < 0.1f)
		return;
	float drop = 0.0f;
	if (m_pPlayer->GroundEntity())
	{
		const float stopSpeed = sv_stopspeed.GetFloat();
		// Below sv_stopspeed the drop stays constant, so the player comes to a full stop instead
		// of slowing ever more gently. At speed 50, stop speed 100, friction 4 and 0.015 s the
		// drop is 6, leaving 44.
		const float control = speed < stopSpeed ? stopSpeed : speed;
		drop = control * sv_friction.GetFloat() * m_pPlayer->m_flSurfaceFriction * FrameTime();
	}
	float newSpeed = speed - drop;
	if (newSpeed < 0.0f)
		newSpeed = 0.0f;
	const float f = newSpeed / speed;
	velocity = velocity * f;
	m_pRecord->m_vecOutWishVel -= velocity * (1.0f - f);
}

void CGameMovement::GravityFirstHalf()
{
	const float g = PlayerGravity(m_pPlayer);
	const float dt = FrameTime();
	m_pRecord->m_vecVelocity.z -= g * sv_gravity.GetFloat() * 0.5f * dt;
	// The vertical base velocity acts as an acceleration here and is then cleared, so the ground
	// or air move does not add it a second time.
	m_pRecord->m_vecVelocity.z += m_pPlayer->m_vecBaseVelocity.z * dt;
	m_pPlayer->m_vecBaseVelocity.z = 0.0f;
	SanitizeVelocity();
}

void CGameMovement::GravitySecondHalf()
{
	if (m_pPlayer->m_flWaterJumpTime != 0.0f)
		return;
	m_pRecord->m_vecVelocity.z -= PlayerGravity(m_pPlayer) * sv_gravity.GetFloat() * FrameTime() * 0.5f;
	SanitizeVelocity();
}

// Takes out the part of the velocity that runs into the plane. (100, 0, -50) on a flat floor
// becomes (100, 0, 0) with overbounce 1, and (100, 0, 25) with 1.5. The second pass removes what
// rounding leaves pointing into the plane.
int CGameMovement::ClipAgainstPlane(const Vector &in, const Vector &normal, Vector &out, float overbounce)
{
	int blocked = 0;
	if (normal.z > 0.0f)
		blocked |= MOVE_BLOCKED_FLOOR;
	if (normal.z == 0.0f)
		blocked |= MOVE_BLOCKED_WALL;
	const float backoff = DotProduct(in, normal) * overbounce;
	out = in - normal * backoff;
	const float adjust = DotProduct(out, normal);
	if (adjust < 0.0f)
		out -= normal * adjust;
	return blocked;
}

int CGameMovement::TryPlayerMove(const Vector *firstDestination, const CTraceResult *firstTrace)
{
	CMoveRecord *mv = m_pRecord;
	Vector planes[kMaxClipPlanes];
	int planeCount = 0;
	int blocked = 0;
	Vector clipVelocity = mv->m_vecVelocity;
	const Vector startVelocity = mv->m_vecVelocity;
	float allFraction = 0.0f;
	float timeLeft = FrameTime();

	for (int bump = 0; bump < kMaxBumps; ++bump)
	{
		if (mv->m_vecVelocity.Length() == 0.0f)
			break;
		const Vector end = mv->m_vecAbsOrigin + mv->m_vecVelocity * timeLeft;
		CTraceResult trace;
		// The caller's trace is reused only if it covers exactly this path, which saves tracing
		// the same move twice.
		if (firstDestination && firstTrace && end == *firstDestination)
			trace = *firstTrace;
		else
			TraceHull(mv->m_vecAbsOrigin, end, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);

		allFraction += trace.m_flFraction;
		if (trace.m_bAllSolid)
		{
			mv->m_vecVelocity = Vector(0, 0, 0);
			return MOVE_BLOCKED_TRAPPED;
		}
		// The hull moved, so planes hit at the old position no longer bind it and clipping
		// restarts from the current velocity.
		if (trace.m_flFraction > 0.0f)
		{
			mv->m_vecAbsOrigin = trace.m_vecEnd;
			clipVelocity = mv->m_vecVelocity;
			planeCount = 0;
		}
		if (trace.m_flFraction == 1.0f)
			break;

		if (WalkMoveHelper())
			WalkMoveHelper()->RecordTouch(trace, mv->m_vecVelocity);
		const Vector &normal = trace.m_Plane.normal;
		if (normal.z > 0.7f)
			blocked |= MOVE_BLOCKED_FLOOR;
		if (normal.z == 0.0f)
			blocked |= MOVE_BLOCKED_WALL;

		// The fraction refers to the time still left: 0.015 s with a hit at 0.4 leaves 0.009 s for
		// the next bump.
		timeLeft -= timeLeft * trace.m_flFraction;
		if (planeCount >= kMaxClipPlanes)
		{
			mv->m_vecVelocity = Vector(0, 0, 0);
			break;
		}
		planes[planeCount++] = normal;

		// Only the first plane hit in the air can bounce. Floors use exactly 1, so landing does
		// not bounce, and neither does a surface friction of 1.
		if (planeCount == 1 && m_pPlayer->m_MoveType == MOVETYPE_WALK && !m_pPlayer->GroundEntity())
		{
			const float overbounce = planes[0].z > 0.7f
				? 1.0f
				: 1.0f + sv_bounce.GetFloat() * (1.0f - m_pPlayer->m_flSurfaceFriction);
			Vector result;
			ClipAgainstPlane(clipVelocity, planes[0], result, overbounce);
			mv->m_vecVelocity = result;
			clipVelocity = result;
		}
		else
		{
			int i;
			// Looks for one plane whose clipped velocity does not run into any of the others.
			for (i = 0; i < planeCount; ++i)
			{
				ClipAgainstPlane(clipVelocity, planes[i], mv->m_vecVelocity, 1.0f);
				int j;
				for (j = 0; j < planeCount; ++j)
				{
					if (j != i && DotProduct(mv->m_vecVelocity, planes[j]) < 0.0f)
						break;
				}
				if (j == planeCount)
					break;
			}
			if (i == planeCount)
			{
				// No single plane works. Two planes leave their crease as the way out: between
				// walls facing +x and +y, (-100, -100, -20) keeps only its -20 along z. With three
				// or more the player stops.
				if (planeCount != 2)
				{
					mv->m_vecVelocity = Vector(0, 0, 0);
					break;
				}
				Vector direction;
				VectorCrossProduct(planes[0], planes[1], direction);
				VectorNormalize(direction);
				mv->m_vecVelocity = direction * DotProduct(direction, mv->m_vecVelocity);
			}
			// A result that no longer leads forward ends the move, which keeps the player from
			// jittering back and forth in a corner.
			if (DotProduct(mv->m_vecVelocity, startVelocity) <= 0.0f)
			{
				mv->m_vecVelocity = Vector(0, 0, 0);
				break;
			}
		}
	}

	if (allFraction == 0.0f)
		mv->m_vecVelocity = Vector(0, 0, 0);
	return blocked;
}

void CGameMovement::StairStepMove(const Vector &destination, const CTraceResult &trace)
{
	CMoveRecord *mv = m_pRecord;
	const Vector startPosition = mv->m_vecAbsOrigin;
	const Vector startVelocity = mv->m_vecVelocity;

	// First attempt: slide along the obstacle at the current height. Its result is saved, and the
	// start is restored for the second attempt.
	TryPlayerMove(&destination, &trace);
	const Vector downPosition = mv->m_vecAbsOrigin;
	const Vector downVelocity = mv->m_vecVelocity;

	mv->m_vecAbsOrigin = startPosition;
	mv->m_vecVelocity = startVelocity;

	// The small extra lets the hull clear a step of exactly the step size. Without automatic
	// movement the height is zero and the second attempt stays level.
	const float stepHeight = m_pPlayer->m_Local.m_bAllowAutoMovement ? m_pPlayer->m_Local.m_flStepSize + 0.03125f
																	 : 0.0f;
	CTraceResult up;
	Vector end = mv->m_vecAbsOrigin;
	end.z += stepHeight;
	TraceHull(mv->m_vecAbsOrigin, end, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, up);
	if (!up.m_bStartSolid && !up.m_bAllSolid)
		mv->m_vecAbsOrigin = up.m_vecEnd;

	TryPlayerMove(nullptr, nullptr);

	CTraceResult down;
	end = mv->m_vecAbsOrigin;
	end.z -= stepHeight;
	TraceHull(mv->m_vecAbsOrigin, end, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, down);
	if (!down.m_bStartSolid && !down.m_bAllSolid)
		mv->m_vecAbsOrigin = down.m_vecEnd;

	// The raised path counts only if it comes down on walkable ground; otherwise the slide result
	// stands.
	if (down.m_Plane.normal.z < 0.7f)
	{
		mv->m_vecAbsOrigin = downPosition;
		mv->m_vecVelocity = downVelocity;
	}
	else
	{
		const float slideSq = (downPosition.x - startPosition.x) * (downPosition.x - startPosition.x) +
			(downPosition.y - startPosition.y) * (downPosition.y - startPosition.y);
		const float stepSq = (mv->m_vecAbsOrigin.x - startPosition.x) * (mv->m_vecAbsOrigin.x - startPosition.x) +
			(mv->m_vecAbsOrigin.y - startPosition.y) * (mv->m_vecAbsOrigin.y - startPosition.y);
		// The attempt that got further horizontally wins, and a tie goes to the step. The step
		// keeps the slide's vertical speed.
		if (slideSq > stepSq)
		{
			mv->m_vecAbsOrigin = downPosition;
			mv->m_vecVelocity = downVelocity;
		}
		else
		{
			mv->m_vecVelocity.z = downVelocity.z;
		}
	}

	if (mv->m_vecAbsOrigin.z > startPosition.z)
		mv->m_flOutStepHeight += mv->m_vecAbsOrigin.z - startPosition.z;
}

// Keeps a walking player on stairs and slopes going down. It traces up by as much as 2 units, then
// down to one step size below the origin, and moves the player only onto walkable ground, ignoring
// height changes up to 1/64 unit.
void CGameMovement::SnapToGround()
{
	CMoveRecord *mv = m_pRecord;
	Vector start = mv->m_vecAbsOrigin;
	start.z += 2.0f;
	Vector end = mv->m_vecAbsOrigin;
	end.z -= m_pPlayer->m_Local.m_flStepSize;

	CTraceResult trace;
	TraceHull(mv->m_vecAbsOrigin, start, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	start = trace.m_vecEnd;
	TraceHull(start, end, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	if (trace.m_flFraction > 0.0f && trace.m_flFraction < 1.0f && !trace.m_bStartSolid &&
		trace.m_Plane.normal.z >= 0.7f)
	{
		if (fabsf(mv->m_vecAbsOrigin.z - trace.m_vecEnd.z) > 0.015625f)
			mv->m_vecAbsOrigin = trace.m_vecEnd;
	}
}

void CGameMovement::CheckFalling()
{
	CBaseEntity *ground = m_pPlayer->GroundEntity();
	float fall = m_pPlayer->m_Local.m_flFallVelocity;
	// The 350 limit tests the raw fall speed; the limits below test the adjusted one. A fall of
	// 450 onto floating ground counts as 250 and keeps volume 0.5, while 350 counts as 150 and is
	// silent.
	if (ground && m_pPlayer->m_iHealth > 0 && fall >= 350.0f)
	{
		float volume = 0.5f;
		bool alive = true;
		if (m_pPlayer->m_nWaterLevel == 0)
		{
			if (ground->FloatsInFluid())
				fall -= 200.0f;
			const float groundZ = ground->CurrentAbsVelocity().z;
			if (groundZ < 0.0f)
			{
				// Ground moving down softens the landing: 600 onto a lift sinking at 100 counts as
				// 500, which is loud but does no damage.
				fall += groundZ;
				if (fall < 0.1f)
					fall = 0.1f;
			}
			if (fall > 580.0f)
			{
				alive = WalkMoveHelper() ? WalkMoveHelper()->ApplyFallDamage() : true;
				volume = 1.0f;
			}
			else if (fall > 290.0f)
			{
				volume = 0.85f;
			}
			else if (fall < 200.0f)
			{
				volume = 0.0f;
			}
		}
		if (volume > 0.0f)
		{
			m_pPlayer->m_flStepSoundTime = 400.0f;
			m_pPlayer->PlayStepSound(m_pRecord->m_vecAbsOrigin, m_pPlayer->m_pGroundSurface, volume, true);
			QAngle punch = m_pPlayer->m_Local.m_vecPunchAngle;
			punch.z = fall * 0.013f;
			if (punch.x > 8.0f)
				punch.x = 8.0f;
			m_pPlayer->StoreNetworked(m_pPlayer->m_Local.m_vecPunchAngle, punch);
		}
		if (alive && WalkMoveHelper())
			WalkMoveHelper()->SetPlayerAnimation(PLAYER_WALK);
	}
	// Cleared on any ground, even after a soft landing, so that one fall is not counted again in
	// the next step.
	if (ground)
		m_pPlayer->StoreNetworked(m_pPlayer->m_Local.m_flFallVelocity, 0.0f);
}
