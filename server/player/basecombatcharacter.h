// CBaseCombatCharacter: the animated entity that carries weapons and takes
// part in combat. Players build on it; the weapons, ammunition, damage and
// relationships come with the combat code. Meanwhile it is the animated
// entity with layers, and has no vehicle.
#pragma once

#include "server/animation/baseanimatingoverlay.h"

class CBaseCombatCharacter : public CBaseAnimatingOverlay
{
public:
	typedef CBaseAnimatingOverlay BaseClass;

	const char *GetDeclaredClassName() override { return "CBaseCombatCharacter"; }
	// Whether the character sits in a vehicle (none yet).
	bool HasVehicle() const { return false; }
};
