// Jumping and ducking: when a jump may start and how fast it launches, the
// duck and unduck transitions with their eye-height easing, the hull change
// with its origin shift, and the in-air crouch that pulls the legs up.
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/movement/imovehelper.h"
#include "sharedplayer.h"
#include "game_shared/movement/gamemovement.h"

namespace
{
// The jump speed: sqrt(2 * 800 * 45) as a single-precision value. It does
// not follow "sv_gravity".
const float kJumpSpeed = 268.3281555f;
// Duck timers are set to 1000 and count down, so the elapsed time is 1000 minus the timer: a timer
// at 850 means 150 ms have passed.
const float kDuckMilliseconds = 1000.0f;

// Eases 0..1 to 0..1 with no slope at either end: 0.25 gives 0.15625 and 0.5 gives 0.5. The input
// is not clamped, so callers must keep it in range.
float SmoothStep(float t)
{
	return 3.0f * t * t - 2.0f * t * t * t;
}

} // namespace

// Standing hull size minus ducked hull size. With hulls 72 and 36 units high the z part is 36, the
// distance the origin moves when the player ducks or unducks in the air.
Vector CGameMovement::HullDifference()
{
	const CViewVectors &v = RulesViewVectors();
	return (v.m_vHullMax - v.m_vHullMin) - (v.m_vDuckHullMax - v.m_vDuckHullMin);
}

Vector CGameMovement::FootDifference()
{
	const CViewVectors &v = RulesViewVectors();
	return v.m_vDuckHullMin - v.m_vHullMin;
}

// Exact inverse of the origin shift in FinishDuck. The two must stay matched, or each duck and
// unduck pair would move the player.
Vector CGameMovement::StandingOrigin()
{
	Vector origin = m_pRecord->m_vecAbsOrigin;
	if (m_pPlayer->GroundEntity())
		origin += FootDifference();
	else
		origin -= HullDifference();
	return origin;
}

// The tests run in a fixed order: dead, water jump, water, air, then button and duck state. A
// false answer does not mean nothing changed, since the water branches write the timer, the ground
// entity and the vertical speed.
bool CGameMovement::LeaveGroundForJump()
{
	CMoveRecord *mv = m_pRecord;
	CBasePlayer *player = m_pPlayer;
	if (player->pl.deadflag)
	{
		// Marking the button as already held makes the held-button test below refuse later
		// commands until the bit is cleared.
		mv->m_nOldButtons |= IN_JUMP;
		return false;
	}

	// The water-jump timer counts milliseconds, here as everywhere else.
	if (player->m_flWaterJumpTime != 0.0f)
	{
		player->m_flWaterJumpTime -= FrameTime() * 1000.0f;
		// The timer is clamped because the test above takes a nonzero value, negative ones
		// included, as a water jump still running.
		if (player->m_flWaterJumpTime < 0.0f)
			player->m_flWaterJumpTime = 0.0f;
		return false;
	}

	if (player->m_nWaterLevel >= 2)
	{
		SetGroundEntity(nullptr);
		const int liquid = player->GetWaterContents();
		if (liquid == 0x20)
			mv->m_vecVelocity.z = 100.0f;
		else if (liquid == 0x10)
			mv->m_vecVelocity.z = 80.0f;
		// The 1000 stored here keeps the swim sound from restarting on each command while the
		// button stays down.
		if (player->m_flSwimSoundTime <= 0.0f)
		{
			player->m_flSwimSoundTime = 1000.0f;
			PlayWaterSound();
		}
		return false;
	}

	if (!player->GroundEntity())
	{
		mv->m_nOldButtons |= IN_JUMP;
		return false;
	}

	const bool flaggedDucking = (player->m_fFlags & FL_DUCKING) != 0;
	// A set m_bDucking together with FL_DUCKING is an unduck under way, and a positive
	// m_flDuckJumpTime means the eyes are still easing after a duck jump. Both refuse the jump.
	if (player->m_Local.m_bInPhysicsMotionTrigger || (mv->m_nOldButtons & IN_JUMP) ||
		(player->m_Local.m_bDucking && flaggedDucking) || player->m_Local.m_flDuckJumpTime > 0.0f)
		return false;

	SetGroundEntity(nullptr);
	player->PlayStepSound(mv->m_vecAbsOrigin, player->m_pGroundSurface, 1.0f, true);
	if (IMoveHelper::GetSingleton())
		IMoveHelper::GetSingleton()->SetPlayerAnimation(PLAYER_JUMP);
	return true;
}

