// The NPC base class. So far: its class set-up, which the world entity runs
// once per level (it registers the base NPC's names for the level: the
// default activity names of the NPC activity table), and the least of an
// animated character the model-animation code asks of an NPC: its
// conditions (whether it is in a player's visible set), how high it steps
// and whether it agrees to be set on fire.
#pragma once

#include "server/animation/baseanimating.h"

// Conditions an NPC gathers each think.
#define COND_IN_PVS 1

class CAI_BaseNPC : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;

	const char *GetDeclaredClassName() override { return "CAI_BaseNPC"; }
	bool IsNonPlayerCharacter() override { return true; }

	// The base class's schedules, when no schedule is held yet: registers the
	// base NPC's ids (RegisterBaseIds). Always true.
	static bool InitDefaultSchedules();
	// Registers the base NPC's names for the level: the default activity
	// names into the NPC activity table.
	static void RegisterBaseIds();

	// Conditions, numbered from 0 (at most 256).
	bool HasCondition(int condition) const;
	void SetCondition(int condition);
	void ClearCondition(int condition);

	// The highest step the NPC climbs (18 in the base).
	virtual float MaxStepUp() const { return 18.0f; }
	// Whether the NPC agrees to be set on fire by the game (true in the base).
	virtual bool ReservedHook350() { return true; }

private:
	uint32 m_Conditions[8] = {};
};
