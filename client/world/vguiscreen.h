// The in-world panel screens as the local player works them: the screen in
// view, a screen made active (it thinks every pass) or losing the focus, and
// the buttons it is given. Until the screen entity is built, an entity
// becomes a screen by RegisterVGuiScreen (as a screen will when it spawns)
// and each screen keeps the state these operations give it. Engine thread
// only.
#pragma once

#include "tier1/vector.h"

class C_BaseEntity;

struct VGuiScreenState
{
	bool m_bActive = false;      // made active (and not since losing the focus)
	bool m_bLosingFocus = false; // deactivated
	int m_nButtons = 0;          // current
	int m_nPreviousButtons = 0;
	int m_nPressed = 0;          // changed and now set
	int m_nReleased = 0;         // changed and now clear
};

void RegisterVGuiScreen(C_BaseEntity *screen);
void UnregisterVGuiScreen(C_BaseEntity *screen);
// The screen's state; null for an entity that is no screen.
const VGuiScreenState *VGuiScreenStateOf(const C_BaseEntity *screen);

// The screen the eye looks at within 160 units along the view (the first
// thing a line from the eye hits, when it is a screen); null for none.
C_BaseEntity *FindLookedAtVGuiScreen(const Vector &eyePosition, const QAngle &viewAngles, int team);
// Makes the screen think every pass; nothing for null.
void ActivateVGuiScreen(C_BaseEntity *screen);
// The screen loses the focus and forgets its previous buttons; nothing for
// null.
void DeactivateVGuiScreen(C_BaseEntity *screen);
// previous = current, current = buttons; pressed and released are the bits
// that changed and are now set or clear. Nothing for null.
void SetVGuiScreenButtonState(C_BaseEntity *screen, int buttons);
