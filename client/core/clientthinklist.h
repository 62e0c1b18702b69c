// The client think list's game system: the list of client entities that
// think at a time or every frame. Its think pass is driven by the frame code
// directly, not through the per-frame hooks; what is here is the list as a
// game system - its pass counter, reset at start-up and before each level's
// entities arrive. The entries and the pass itself come with client
// entities.
#pragma once

#include "game_shared/gamesystem.h"

// A per-frame system whose per-frame hooks do nothing.
class CClientThinkList : public CBaseGameSystemPerFrame
{
public:
	const char *GetSystemName() override { return "CClientThinkList"; }
	// Pass number 0, not in a pass.
	bool InitSystem() override;
	// Pass number 0.
	void OnLevelLoadBeforeEntities() override;

	int GetPassNumber() const { return m_nIterEnum; }
	bool IsInThinkPass() const { return m_bInThinkLoop; }

private:
	int32 m_nIterEnum = 0;
	bool m_bInThinkLoop = false;
};

// The one instance (start-up adds it ninth).
CClientThinkList *ClientThinkList();
