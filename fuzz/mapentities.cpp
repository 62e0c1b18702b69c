// Map entity text through the whole map parser into a running entity list:
// entities are made through the factory dictionary (fixture classes that
// spawn, fail their spawn, delete themselves at once, stand for the world
// and lights, or are templates), read their keys, are ordered by parents and
// class priority, parented, spawned and activated. Whatever the text, the
// parse ends, no parent chain loops, and removing everything gives every
// entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "server/core/baseentity.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entityfactory.h"
#include "server/core/entitylist.h"
#include "server/core/gamestringpool.h"
#include "server/core/globalstate.h"
#include "server/core/mapentities.h"
#include "server/core/templates.h"
#include "tier0/dbg.h"

namespace
{
SpewRetval_t QuietSpew(const SpewInfo_t &, const char *)
{
	return SPEW_CONTINUE;
}

// The engine operations the parser and the entity core reach: edicts, zeroed
// entity memory, change tracking, and a model table that knows no model.
class CFuzzEngine final : public IEngineServer, public IModelInfoServer
{
public:
	CFuzzEngine()
	{
		memset(static_cast<void *>(m_Edicts), 0, sizeof(m_Edicts));
		for (ServerEdict &edict : m_Edicts)
			edict.m_fStateFlags = FL_EDICT_FREE;
		memset(m_ChangeRefs, 0, sizeof(m_ChangeRefs));
		memset(&m_ChangeInfo, 0, sizeof(m_ChangeInfo));
		m_ChangeInfo.m_iSerialNumber = 1;
		memset(&m_Globals, 0, sizeof(m_Globals));
		m_Globals.m_nMaxClients = 1;
		m_Globals.m_flIntervalPerTick = 0.015f;
		m_Globals.m_flFrameTime = 0.015f;
		m_Globals.m_pszMapName = "fuzzmap";
		m_Globals.m_pszStartSpot = "";
		m_Globals.m_nMaxEntities = MAX_EDICTS;
	}

	void Install()
	{
		engine = this;
		modelinfo = this;
		gpGlobals = &m_Globals;
		g_pSharedChangeInfo = &m_ChangeInfo;
	}

	int LiveBlocks() const { return static_cast<int>(m_Blocks.size()); }

	int IndexOfEdict(const ServerEdict *edict) override
	{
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
		if (m_Blocks.erase(memory))
			free(memory);
	}
	CSharedEdictChangeInfo *GetSharedEdictChangeInfo() override { return &m_ChangeInfo; }
	CEdictChangeRef *GetEdictChangeInfo(ServerEdict *edict) override { return &m_ChangeRefs[IndexOfEdict(edict)]; }
	void NotifyEdictFlagsChange(int index) override {}
	bool IsDedicatedServer() override { return true; }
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
	std::unordered_set<void *> m_Blocks;
};

// Spawn behaviour chosen by the "mode" key: 1 fails (queued removal),
// 2 deletes itself at once, 3 removes its own parent.
class CFuzzMapEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	void SpawnEntity() override
	{
		if (m_iMode == 1)
			UTIL_RemoveEntity(this);
		else if (m_iMode == 2)
			UTIL_DeleteEntityNow(this);
		else if (m_iMode == 3)
			UTIL_RemoveEntity(MoveParentEntity());
	}
	void ActivateOnLevelStart() override { BaseClass::ActivateOnLevelStart(); }

	int32 m_iMode;
};

class CFuzzServerOnly : public CFuzzMapEntity
{
public:
	CFuzzServerOnly() { AddEngineFlags(EFL_SERVER_ONLY); }
};

class CFuzzTemplate : public CFuzzMapEntity
{
public:
	bool IsTemplateEntity() override { return true; }
};

class CWorld : public CFuzzMapEntity
{
public:
	typedef CFuzzMapEntity BaseClass;
	DECLARE_DATADESC();

	int32 m_iStyle;
};

class CLight : public CFuzzMapEntity
{
public:
	typedef CFuzzMapEntity BaseClass;
	DECLARE_DATADESC();

	int32 m_iStyle;
};

REGISTER_ENTITY_FACTORY(info_target, CFuzzMapEntity);
REGISTER_ENTITY_FACTORY(func_wall, CFuzzMapEntity);
REGISTER_ENTITY_FACTORY(prop_physics, CFuzzMapEntity);
REGISTER_ENTITY_FACTORY(logic_relay, CFuzzServerOnly);
REGISTER_ENTITY_FACTORY(point_template_entity, CFuzzTemplate);
REGISTER_ENTITY_FACTORY(worldspawn, CWorld);
REGISTER_ENTITY_FACTORY(light, CLight);
} // namespace

BEGIN_DATADESC(CFuzzMapEntity)
	DEFINE_KEYFIELD(m_iMode, FIELD_INTEGER, "mode"),
END_DATADESC()
BEGIN_DATADESC(CWorld)
	DEFINE_KEYFIELD(m_iStyle, FIELD_INTEGER, "style"),
END_DATADESC()
BEGIN_DATADESC(CLight)
	DEFINE_KEYFIELD(m_iStyle, FIELD_INTEGER, "style"),
END_DATADESC()

namespace
{
// Parent chains end within the number of entities there can be.
void CheckNoParentLoops()
{
	for (const CEntityListEntry *entry = gEntList.FirstEntry(); entry; entry = entry->m_pNext)
	{
		CBaseEntity *entity = static_cast<CBaseEntity *>(entry->m_pEntity);
		int steps = 0;
		for (CBaseEntity *parent = entity->MoveParentEntity(); parent; parent = parent->MoveParentEntity())
		{
			if (++steps > NUM_ENT_ENTRIES)
				abort();
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 16384)
		return 0;
	SpewOutputFunc(QuietSpew);
	static CFuzzEngine *s_pEngine = new CFuzzEngine();
	s_pEngine->Install();

	const std::string text(reinterpret_cast<const char *>(data), size);
	MapEntity_ParseAllEntities(text.c_str(), nullptr, size % 2 == 0);
	CheckNoParentLoops();

	// The raw token reader over the same text ends too.
	char token[MAPKEY_MAXLENGTH];
	const char *position = text.c_str();
	while ((position = MapEntity_ParseToken(position, token)) != nullptr)
	{
		if (strlen(token) >= MAPKEY_MAXLENGTH)
			abort();
	}

	for (const CEntityListEntry *entry = gEntList.FirstEntry(); entry; entry = entry->m_pNext)
		UTIL_RemoveEntity(static_cast<CBaseEntity *>(entry->m_pEntity));
	gEntList.CleanupDeleteList();
	if (s_pEngine->LiveBlocks() != 0 || gEntList.NumberOfEntities() != 0)
		abort();
	RemoveAllTemplates();
	GlobalState_Reset();
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
