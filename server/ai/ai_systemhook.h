// The AI's game system: ties the NPC code's level-wide state to the level
// cycle. So far that state is the NPC activity table: created empty when a
// level loads, before its entities (the world's set-up fills it), destroyed
// when the level has unloaded, after its entities are gone. One static
// instance registers itself at load.
#pragma once

#include "game_shared/gamesystem.h"

class CAI_SystemHook : public CAutoGameSystem
{
public:
	CAI_SystemHook() : CAutoGameSystem("CAI_SystemHook") {}

	void OnLevelLoadBeforeEntities() override;
	void OnLevelUnloadAfterEntities() override;
};
