// The game player's lean, shared by both libraries: the state machine that
// turns the requested lean (m_iLean: 0 none, 1 left, 2 right) into a timed
// lean, and the body angle, eye shift and view roll that follow from it. The
// server steps it with the lean as sent, the client predicts the same steps.
#pragma once

#include "tier1/vector.h"

// Lean states.
enum
{
	ZYR_LEAN_UPRIGHT = 0,
	ZYR_LEAN_GOING_LEFT = 1,
	ZYR_LEAN_LEFT = 2,
	ZYR_LEAN_BACK_FROM_LEFT = 3,
	ZYR_LEAN_GOING_RIGHT = 4,
	ZYR_LEAN_RIGHT = 5,
	ZYR_LEAN_BACK_FROM_RIGHT = 6,
};

// Lean requests (m_iLean).
enum
{
	ZYR_LEAN_REQUEST_NONE = 0,
	ZYR_LEAN_REQUEST_LEFT = 1,
	ZYR_LEAN_REQUEST_RIGHT = 2,
};

// A transition takes 0.15 s; the fraction runs at 1 / 0.15 per second.
constexpr float ZYR_LEAN_TIME = 0.15f;
constexpr float ZYR_LEAN_RATE = 6.6666665f;
// Full lean: body angle on bone controller 0, sideways eye shift, view roll.
constexpr float ZYR_LEAN_BODY_ANGLE = 35.0f;
constexpr float ZYR_LEAN_EYE_SHIFT = 15.0f;
constexpr float ZYR_LEAN_VIEW_ROLL = 20.0f;

struct ZYRLeanState
{
	int m_iState = ZYR_LEAN_UPRIGHT;
	// During a transition: the share of it still to run (0..1).
	float m_flFraction = 0.0f;
	// The time the transition under way ends.
	float m_flTransitionEnd = 0.0f;
};

// One step of the lean towards the request at the time now. A request for
// the other side first brings the lean back upright through the way back.
void ZYRStepLean(ZYRLeanState &lean, int request, float now);

// How far the lean is out, from -1 (fully left) to 1 (fully right); the body
// angle, eye shift and view roll are this share of their full values.
float ZYRLeanExtent(const ZYRLeanState &lean);

// Moves an eye sideways by the lean: along the right vector of the eye's
// axes, x and y only (the eye keeps its height), 15 units fully leaned.
void ZYRLeanShiftEye(const ZYRLeanState &lean, const Vector &right, Vector &eye);

// The player's eye moved by its lean: the eye as it is while upright (the
// axes are not asked for then: the eye is asked at every sight test), else
// shifted along the right vector of the player's eye axes.
template <class Player>
Vector ZYRLeanedEyePoint(Player &player, const ZYRLeanState &lean, Vector eye)
{
	if (ZYRLeanExtent(lean) == 0.0f)
		return eye;
	Vector right;
	player.EyeAxes(nullptr, &right, nullptr);
	ZYRLeanShiftEye(lean, right, eye);
	return eye;
}