float CGameMovement::LaunchJump(float speed)
{
	CMoveRecord *mv = m_pRecord;
	// The earlier speed goes back to the caller so that FinishJump can work out the gain. From a
	// rise of 20, a jump of 268.33 gives 288.33 standing but 268.33 ducked.
	const float start = mv->m_vecVelocity.z;
	if (m_pPlayer->m_Local.m_bDucking || (m_pPlayer->m_fFlags & FL_DUCKING))
		mv->m_vecVelocity.z = speed;
	else
		mv->m_vecVelocity.z += speed;
	return start;
}

float CGameMovement::GroundJumpFactor() const
{
	return m_pPlayer->m_pGroundSurface ? m_pPlayer->m_pGroundSurface->m_flJumpFactor : 1.0f;
}

bool CGameMovement::CheckJumpButton()
{
	if (!LeaveGroundForJump())
		return false;
	const float start = LaunchJump(GroundJumpFactor() * kJumpSpeed);
	FinishJump(start);
	return true;
}

void CGameMovement::FinishJump(float startVerticalSpeed)
{
	CMoveRecord *mv = m_pRecord;
	CBasePlayer *player = m_pPlayer;
	const float start = startVerticalSpeed;
	// Gravity's second half is applied before the difference is taken, so the reported jump
	// velocity already includes it.
	GravitySecondHalf();
	mv->m_vecOutJumpVel.z += mv->m_vecVelocity.z - start;
	mv->m_flOutStepHeight += 0.15f;

	if (gpGlobals->m_nMaxClients == 1)
	{
		// This timer opens the window in which HandleDuck treats the player as duck jumping.
		player->StoreNetworked(player->m_Local.m_flJumpTime, 510.0f);
		player->StoreNetworked(player->m_Local.m_bInDuckJump, true);
	}
	mv->m_nOldButtons |= IN_JUMP;
}

void CGameMovement::ScaleSpeedWhenDucked()
{
	// The flag stops a second call from scaling again: a forward move of 300 becomes 100, not 33.
	// Ducking in the air leaves the moves alone.
	if (m_bSpeedCropped)
		return;
	if ((m_pPlayer->m_fFlags & FL_DUCKING) && m_pPlayer->GroundEntity())
	{
		const float scale = 0.33333334f;
		m_pRecord->m_flForwardMove *= scale;
		m_pRecord->m_flSideMove *= scale;
		m_pRecord->m_flUpMove *= scale;
		m_bSpeedCropped = true;
	}
}

