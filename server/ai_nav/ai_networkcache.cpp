// The node-graph cache file "maps/graphs/<map>.ain" (all values
// little-endian, floats 32-bit IEEE):
//   int32 version (35), int32 node count N (0..MAX_NODES),
//   N node records of 61 bytes: float x, y, z, yaw; 10 float hull offsets;
//     uint8 type (1..4); uint16 info (the low 16 info bits); int16 zone,
//   int32 link count L, L link records of 14 bytes: int16 source id,
//     int16 destination id, 10 bytes of accepted move bits (one per hull),
//   N int32 editor ids (-1 for none).
// Each link is written once, under its source node. A file older than the
// map is rebuilt, and so is one that is out of date or damaged: a file that
// starts with the old text header "Ver", another version, a node count
// outside 0..MAX_NODES, counts that do not fit the bytes, or a node type
// outside 1..4. Bad links (missing or full nodes, a node linked to itself)
// are skipped with their message.
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "engine/ifilesystem.h"
#include "server/ai_nav/ai_dynamiclink.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/game/gamerules.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/utlbytebuffer.h"

ConVar ai_norebuildgraph("ai_norebuildgraph", "0", 0);

namespace
{
const int kGraphVersion = 35;
const int kNodeRecordSize = 61;
const int kLinkRecordSize = 14;
const int kEditorIdSize = 4;

bool NpcsAllowed()
{
	return !g_pGameRules || g_pGameRules->AllowsNpcs();
}

const char *CurrentMapName()
{
	return gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
}
} // namespace

// --------------------------------------------------------------------------
// Editor ids.

CAI_GraphEditTools::CAI_GraphEditTools() : m_pNodeIndexTable(0, MAX_NODES)
{
	for (int i = 0; i < MAX_NODES; ++i)
		m_pNodeIndexTable.AddToTail(-1);
}

int CAI_GraphEditTools::GetWorldCraftID(int nodeId) const
{
	return nodeId >= 0 && nodeId < m_pNodeIndexTable.Count() ? m_pNodeIndexTable[nodeId] : -1;
}

void CAI_GraphEditTools::SetWorldCraftID(int nodeId, int worldCraftId)
{
	if (nodeId < 0 || nodeId >= MAX_NODES)
		return;
	while (m_pNodeIndexTable.Count() <= nodeId)
		m_pNodeIndexTable.AddToTail(-1);
	m_pNodeIndexTable[nodeId] = worldCraftId;
}

void CAI_GraphEditTools::SetWorldCraftPosition(int nodeId, const Vector &position)
{
	if (nodeId < 0 || nodeId >= MAX_NODES)
		return;
	// The table exists only in edit mode: it is made at the first entry.
	if (m_pWCPosition.Count() == 0)
	{
		m_pWCPosition.EnsureCapacity(MAX_NODES);
		for (int i = 0; i < MAX_NODES; ++i)
			m_pWCPosition.AddToTail(Vector(0.0f, 0.0f, 0.0f));
	}
	m_pWCPosition[nodeId] = position;
}

int CAI_GraphEditTools::GetNodeIdFromWCId(int worldCraftId) const
{
	if (worldCraftId == -1)
		return -1;
	// The table goes once the level's navigation is set up outside edit mode.
	if (m_pNodeIndexTable.Count() == 0)
	{
		DevMsg("ERROR: Trying to get WC ID with no table!\n");
		return -1;
	}
	if (!g_pLevelNetwork || g_pLevelNetwork->NumNodes() == 0)
	{
		DevMsg("ERROR: Trying to get WC ID with no network!\n");
		return -1;
	}
	for (int i = 0; i < m_pNodeIndexTable.Count(); ++i)
	{
		if (m_pNodeIndexTable[i] == worldCraftId)
			return i;
	}
	return -1;
}

// --------------------------------------------------------------------------
// The file.

bool CAI_NetworkManager::GraphFileName(const char *mapName, char *buffer, int size)
{
	const char *name = mapName ? mapName : "";
	// The name is joined to "maps/graphs/": refuse what could leave that
	// folder (a parent step, a leading separator, a drive).
	if (name[0] == '/' || name[0] == '\\' || strstr(name, "..") || strchr(name, ':'))
	{
		Warning("AI node graph: refusing map name \"%s\"\n", name);
		return false;
	}
	const int written = snprintf(buffer, size, "maps/graphs/%s.ain", name);
	return written > 0 && written < size;
}

