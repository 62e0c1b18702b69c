/*
 * Turns the map's node entities into graph nodes and hints, and manages the one test hull that
 * graph work borrows. Parsing keeps a copy of an entity's map text, and spawning then makes a
 * hint, a node or both and deletes the entity. When the graph came from the cache file, no node is
 * added: a running count of node entities pairs each hint with its stored node, so entities must
 * spawn in the order in which the graph was built.
 */
#include "server/ai_nav/ai_nodeent.h"

#include <strings.h>

#include <climits>

#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_networkbuilder.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(info_node, CNodeEnt);
REGISTER_ENTITY_FACTORY(info_node_hint, CNodeEnt);
REGISTER_ENTITY_FACTORY(info_node_air, CNodeEnt);
REGISTER_ENTITY_FACTORY(info_node_air_hint, CNodeEnt);
REGISTER_ENTITY_FACTORY(info_node_climb, CNodeEnt);
REGISTER_ENTITY_FACTORY(info_hint, CNodeEnt);

// Number of node entities spawned so far, which is also the id of the next one's node. An
// info_hint has no node and leaves it unchanged.
int CNodeEnt::m_nNodeCount = 0;

namespace
{
// Re-creating the map's entities counts the node entities from 0 again.
struct CNodeEntityCounterResetInstaller
{
	CNodeEntityCounterResetInstaller()
	{
		// Without this reset a second pass over the map would go on from the old count, and hints
		// would look for their nodes under ids that are too high.
		g_EntityListSystemServices.m_pfnResetNodeEntityCounter = [] { CNodeEnt::m_nNodeCount = 0; };
	}
} s_NodeEntityCounterResetInstaller;

// The flag bit the editor bridge sets on an entity it just placed (bit 0x1
// of the entity's node flag byte, the top byte of its overlay bits).
constexpr int kPlacedByEditorBit = 0x01000000;
} // namespace

// Call this before SpawnEntity, which reads both the id and the flag and then deletes the entity.
void CNodeEnt::MarkPlacedByEditor(int editorId)
{
	m_NodeData.nWCNodeID = editorId;
	m_debugOverlays |= kPlacedByEditorBit;
}

// The entity name and the node id have no map key because SpawnEntity fills them in.
BEGIN_DATADESC(CNodeEnt)
	DEFINE_FIELD(m_NodeData.strEntityName, FIELD_STRING),
	DEFINE_KEYFIELD(m_NodeData.nHintType, FIELD_SHORT, "hinttype"),
	DEFINE_FIELD(m_NodeData.nNodeID, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_NodeData.strGroup, FIELD_STRING, "Group"),
	DEFINE_KEYFIELD(m_NodeData.iDisabled, FIELD_INTEGER, "StartHintDisabled"),
	DEFINE_KEYFIELD(m_NodeData.iszActivityName, FIELD_STRING, "hintactivity"),
	DEFINE_KEYFIELD(m_NodeData.nTargetWCNodeID, FIELD_INTEGER, "TargetNode"),
	DEFINE_KEYFIELD(m_NodeData.fIgnoreFacing, FIELD_INTEGER, "IgnoreFacing"),
	DEFINE_KEYFIELD(m_NodeData.minState, FIELD_INTEGER, "MinimumState"),
	DEFINE_KEYFIELD(m_NodeData.maxState, FIELD_INTEGER, "MaximumState"),
	DEFINE_KEYFIELD(m_NodeData.nWCNodeID, FIELD_INTEGER, "nodeid"),
END_DATADESC()

namespace
{
bool ClassIs(const CBaseEntity *entity, const char *name)
{
	return entity->m_iClassname && strcasecmp(entity->m_iClassname, name) == 0;
}

bool HasText(string_t text)
{
	return text && text[0];
}
} // namespace