void CGameMovement::HandleDuck()
{
	CMoveRecord *mv = m_pRecord;
	CBasePlayer *player = m_pPlayer;
	CPlayerLocalData &local = player->m_Local;
	// The button edges must be taken before the old duck bit is overwritten below, otherwise no
	// press or release would be seen.
	const int changed = mv->m_nOldButtons ^ mv->m_nButtons;
	const int pressed = mv->m_nButtons & changed;
	const int released = mv->m_nOldButtons & changed;
	// These values are snapshots. Calls further down change the flags and timers, but the branches
	// keep deciding on the state at entry, while reads through local see the new values.
	const bool inAir = player->GroundEntity() == nullptr;
	const bool inDuck = (player->m_fFlags & FL_DUCKING) != 0;
	const bool duckJumping = local.m_flJumpTime > 0.0f;
	const bool easing = local.m_flDuckJumpTime > 0.0f;
	const bool duckHeld = (mv->m_nButtons & IN_DUCK) != 0;

	mv->m_nOldButtons = (mv->m_nOldButtons & ~IN_DUCK) | (mv->m_nButtons & IN_DUCK);
	if (player->m_iHealth <= 0)
		return;
	ScaleSpeedWhenDucked();

	if (!duckHeld && !local.m_bDucking && !inDuck && !duckJumping)
	{
		if (player->m_iHealth > 0 && !(player->m_afPhysicsFlags & PFLAG_OBSERVER) && local.m_flDuckJumpTime == 0.0f &&
			player->m_vecViewOffset.z != StandardViewOffset(false).z)
			SetDuckEyeHeight(0.0f);
		return;
	}

	if (duckHeld || duckJumping)
	{
		if ((pressed & IN_DUCK) && !inDuck && !duckJumping && !easing)
		{
			player->StoreNetworked(local.m_flDucktime, kDuckMilliseconds);
			player->StoreNetworked(local.m_bDucking, true);
		}
		if (local.m_bDucking && !duckJumping)
		{
			if (easing)
				return;
			float elapsed = kDuckMilliseconds - local.m_flDucktime;
			if (elapsed < 0.0f)
				elapsed = 0.0f;
			const float t = elapsed * 0.001f;
			// A duck on the ground takes 0.4 seconds; in the air, or when an unduck is
			// interrupted, it completes at once. After 200 ms, t * 2.5 is 0.5 and the eyes are
			// halfway down.
			if (t > 0.4f || inDuck || inAir)
				FinishDuck();
			else
				SetDuckEyeHeight(SmoothStep(t * 2.5f));
			return;
		}
		if (!duckJumping)
			return;
		if (!inDuck)
		{
			// During a duck jump the legs are pulled up whether or not the duck button is held.
			StartAirUnduck();
			return;
		}
		CTraceResult trace;
		if (!duckHeld && CanAirUnduck(trace))
		{
			CompleteAirUnduck(trace);
			// The timer is started after CompleteAirUnduck, which zeroes it. A fraction of 0.25
			// gives 950, so UpdateDuckJumpEyes begins 50 ms into its 200 ms rise, matching the
			// part of the drop already made.
			player->StoreNetworked(local.m_flDuckJumpTime, (1.0f - trace.m_flFraction) * 200.0f + 800.0f);
		}
		return;
	}

	if (local.m_bInDuckJump)
	{
		CTraceResult trace;
		if (CanAirUnduck(trace))
		{
			CompleteAirUnduck(trace);
			if (trace.m_flFraction < 1.0f)
				player->StoreNetworked(local.m_flDuckJumpTime, (1.0f - trace.m_flFraction) * 200.0f + 800.0f);
		}
	}
	if (easing)
		return;
	if (!local.m_bAllowAutoMovement && !inAir)
		return;

	// A release partway through a duck converts its progress to the shorter unduck. After 100 of
	// 400 ms the timer becomes 850, read below as 150 of 200 ms, so the eyes carry on from the
	// same height.
	if (released & IN_DUCK)
	{
		if (inDuck)
			player->StoreNetworked(local.m_flDucktime, kDuckMilliseconds);
		else if (local.m_bDucking && !local.m_bDucked)
			player->StoreNetworked(local.m_flDucktime, (kDuckMilliseconds - local.m_flDucktime) * 0.0025f * 200.0f + 800.0f);
	}

	if (CanUnduck())
	{
		if (!local.m_bDucking && !local.m_bDucked)
			return;
		float elapsed = kDuckMilliseconds - local.m_flDucktime;
		if (elapsed < 0.0f)
			elapsed = 0.0f;
		const float t = elapsed * 0.001f;
		if (t > 0.2f || inAir)
		{
			FinishUnDuck();
		}
		else
		{
			SetDuckEyeHeight(SmoothStep(1.0f - t * 5.0f));
			// Keeps the transition marked as running until FinishUnDuck clears it.
			player->StoreNetworked(local.m_bDucking, true);
		}
	}
	else if (local.m_flDucktime != kDuckMilliseconds)
	{
		// Without room to stand the eyes stay fully ducked and the timer is refilled, so the rise
		// starts from its beginning once there is room.
		SetDuckEyeHeight(1.0f);
		player->StoreNetworked(local.m_flDucktime, kDuckMilliseconds);
	}
}

void CGameMovement::FinishDuck()
{
	CBasePlayer *player = m_pPlayer;
	player->AddEntityFlags(FL_DUCKING);
	player->StoreNetworked(player->m_Local.m_bDucked, true);
	player->StoreNetworked(player->m_Local.m_bDucking, false);
	player->AssignViewOffset(StandardViewOffset(true));
	// On the ground the feet stay in place; in the air the origin rises by the hull difference, so
	// the legs come up and the head stays put.
	if (player->GroundEntity())
		m_pRecord->m_vecAbsOrigin -= FootDifference();
	else
		m_pRecord->m_vecAbsOrigin += HullDifference();
	LiftOutOfSolid(true);
	CategorizePosition();
}

void CGameMovement::FinishUnDuck()
{
	CBasePlayer *player = m_pPlayer;
	// The target is computed before any state changes. There is no test for room here; HandleDuck
	// calls CanUnduck first.
	const Vector origin = StandingOrigin();
	player->StoreNetworked(player->m_Local.m_bDucked, false);
	player->RemoveEntityFlags(FL_DUCKING);
	player->StoreNetworked(player->m_Local.m_bDucking, false);
	player->AssignViewOffset(StandardViewOffset(false));
	player->StoreNetworked(player->m_Local.m_flDucktime, 0.0f);
	m_pRecord->m_vecAbsOrigin = origin;
	CategorizePosition();
}

