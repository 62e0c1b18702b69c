// Map entity text through the whole map parser into a running entity list:
// entities are made through the factory dictionary (fixture classes that
// spawn, fail their spawn, delete themselves at once, stand for the world
// and lights, or are templates), read their keys, are ordered by parents and
// class priority, parented, spawned and activated. Whatever the text, the
// parse ends, no parent chain loops, and removing everything gives every
// entity's memory back. Node entities add only nodes of the three kinds to
// the level's graph, and none to a graph read from its cache file; dynamic
// links then resolve and switch their links.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entitytestcontext.h"
#include "server/ai_nav/ai_dynamiclink.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/level/globalstate.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/templates.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{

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

REGISTER_ENTITY_FACTORY(info_fuzz_target, CFuzzMapEntity);
REGISTER_ENTITY_FACTORY(func_wall, CFuzzMapEntity);
REGISTER_ENTITY_FACTORY(phys_slideconstraint, CFuzzMapEntity);
REGISTER_ENTITY_FACTORY(logic_fuzz_serveronly, CFuzzServerOnly);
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
	for (const EntitySlot *entry = gEntList.FirstEntry(); entry; entry = entry->m_pNext)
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
	CEntityTestContext context;

	// The level's node graph, empty (node entities add their nodes) or as
	// if read from its cache file (they only count themselves).
	CAI_NetworkManager::CreateLevelNetwork();
	CAI_NetworkManager::SetNetworksLoaded(size % 3 == 0);
	const int nodesBefore = g_pLevelNetwork ? g_pLevelNetwork->NumNodes() : 0;

	const std::string text(reinterpret_cast<const char *>(data), size);
	MapEntity_ParseAllEntities(text.c_str(), nullptr, size % 2 == 0);
	CheckNoParentLoops();
	if (g_pLevelNetwork)
	{
		// Dynamic links resolve their editor ids, make and switch links.
		CAI_DynamicLink::InitDynamicLinks();
		const int nodes = g_pLevelNetwork->NumNodes();
		if (nodes > MAX_NODES || (CAI_NetworkManager::NetworksLoaded() && nodes != nodesBefore))
			abort();
		for (int i = 0; i < nodes; ++i)
		{
			const NodeType_e type = g_pLevelNetwork->GetNode(i)->GetType();
			if (type != NODE_GROUND && type != NODE_AIR && type != NODE_CLIMB)
				abort();
		}
		// Hints find their target nodes; node hints stand at their nodes.
		const CUtlVector<CAI_Hint *> &hints = CAI_HintDirectory::AllHints();
		for (int i = 0; i < hints.Count(); ++i)
		{
			hints[i]->ResolveTargetNode();
			if (hints[i]->TargetNodeId() < -1 || hints[i]->TargetNodeId() >= nodes)
				abort();
			hints[i]->PositionFor(HUMAN_HULL);
		}
		HintSearchCriteria criteria;
		criteria.SetTypeRange(0, 2000);
		criteria.SetFlag(HINTSEARCH_NEAREST);
		CAI_HintDirectory::FindHint(nullptr, Vector(0, 0, 0), criteria);
		CAI_HintDirectory::ClearRecent();
	}

	// The raw token reader over the same text ends too.
	char token[MAPKEY_MAXLENGTH];
	const char *position = text.c_str();
	while ((position = MapEntity_ParseToken(position, token)) != nullptr)
	{
		if (strlen(token) >= MAPKEY_MAXLENGTH)
			abort();
	}

	context.RemoveListedEntities();
	CAI_NetworkManager::ResetLevelNetwork();
	if (!context.Leftovers().empty())
		abort();
	RemoveAllTemplates();
	GlobalState_Reset();
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