void CNodeEnt::SpawnEntity()
{
	m_NodeData.strEntityName = m_iName;
	m_NodeData.vecPosition = CurrentAbsOrigin();
	m_NodeData.nNodeID = -1;
	// A limit of 0 counts as unset and is replaced before the hint is made: with neither key the
	// range is 1 to 3, with only a minimum of 2 it is 2 to 3.
	if (m_NodeData.minState == 0)
		m_NodeData.minState = 1;
	if (m_NodeData.maxState == 0)
		m_NodeData.maxState = 3;

	// Points into this entity's own string, so it is valid only until the entity is deleted.
	const char *mapText = m_MapText.empty() ? nullptr : m_MapText.c_str();
	if (ClassIs(this, "info_hint"))
	{
		// A hint without a node; one without a type is reported.
		if (m_NodeData.nHintType != 0)
			CAI_HintDirectory::CreateHint(m_NodeData, mapText);
		else
			Warning("info_hint (HammerID: %d, position (%.2f, %.2f, %.2f)) with no hint type.\n",
				m_NodeData.nWCNodeID, m_NodeData.vecPosition.x, m_NodeData.vecPosition.y, m_NodeData.vecPosition.z);
		// The entity is gone after this call, so no member may be used past it.
		UTIL_DeleteEntityNow(this);
		return;
	}

	CAI_Hint *hint = nullptr;
	// With no type, group or name there is nothing to hint at; the entity then yields a plain
	// node.
	if ((ClassIs(this, "info_node_hint") || ClassIs(this, "info_node_air_hint")) &&
		(m_NodeData.nHintType || HasText(m_NodeData.strGroup) || HasText(m_iName)))
	{
		// The count has not been raised yet, so the third node entity gets id 2.
		m_NodeData.nNodeID = m_nNodeCount;
		hint = CAI_HintDirectory::CreateHint(m_NodeData, mapText);
	}

	CAI_NetworkManager *manager = g_pNetworkManager;
	CAI_Network *network = g_pLevelNetwork;
	const bool editMode = engine && engine->IsInEditMode();
	if (!network || !manager || (CAI_NetworkManager::NetworksLoaded() && !editMode))
	{
		// The graph came from the cache file: this entity's node is there.
		if (hint && network)
		{
			if (CAI_GraphNode *node = network->GetNode(m_nNodeCount, false))
				node->SetHint(hint);
			else
				DevMsg("AI node graph corrupt\n");
		}
		// Counted even without a hint or a network, so that later entities keep matching their
		// nodes.
		++m_nNodeCount;
		UTIL_DeleteEntityNow(this);
		return;
	}

	++m_nNodeCount;
	CAI_GraphNode *node = network->AddNode(CurrentAbsOrigin(), CurrentAbsAngles().y);
	node->SetHint(hint);
	manager->GetEditOps()->SetWorldCraftID(node->GetId(), m_NodeData.nWCNodeID);
	// The map's "nodeid" may be any int: the next editor id stops at the
	// largest one rather than overflow.
	if (manager->GetEditOps()->m_nNextWCIndex <= m_NodeData.nWCNodeID)
		manager->GetEditOps()->m_nNextWCIndex =
			m_NodeData.nWCNodeID < INT_MAX ? m_NodeData.nWCNodeID + 1 : INT_MAX;
	if (editMode)
		manager->GetEditOps()->SetWorldCraftPosition(node->GetId(), CurrentAbsOrigin());
	if (ClassIs(this, "info_node_air") || ClassIs(this, "info_node_air_hint"))
		node->SetType(NODE_AIR);
	else if (ClassIs(this, "info_node_climb"))
		node->SetType(NODE_CLIMB);
	else
		node->SetType(NODE_GROUND);
	// Keeps the low ten spawn flags, so 0x401 contributes only 0x001. This assignment overwrites
	// the whole field, so other info bits must be added after it.
	node->m_eNodeInfo = (m_spawnflags & 0x3FF) << NODE_ENT_FLAGS_SHIFT;
	if (m_debugOverlays & kPlacedByEditorBit)
	{
		// Placed through the editor bridge: the graph changed and the node
		// is placed at once.
		manager->GraphChanged();
		node->m_eNodeInfo |= bits_NODE_WC_CHANGED;
		// Placement comes after the type is set because a climb node also gets its exits here.
		CAI_GraphBuilder builder;
		builder.InitNodePosition(network, node);
	}
	UTIL_DeleteEntityNow(this);
}

// The text is copied before the base class works on the map data, and kept because SpawnEntity
// needs it later for the hint.
bool CNodeEnt::ParseEntityKeys(CEntityMapData *mapData)
{
	if (mapData && mapData->CurrentBufferPosition() && mapData->EntityLength() >= 0)
		m_MapText.assign(mapData->CurrentBufferPosition(), static_cast<size_t>(mapData->EntityLength()));
	return BaseClass::ParseEntityKeys(mapData);
}

// ---------------------------------------------------------------------------
// The test hull.

REGISTER_ENTITY_FACTORY(aitesthull, CAI_TestHull);

CAI_TestHull *CAI_TestHull::s_pTestHull = nullptr;

// Clearing the shared pointer lets the next GetTestHull create a new hull instead of using a
// deleted one.
CAI_TestHull::~CAI_TestHull()
{
	if (s_pTestHull == this)
		s_pTestHull = nullptr;
}

void CAI_TestHull::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	PrecacheModelFile("models/player.mdl");
}

void CAI_TestHull::SpawnEntity()
{
	PrecacheAssets();
	AssignModel("models/player.mdl");
	SetHullType(HUMAN_HULL);
	SetCollisionBounds(AI_HullMins(HUMAN_HULL), AI_HullMaxs(HUMAN_HULL));
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	// The hull stays non-solid except while it is borrowed.
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_STEP, 0);
	StoreHealth(50);
	m_bInUse = false;
	AddEffectFlags(EF_NODRAW);
}

bool CAI_TestHull::JumpWithinLimits(const Vector &start, const Vector &apex, const Vector &end)
{
	return AI_JumpWithinLimits(start, apex, end, 1024.0f, 1024.0f, 1024.0f);
}

// Lends out the single hull, creating it on first use, and returns null if that fails. Pair each
// call with ReturnTestHull: a second borrow prints a warning but still hands out the same hull.
CAI_TestHull *CAI_TestHull::GetTestHull()
{
	if (!s_pTestHull)
	{
		CBaseEntity *created = CreateEntityByName("aitesthull");
		// The cast gives null both when nothing was created and when the class is wrong; only the
		// latter leaves an entity to remove.
		s_pTestHull = dynamic_cast<CAI_TestHull *>(created);
		if (!s_pTestHull)
		{
			if (created)
			{
				Warning("classname %s used to create wrong class type\n", "aitesthull");
				UTIL_RemoveEntity(created);
			}
			return nullptr;
		}
		RunEntitySpawn(s_pTestHull);
		s_pTestHull->AddEntityFlags(FL_NPC);
	}
	if (s_pTestHull->m_bInUse)
		DevMsg("WARNING: TestHull used and never returned!\n");
	s_pTestHull->CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
	s_pTestHull->m_bInUse = true;
	return s_pTestHull;
}

void CAI_TestHull::ReturnTestHull()
{
	if (!s_pTestHull)
		return;
	s_pTestHull->m_bInUse = false;
	s_pTestHull->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	// The bounds shrink to a point and GetTestHull does not restore them, so a later borrower must
	// set its own size before tracing.
	s_pTestHull->SetCollisionBounds(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
}