bool CAI_NetworkManager::IsGraphCurrent(const char *mapName)
{
	if (!NpcsAllowed() || !engine)
		return false;
	char bspName[260];
	char graphName[260];
	snprintf(bspName, sizeof(bspName), "maps/%s.bsp", mapName ? mapName : "");
	if (!GraphFileName(mapName, graphName, sizeof(graphName)))
		return false;
	int compare = 0;
	if (!engine->CompareFileTime(bspName, graphName, &compare))
		return false;
	if (compare <= 0)
		return true;
	if (ai_norebuildgraph.GetInt() == 0)
	{
		DevMsg(2, ".AIN File will be updated\n\n");
		return false;
	}
	DevMsg(2, ".AIN File will *NOT* be updated. User Override.\n\n");
	DevMsg("\n*****Node Graph Rebuild OVERRIDDEN by user*****\n\n");
	return true;
}

void CAI_NetworkManager::WriteGraph(const CAI_Network &network, const CAI_GraphEditTools &editOps,
	CUtlByteBuffer &buffer)
{
	const int count = network.NumNodes();
	buffer.PutInt(kGraphVersion);
	buffer.PutInt(count);
	for (int i = 0; i < count; ++i)
	{
		const CAI_GraphNode *node = network.GetNode(i);
		buffer.PutFloat(node->GetOrigin().x);
		buffer.PutFloat(node->GetOrigin().y);
		buffer.PutFloat(node->GetOrigin().z);
		buffer.PutFloat(node->GetYaw());
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			buffer.PutFloat(node->GetHeight(hull));
		buffer.PutUnsignedChar(static_cast<unsigned char>(node->GetType()));
		buffer.WriteInt16(static_cast<int16>(static_cast<uint16>(node->m_eNodeInfo & 0xFFFF)));
		buffer.WriteInt16(static_cast<int16>(node->GetZone()));
	}

	int links = 0;
	for (int i = 0; i < count; ++i)
	{
		const CAI_GraphNode *node = network.GetNode(i);
		for (int l = 0; l < node->NumLinks(); ++l)
			links += node->GetLinkByIndex(l)->m_iSrcID == i ? 1 : 0;
	}
	buffer.PutInt(links);
	for (int i = 0; i < count; ++i)
	{
		const CAI_GraphNode *node = network.GetNode(i);
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			const CAI_GraphLink *link = node->GetLinkByIndex(l);
			if (link->m_iSrcID != i)
				continue;
			buffer.WriteInt16(link->m_iSrcID);
			buffer.WriteInt16(link->m_iDestID);
			buffer.PutBytes(link->m_iAcceptedMoveTypes, NUM_HULLS);
		}
	}
	for (int i = 0; i < count; ++i)
		buffer.PutInt(editOps.GetWorldCraftID(i));
}

void CAI_NetworkManager::SaveGraph()
{
	if (m_bDontSaveGraph || !m_bNeedGraphRebuild || !NpcsAllowed() || !g_pFullFileSystem)
		return;
	char path[260];
	if (!GraphFileName(CurrentMapName(), path, sizeof(path)))
		return;
	char dir[260];
	snprintf(dir, sizeof(dir), "%s", path);
	char *cut = strrchr(dir, '/');
	if (cut)
		*cut = '\0';
	g_pFullFileSystem->CreateDirHierarchy(dir, "DEFAULT_WRITE_PATH");

	CUtlByteBuffer buffer;
	WriteGraph(*m_pNetwork, *m_pEditOps, buffer);
	FileHandle_t file = g_pFullFileSystem->Open(path, "wb");
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		DevWarning(2, "Couldn't create %s!\n", path);
		return;
	}
	g_pFullFileSystem->Write(buffer.Base(), buffer.TellPut(), file);
	g_pFullFileSystem->Close(file);
}

