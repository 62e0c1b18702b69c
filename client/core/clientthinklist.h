// The client think list: client entities that think at a time or every
// frame. Once per frame the client's simulation step runs one think pass:
// it collects the due entries, orders each after the due move parents,
// runs their client thinks, and only then applies the scheduling changes
// made during the pass. The list is a game system (added ninth at start-up)
// whose think pass is driven by the frame code, not its per-frame hooks.
#pragma once

#include "engine/basehandle.h"
#include "game_shared/core/gamesystem.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlvector.h"

// Scheduling values: think every pass, never (leave the list).
#define CLIENT_THINK_ALWAYS -1293.0f
#define CLIENT_THINK_NEVER -1.0f
// Set on a timed entry just before it thinks.
#define CLIENT_THINK_DONE 3.4028235e38f

#define INVALID_THINK_HANDLE 0xFFFF

class CClientThinkList : public CBaseGameSystemPerFrame
{
public:
	struct ThinkEntry
	{
		CBaseHandle m_hEnt;
		float m_flNextClientThink;
		float m_flLastClientThink;
		int32 m_iLastClientThinkPass;
	};
	struct ThinkListChange
	{
		CBaseHandle m_hEnt;
		int32 m_hThink;
		float m_flNextTime;
	};

	const char *GetSystemName() override { return "CClientThinkList"; }
	// Pass number 0, not in a pass.
	bool InitSystem() override;
	// Pass number 0.
	void OnLevelLoadBeforeEntities() override;

	void SetNextThink(CBaseHandle entity, float time);
	void SetNextThinkByThinkHandle(int thinkHandle, float time);
	void RemoveThinkable(CBaseHandle entity);
	void RemoveThinkableByThinkHandle(int thinkHandle);
	// One think pass at the engine's current time.
	void RunThinks();
	void AddToDeleteList(CBaseHandle entity);
	void RemoveFromDeleteList(CBaseHandle entity);

	int GetPassNumber() const { return m_nIterEnum; }
	bool IsInThinkPass() const { return m_bInThinkLoop; }
	int GetEntryCount() const { return m_ThinkEntries.Count(); }
	// The entry of a think handle; null for none.
	const ThinkEntry *GetEntry(int thinkHandle) const;

private:
	bool IsDue(const ThinkEntry &entry, float now) const;
	// Collects the due move parents of an entity before it.
	void CollectParents(CBaseHandle entity, ThinkEntry **collected, int &count, float now);
	void RunEntry(ThinkEntry *entry, float now);

	CUtlLinkedList<ThinkEntry, unsigned short> m_ThinkEntries;
	CUtlVector<CBaseHandle> m_DeleteList;
	CUtlVector<ThinkListChange> m_ChangeList;
	// The entries a pass collects, kept from pass to pass so that a pass
	// allocates only when the list has grown.
	CUtlVector<ThinkEntry *> m_Collected;
	int32 m_nIterEnum = 0;
	bool m_bInThinkLoop = false;
};

// The one instance (start-up adds it ninth).
CClientThinkList *ClientThinkList();
