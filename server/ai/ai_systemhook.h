// The AI's game system: ties the NPC code's level-wide state to the level
// cycle. Before a level's entities: the "A.I. Disabled" notice time and the
// think rebalance tick back to 0, the schedule, task, condition and
// squad-slot names cleared, a new NPC activity table (the world's set-up
// then registers the base NPC's names and loads its default schedules).
// After the entities spawned: the sensed-objects registry starts. Before
// they are deleted: the line-of-sight cache is emptied. After: the
// registry stops, the level's graph is reset, every schedule is deleted (a
// new schedule generation), every squad is deleted, the names cleared and
// the activity table destroyed. One static instance registers itself at load.
#pragma once

#include "game_shared/core/gamesystem.h"

class CAI_SystemHook : public CAutoGameSystem
{
public:
	CAI_SystemHook() : CAutoGameSystem("CAI_SystemHook") {}

	void OnLevelLoadBeforeEntities() override;
	void OnLevelLoadAfterEntities() override;
	void OnLevelUnloadBeforeEntities() override;
	void OnLevelUnloadAfterEntities() override;
};

// The NPC class's name tables emptied and a new, empty activity-name table
// (level load).
void ResetNpcClassTables();
// The name tables emptied and the activity-name table destroyed (level
// unload).
void FreeNpcClassTables();
