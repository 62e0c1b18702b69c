// The NPC base class. So far only its class set-up, which the world entity
// runs once per level: it registers the base NPC's names for the level (of
// them, for now, the default activity names of the NPC activity table).
#pragma once

class CAI_BaseNPC
{
public:
	// The base class's schedules, when no schedule is held yet: registers the
	// base NPC's ids (RegisterBaseIds). Always true.
	static bool InitDefaultSchedules();
	// Registers the base NPC's names for the level: the default activity
	// names into the NPC activity table.
	static void RegisterBaseIds();
};
