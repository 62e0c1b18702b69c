#include "client/world/vguiscreens.h"

#include <map>

#include "client/core/clientthinklist.h"
#include "client/core/entity/baseentity.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/traces.h"
#include "tier1/matrix3x4.h"

namespace
{
// How far a player reaches a screen.
constexpr float kScreenReach = 160.0f;

std::map<const C_BaseEntity *, VGuiScreenState> &Screens()
{
	static std::map<const C_BaseEntity *, VGuiScreenState> s_Screens;
	return s_Screens;
}

VGuiScreenState *StateOf(const C_BaseEntity *screen)
{
	auto found = Screens().find(screen);
	return found == Screens().end() ? nullptr : &found->second;
}
} // namespace

void RegisterVGuiScreen(C_BaseEntity *screen)
{
	if (screen)
		Screens()[screen] = VGuiScreenState();
}

void UnregisterVGuiScreen(C_BaseEntity *screen)
{
	Screens().erase(screen);
}

const VGuiScreenState *VGuiScreenStateOf(const C_BaseEntity *screen)
{
	return StateOf(screen);
}

C_BaseEntity *FindLookedAtVGuiScreen(const Vector &eyePosition, const QAngle &viewAngles, int team)
{
	// Without a screen in the level nothing can be looked at.
	if (Screens().empty())
		return nullptr;
	Vector forward;
	AnglesToVectors(viewAngles, &forward, nullptr, nullptr);
	CTraceResult trace;
	UTIL_TraceLineIgnore(eyePosition, eyePosition + forward * kScreenReach, MASK_SOLID_BASE, nullptr, COLLISION_GROUP_NONE,
		&trace);
	// The engine's trace names the client's entities by the server's class
	// name.
	C_BaseEntity *hit = reinterpret_cast<C_BaseEntity *>(trace.m_pEnt);
	if (trace.m_flFraction >= 1.0f || !hit || !StateOf(hit))
		return nullptr;
	return hit;
}

void ActivateVGuiScreen(C_BaseEntity *screen)
{
	VGuiScreenState *state = StateOf(screen);
	if (!state)
		return;
	state->m_bActive = true;
	state->m_bLosingFocus = false;
	ClientThinkList()->SetNextThink(screen->GetEntityHandle(), CLIENT_THINK_ALWAYS);
}

void DeactivateVGuiScreen(C_BaseEntity *screen)
{
	VGuiScreenState *state = StateOf(screen);
	if (!state)
		return;
	state->m_bActive = false;
	state->m_bLosingFocus = true;
	state->m_nPreviousButtons = 0;
}

void SetVGuiScreenButtonState(C_BaseEntity *screen, int buttons)
{
	VGuiScreenState *state = StateOf(screen);
	if (!state)
		return;
	state->m_nPreviousButtons = state->m_nButtons;
	state->m_nButtons = buttons;
	const int changed = state->m_nPreviousButtons ^ buttons;
	state->m_nPressed = changed & buttons;
	state->m_nReleased = changed & ~buttons;
}
