// What the server-core fuzz targets share: a spew hook that prints nothing,
// and a small engine with the operations the entity core reaches (edicts,
// zeroed entity memory that is counted, change tracking, and a model table
// that knows no model). Install() makes it the server's engine.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"

namespace fuzzsupport
{
// The return value lets execution carry on after the message, so a run isn't stopped by what is
// spewed.
inline SpewRetval_t QuietSpew(const SpewInfo_t &, const char *)
{
	return SPEW_CONTINUE;
}

// One object plays both the engine and the model table. An edict's index is its slot in m_Edicts,
// and m_ChangeRefs is indexed the same way.
class CFuzzEngine : public IEngineServer, public IModelInfoServer
{
public:
	explicit CFuzzEngine(int maxClients = 1)
	{
		memset(static_cast<void *>(m_Edicts), 0, sizeof(m_Edicts));
		// Cleared flags mark a slot as taken, so after the wipe each slot, 0 included, has to be
		// flagged free or CreateEdict would find none.
		for (ServerEdict &edict : m_Edicts)
			edict.m_fStateFlags = FL_EDICT_FREE;
		memset(m_ChangeRefs, 0, sizeof(m_ChangeRefs));
		memset(&m_ChangeInfo, 0, sizeof(m_ChangeInfo));
		// The change refs start zeroed, so a first serial of 1 keeps them from looking current.
		m_ChangeInfo.m_iSerialNumber = 1;
		memset(&m_Globals, 0, sizeof(m_Globals));
		m_Globals.m_nMaxClients = maxClients;
		m_Globals.m_flIntervalPerTick = 0.015f;
		m_Globals.m_flFrameTime = 0.015f;
		m_Globals.m_pszMapName = "fuzzmap";
		m_Globals.m_pszStartSpot = "";
		m_Globals.m_nMaxEntities = MAX_EDICTS;
	}

	// The globals end up pointing into this object, so it must outlive all code that uses them.
	void Install()
	{
		engine = this;
		modelinfo = this;
		gpGlobals = &m_Globals;
		g_pSharedChangeInfo = &m_ChangeInfo;
	}

	int LiveBlocks() const { return static_cast<int>(m_Blocks.size()); }
	CEngineGlobals &Globals() { return m_Globals; }
	ServerEdict *Edict(int index) { return &m_Edicts[index]; }

	int IndexOfEdict(const ServerEdict *edict) override
	{
		// Null and pointers outside the table give -1; the address of slot 5 gives 5.
		if (!edict || edict < m_Edicts || edict >= m_Edicts + MAX_EDICTS)
			return -1;
		return static_cast<int>(edict - m_Edicts);
	}
	ServerEdict *PEntityOfEntIndex(int index) override
	{
		return index >= 0 && index < MAX_EDICTS ? &m_Edicts[index] : nullptr;
	}
	int GetEntityCount() override { return 0; }
	void *AllocEntityMemory(size_t size) override
	{
		void *memory = calloc(1, size);
		m_Blocks.insert(memory);
		return memory;
	}
	void FreeEntityMemory(void *memory) override
	{
		// Erasing succeeds just for a block that AllocEntityMemory handed out and that is still
		// live, so a foreign pointer or a repeated free is ignored.
		if (m_Blocks.erase(memory))
			free(memory);
	}
	CSharedEdictChangeInfo *GetSharedEdictChangeInfo() override { return &m_ChangeInfo; }
	CEdictChangeRef *GetEdictChangeInfo(ServerEdict *edict) override { return &m_ChangeRefs[IndexOfEdict(edict)]; }
	void NotifyEdictFlagsChange(int index) override {}
	bool IsDedicatedServer() override { return true; }
	// A negative index asks for the lowest free slot from 1 up; slot 0 is given only when forced.
	// On a new engine two calls with -1 give slots 1 and 2, and forcing 1 then returns null until
	// RemoveEdict frees it.
	ServerEdict *CreateEdict(int forceIndex) override
	{
		if (forceIndex >= 0)
		{
			if (forceIndex >= MAX_EDICTS || !m_Edicts[forceIndex].IsFree())
				return nullptr;
			m_Edicts[forceIndex].m_fStateFlags = 0;
			return &m_Edicts[forceIndex];
		}
		for (int i = 1; i < MAX_EDICTS; i++)
		{
			if (m_Edicts[i].IsFree())
			{
				m_Edicts[i].m_fStateFlags = 0;
				return &m_Edicts[i];
			}
		}
		return nullptr;
	}
	void RemoveEdict(ServerEdict *edict) override
	{
		memset(static_cast<void *>(edict), 0, sizeof(*edict));
		// This must follow the wipe, which would otherwise clear the flag and leave the slot
		// looking taken.
		edict->m_fStateFlags = FL_EDICT_FREE;
	}
	void BuildEntityClusterList(ServerEdict *edict, EntityVisibilityInfo *info) override
	{
		memset(info, 0, sizeof(*info));
	}
	bool CheckHeadnodeVisible(int headNode, const uint8 *visibleSet, int size) override { return false; }
	bool CheckAreasConnected(int area1, int area2) override { return area1 == area2; }
	void GetClientsHearing(const float *point, uint32 *clientBits) override {}
	int Cmd_Argc() override { return 0; }
	const char *Cmd_Argv(int index) override { return ""; }
	const char *Cmd_Args() override { return ""; }
	void LogPrint(const char *text) override {}
	void *SaveAllocMemory(size_t count, size_t size) override { return nullptr; }
	void SaveFreeMemory(void *memory) override {}
	// Every non-empty name gets the same index 1, yet GetModel still returns null for it, so
	// callers meet a precached model without data.
	int PrecacheModel(const char *name, bool preload) override { return name && name[0] ? 1 : -1; }
	bool IsModelPrecached(const char *name) override { return false; }

	const EngineModel *GetModel(int modelIndex) override { return nullptr; }
	int GetModelIndex(const char *name) override { return -1; }
	int GetModelType(const EngineModel *model) override { return MODEL_TYPE_BAD; }
	void GetModelRenderBounds(const EngineModel *model, float *mins, float *maxs) override
	{
		for (int i = 0; i < 3; i++)
			mins[i] = maxs[i] = 0.0f;
	}
	const char *GetModelName(const EngineModel *model) override { return ""; }

private:
	ServerEdict m_Edicts[MAX_EDICTS];
	CEdictChangeRef m_ChangeRefs[MAX_EDICTS];
	CSharedEdictChangeInfo m_ChangeInfo;
	CEngineGlobals m_Globals;
	// Holds addresses only: blocks still listed when the engine is destroyed are not freed with
	// it.
	std::unordered_set<void *> m_Blocks;
};
} // namespace fuzzsupport

using fuzzsupport::CFuzzEngine;
using fuzzsupport::QuietSpew;
