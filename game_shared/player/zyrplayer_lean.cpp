// The game player's lean state machine (see zyrplayer_lean.h).
#include "game_shared/player/zyrplayer_lean.h"

namespace
{
// The share still to run of a transition ending at end.
float Remaining(float end, float now)
{
	return (end - now) * ZYR_LEAN_RATE;
}

// Turns a transition under way around: the way back takes as long as the
// way out took so far.
void Reverse(ZYRLeanState &lean, int state, float now)
{
	lean.m_iState = state;
	lean.m_flTransitionEnd = now + (ZYR_LEAN_TIME - (lean.m_flTransitionEnd - now));
	lean.m_flFraction = Remaining(lean.m_flTransitionEnd, now);
}

void Start(ZYRLeanState &lean, int state, float now)
{
	lean.m_iState = state;
	lean.m_flTransitionEnd = now + ZYR_LEAN_TIME;
	lean.m_flFraction = Remaining(lean.m_flTransitionEnd, now);
}

// A transition under way: turned around when asked, else it arrives at its
// end or runs on.
void Travel(ZYRLeanState &lean, bool turn, int turnTo, int arriveAt, float arriveFraction, float now)
{
	if (turn)
		Reverse(lean, turnTo, now);
	else if (now >= lean.m_flTransitionEnd)
	{
		lean.m_iState = arriveAt;
		lean.m_flFraction = arriveFraction;
	}
	else
		lean.m_flFraction = Remaining(lean.m_flTransitionEnd, now);
}

// One side: going (out), leaned (held), coming back (back), for the
// request that holds this side.
void StepSide(ZYRLeanState &lean, bool wanted, int going, int held, int back, float now)
{
	const int state = lean.m_iState;
	if (state == going)
		Travel(lean, !wanted, back, held, 1.0f, now);
	else if (state == back)
		Travel(lean, wanted, going, ZYR_LEAN_UPRIGHT, 0.0f, now);
	else if (state == held && !wanted)
	{
		lean.m_iState = back;
		lean.m_flTransitionEnd = now + ZYR_LEAN_TIME;
		lean.m_flFraction = 1.0f;
	}
}
} // namespace

void ZYRStepLean(ZYRLeanState &lean, int request, float now)
{
	switch (lean.m_iState)
	{
	case ZYR_LEAN_UPRIGHT:
		if (request == ZYR_LEAN_REQUEST_LEFT)
			Start(lean, ZYR_LEAN_GOING_LEFT, now);
		else if (request == ZYR_LEAN_REQUEST_RIGHT)
			Start(lean, ZYR_LEAN_GOING_RIGHT, now);
		break;
	case ZYR_LEAN_GOING_LEFT:
	case ZYR_LEAN_LEFT:
	case ZYR_LEAN_BACK_FROM_LEFT:
		StepSide(lean, request == ZYR_LEAN_REQUEST_LEFT, ZYR_LEAN_GOING_LEFT, ZYR_LEAN_LEFT, ZYR_LEAN_BACK_FROM_LEFT, now);
		break;
	case ZYR_LEAN_GOING_RIGHT:
	case ZYR_LEAN_RIGHT:
	case ZYR_LEAN_BACK_FROM_RIGHT:
		StepSide(lean, request == ZYR_LEAN_REQUEST_RIGHT, ZYR_LEAN_GOING_RIGHT, ZYR_LEAN_RIGHT, ZYR_LEAN_BACK_FROM_RIGHT,
			now);
		break;
	default:
		// An unknown state (never set by the steps) stands upright.
		lean.m_iState = ZYR_LEAN_UPRIGHT;
		lean.m_flFraction = 0.0f;
		break;
	}
}

float ZYRLeanExtent(const ZYRLeanState &lean)
{
	const float f = lean.m_flFraction;
	switch (lean.m_iState)
	{
	case ZYR_LEAN_GOING_LEFT: return f - 1.0f;
	case ZYR_LEAN_LEFT: return -1.0f;
	case ZYR_LEAN_BACK_FROM_LEFT: return -f;
	case ZYR_LEAN_GOING_RIGHT: return 1.0f - f;
	case ZYR_LEAN_RIGHT: return 1.0f;
	case ZYR_LEAN_BACK_FROM_RIGHT: return f;
	default: return 0.0f;
	}
}

void ZYRLeanShiftEye(const ZYRLeanState &lean, const Vector &right, Vector &eye)
{
	const float shift = ZYR_LEAN_EYE_SHIFT * ZYRLeanExtent(lean);
	eye.x += right.x * shift;
	eye.y += right.y * shift;
}