bool CAI_NetworkManager::ReadGraph(CUtlByteBuffer &buffer, const char *path, CAI_Network *network,
	CAI_GraphEditTools *editOps)
{
	const int size = buffer.TellMaxPut();
	if (size >= 3 && memcmp(buffer.Base(), "Ver", 3) == 0)
	{
		DevMsg("AI node graph %s is out of date\n", path);
		return false;
	}
	buffer.SeekRead(CUtlByteBuffer::SEEK_HEAD, 0);
	if (buffer.ReadInt32() != kGraphVersion || !buffer.IsValid())
	{
		DevMsg("AI node graph %s is out of date\n", path);
		return false;
	}
	const int count = buffer.ReadInt32();
	// A count out of range, or more records than there are bytes, is a
	// damaged file: said so, and the graph is built again.
	if (!buffer.IsValid() || count < 0 || count > MAX_NODES ||
		static_cast<int64>(size - buffer.TellGet()) < static_cast<int64>(count) * (kNodeRecordSize + kEditorIdSize) + 4)
	{
		DevWarning("AI node graph %s is corrupt\n", path);
		return false;
	}
	const unsigned char *bytes = static_cast<const unsigned char *>(buffer.Base());
	for (int i = 0; i < count; ++i)
	{
		const unsigned char type = bytes[buffer.TellGet() + i * kNodeRecordSize + 56];
		if (type < NODE_DELETED || type > NODE_CLIMB)
		{
			DevMsg("AI node graph %s is out of date\n", path);
			return false;
		}
	}
	const int linkCountAt = buffer.TellGet() + count * kNodeRecordSize;
	int32 links = 0;
	memcpy(&links, bytes + linkCountAt, sizeof(links));
	if (links < 0 ||
		static_cast<int64>(size - linkCountAt - 4) <
			static_cast<int64>(links) * kLinkRecordSize + static_cast<int64>(count) * kEditorIdSize)
	{
		DevWarning("AI node graph %s is corrupt\n", path);
		return false;
	}

	for (int i = 0; i < count; ++i)
	{
		Vector origin;
		origin.x = buffer.GetFloat();
		origin.y = buffer.GetFloat();
		origin.z = buffer.GetFloat();
		const float yaw = buffer.GetFloat();
		CAI_GraphNode *node = network->AddNode(origin, yaw);
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			node->SetHeight(hull, buffer.GetFloat());
		node->SetType(static_cast<NodeType_e>(buffer.GetUnsignedChar()));
		node->m_eNodeInfo = static_cast<uint16>(buffer.ReadInt16());
		node->SetZone(buffer.ReadInt16());
	}
	buffer.ReadInt32();
	for (int l = 0; l < links; ++l)
	{
		const int src = buffer.ReadInt16();
		const int dest = buffer.ReadInt16();
		unsigned char moves[NUM_HULLS];
		buffer.GetBytes(moves, NUM_HULLS);
		CAI_GraphLink *link = network->CreateLink(src, dest);
		if (link)
			memcpy(link->m_iAcceptedMoveTypes, moves, NUM_HULLS);
	}

	editOps->m_pNodeIndexTable.RemoveAll();
	for (int i = 0; i < (count > 0 ? count : 1); ++i)
		editOps->m_pNodeIndexTable.AddToTail(0);
	std::set<int> seen;
	std::set<int> reported;
	bool anyDuplicate = false;
	for (int i = 0; i < count; ++i)
	{
		const int id = buffer.ReadInt32();
		editOps->m_pNodeIndexTable[i] = id;
		if (id == -1)
			continue;
		if (seen.insert(id).second || reported.count(id))
			continue;
		if (!anyDuplicate)
			DevMsg("** Duplicate Dovido Node IDs: ");
		anyDuplicate = true;
		reported.insert(id);
		DevMsg("%d, ", id);
	}
	if (anyDuplicate)
		DevMsg("\n** Should run \"Check For Problems\" on the VMF then verify dynamic links\n");
	return true;
}

bool CAI_NetworkManager::LoadGraph()
{
	if ((engine && engine->IsInEditMode()) || !NpcsAllowed() || !g_pFullFileSystem)
		return false;
	char path[260];
	if (!GraphFileName(CurrentMapName(), path, sizeof(path)))
		return false;
	g_pFullFileSystem->CreateDirHierarchy("maps", "DEFAULT_WRITE_PATH");
	g_pFullFileSystem->CreateDirHierarchy("maps/graphs", "DEFAULT_WRITE_PATH");

	FileHandle_t file = g_pFullFileSystem->Open(path, "rb", "game");
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		DevWarning(2, "Couldn't read %s!\n", path);
		return false;
	}
	const unsigned int size = g_pFullFileSystem->Size(file);
	// The largest well-formed file: every node with its links.
	const unsigned int largest = 12u + MAX_NODES * (kNodeRecordSize + kEditorIdSize) +
		MAX_NODES * AI_MAX_NODE_LINKS * kLinkRecordSize;
	std::vector<unsigned char> bytes;
	bool read = size <= largest;
	if (read)
	{
		bytes.resize(size);
		read = g_pFullFileSystem->Read(bytes.data(), static_cast<int>(size), file) == static_cast<int>(size);
	}
	g_pFullFileSystem->Close(file);
	if (!read)
	{
		DevWarning(2, "Couldn't read %s!\n", path);
		return false;
	}
	CUtlByteBuffer buffer(bytes.data(), static_cast<int>(bytes.size()), CUtlByteBuffer::READ_ONLY);
	if (!ReadGraph(buffer, path, m_pNetwork, m_pEditOps))
		return false;
	SetNetworksLoaded(true);
	CAI_DynamicLink::gm_bInitialized = false;
	return true;
}
