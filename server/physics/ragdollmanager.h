// Server ragdoll limits.
//
// CRagdollLRURetirement keeps the ragdoll entities alive now, oldest first,
// and after every entity has thought fades out those above the limit: first
// at most one that no player can see (the oldest such), else, when none of
// them may go, every one above the limit that is not burning or dissolving.
// The limit is "g_ragdoll_maxcount", or the count of the level's
// "game_ragdoll_manager" (CRagdollManager), which also sends it to the
// clients; low violence makes it 0.
//
// "MaxRagdollCount" travels in 6 signed bits (-32..31): larger counts are
// clamped at spawn, with a warning, rather than wrapping on the wire.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "tier1/utllinkedlist.h"

class ConVar;

extern ConVar g_ragdoll_maxcount;
extern ConVar g_ragdoll_important_maxcount;
extern ConVar g_debug_ragdoll_removal;

class CRagdollLRURetirement : public CAutoGameSystemPerFrame
{
public:
	explicit CRagdollLRURetirement(const char *name) : CAutoGameSystemPerFrame(name) {}

	// Sets the override back to -1 and empties both lists.
	void OnLevelLoadBeforeEntities() override;
	void FrameUpdatePostEntityThink() override;

	// Fades out the ragdolls above the frame's limit (the time is not used).
	virtual void RetireOverflow(float frameTime);
	// Registers the ragdoll as used now: an important one joins the important
	// list (its oldest goes when the list is too long); any other moves to the
	// newest end of the retirement list.
	void TouchRagdoll(CBaseEntity *ragdoll, bool important);
	// Whether the ragdoll may go now: in low violence, when no client can see
	// its place, or when it is outside the single-player host's view cone.
	bool ShouldRetireRagdoll(CBaseEntity *ragdoll);

	// -1 lets "g_ragdoll_maxcount" decide.
	void SetMaxRagdollCount(int count) { m_iMaxRagdolls = count; }
	int GetMaxRagdollCount() const { return m_iMaxRagdolls; }
	// The limit of this frame.
	int CurrentLimit() const;
	int RetirementCount() const { return m_LRU.Count(); }
	int ImportantCount() const { return m_LRUImportantRagdolls.Count(); }

private:
	int m_iMaxRagdolls = -1;
	CUtlLinkedList<CHandle<CBaseEntity>, int> m_LRU;
	CUtlLinkedList<CHandle<CBaseEntity>, int> m_LRUImportantRagdolls;
};

extern CRagdollLRURetirement s_RagdollLRU;

class CRagdollManager : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CRagdollManager() { m_iMaxRagdollCount = -1; }

	const char *GetDeclaredClassName() override { return "CRagdollManager"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CRagdollManager"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
	int RecomputeTransmitState() override;
	void ActivateOnLevelStart() override;

	void InputSetMaxRagdollCount(inputdata_t &data);

	int32 m_iMaxRagdollCount;
	bool m_bSaveImportant = false;

private:
	void StoreMaxRagdollCount(int count);
};