bool CGameMovement::CanUnduck()
{
	CBasePlayer *player = m_pPlayer;
	const Vector origin = StandingOrigin();
	// The standing hull is traced with the duck state set aside and given
	// back: nothing changes, so nothing is noted.
	const bool saved = player->m_Local.m_bDucked;
	player->m_Local.m_bDucked = false;
	CTraceResult trace;
	// The standing hull must fit at the current origin and along the whole way to the new one; a
	// partly clear path is refused.
	TraceHull(m_pRecord->m_vecAbsOrigin, origin, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	player->m_Local.m_bDucked = saved;
	return !trace.m_bStartSolid && trace.m_flFraction == 1.0f;
}

void CGameMovement::SetDuckEyeHeight(float fraction)
{
	// The ducked eye height is expressed from the origin as it is before FinishDuck shifts it, so
	// the view does not jump when the hull changes.
	const float ducked = StandardViewOffset(true).z - (StandardHullMins(true).z - StandardHullMins(false).z);
	const float standing = StandardViewOffset(false).z;
	Vector offset = m_pPlayer->m_vecViewOffset;
	offset.z = ducked * fraction + standing * (1.0f - fraction);
	m_pPlayer->AssignViewOffset(offset);
}

void CGameMovement::UpdateDuckJumpEyes()
{
	CPlayerLocalData &local = m_pPlayer->m_Local;
	if (local.m_flDuckJumpTime == 0.0f)
		return;
	float elapsed = kDuckMilliseconds - local.m_flDuckJumpTime;
	if (elapsed < 0.0f)
		elapsed = 0.0f;
	const float t = elapsed * 0.001f;
	if (t > 0.2f)
	{
		m_pPlayer->StoreNetworked(local.m_flDuckJumpTime, 0.0f);
		SetDuckEyeHeight(0.0f);
	}
	else
	{
		// With the timer at 900, 100 ms have passed and the eyes are halfway between ducked and
		// standing.
		SetDuckEyeHeight(SmoothStep(1.0f - t * 5.0f));
	}
}

void CGameMovement::StartAirUnduck()
{
	CBasePlayer *player = m_pPlayer;
	// This enters the ducked hull. Unlike FinishDuck it uses the in-air origin shift without
	// looking at the ground entity.
	player->AddEntityFlags(FL_DUCKING);
	player->StoreNetworked(player->m_Local.m_bDucked, true);
	player->StoreNetworked(player->m_Local.m_bDucking, false);
	player->AssignViewOffset(StandardViewOffset(true));
	m_pRecord->m_vecAbsOrigin += HullDifference();
	LiftOutOfSolid(true);
	CategorizePosition();
}

bool CGameMovement::CanAirUnduck(CTraceResult &trace)
{
	const Vector &origin = m_pRecord->m_vecAbsOrigin;
	// Looks for ground within 36 units below; without it the legs stay up. At a fraction of 0.5
	// the standing hull is then tested 18 units lower. The caller passes the same trace on to
	// CompleteAirUnduck.
	TraceHull(origin, Vector(origin.x, origin.y, origin.z - 36.0f), MASK_PLAYERSOLID,
		COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	if (trace.m_flFraction >= 1.0f)
		return false;
	const Vector stand(origin.x, origin.y, origin.z - 36.0f * trace.m_flFraction);
	const bool saved = m_pPlayer->m_Local.m_bDucked;
	m_pPlayer->m_Local.m_bDucked = false;
	CTraceResult standing;
	TraceHull(stand, stand, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, standing);
	m_pPlayer->m_Local.m_bDucked = saved;
	return !standing.m_bStartSolid;
}

void CGameMovement::CompleteAirUnduck(const CTraceResult &trace)
{
	CBasePlayer *player = m_pPlayer;
	Vector difference = HullDifference();
	// The origin drops by the traced share of the hull difference and the eyes are lowered by the
	// rest. With a difference of 36 and a fraction of 0.25, the origin falls 9 and the eyes sit 27
	// below standing height.
	const float dz = difference.z * (1.0f - trace.m_flFraction);
	difference.z *= trace.m_flFraction;
	player->RemoveEntityFlags(FL_DUCKING);
	player->StoreNetworked(player->m_Local.m_bDucked, false);
	player->StoreNetworked(player->m_Local.m_bDucking, false);
	player->StoreNetworked(player->m_Local.m_bInDuckJump, false);
	player->StoreNetworked(player->m_Local.m_flDucktime, 0.0f);
	player->StoreNetworked(player->m_Local.m_flDuckJumpTime, 0.0f);
	// Ending the jump window keeps HandleDuck from pulling the legs up again on the next command.
	player->StoreNetworked(player->m_Local.m_flJumpTime, 0.0f);
	Vector offset = StandardViewOffset(false);
	offset.z -= dz;
	player->AssignViewOffset(offset);
	m_pRecord->m_vecAbsOrigin -= difference;
	CategorizePosition();
}
