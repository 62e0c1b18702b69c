// The host's server-side engine interface.
#include "host/core/engineserver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/icollideable.h"
#include "engine/ifilesystem.h"
#include "game/iserverentity.h"
#include "host/core/hostconsole.h"
#include "host/core/journal.h"
#include "host/core/hostservices.h"
#include "host/core/savefile.h"
#include "host/core/texttokens.h"
#include "host/net/hostclients.h"
#include "host/world/world.h"
#include "tier0/dbg.h"

// Entities belong to the server library, which carries its own copy of the
// type information: the sanitizers' dynamic-type check cannot run on calls
// into them.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

// Keeps the fixed edict array and the memory blocks given to the server library, and answers that
// library's calls by handing them to whichever console, world, clients, model table, file system
// and saved levels are attached. Those helpers may be null, and the calls then do nothing or
// return a neutral value. Edict slots go from free to used through CreateEdict and back through
// RemoveEdict, while ResetEdicts frees them all and begins a new change-tracking frame. Level
// changes and client commands are only noted here, and the host collects them later through
// TakePendingLevelChange and TakeSentClientCommands.
CEngineServer::CEngineServer(CEngineGlobals *globals, CHostConsole *console)
	: m_pGlobals(globals), m_pConsole(console), m_pEdicts(new ServerEdict[MAX_EDICTS]),
	  m_pChangeRefs(new CEdictChangeRef[MAX_EDICTS]), m_FlagNotices(MAX_EDICTS, false)
{
	// Must come before ResetEdicts, which increments the serial number held in this block:
	// starting from zero, the first frame gets serial 1.
	memset(&m_SharedChangeInfo, 0, sizeof(m_SharedChangeInfo));
	ResetEdicts();
	// The ring is given its full size here because LogPrint and LogLines take slot numbers modulo
	// this size, which must not be zero.
	m_LogLines.resize(MAX_LOG_LINES);
	for (std::string &line : m_LogLines)
		line.reserve(LOG_LINE_ROOM);
	m_PendingLogLine.reserve(LOG_LINE_ROOM);
	m_SpareMessages.resize(MAX_SENT_MESSAGES);
	for (SentMessage &message : m_SpareMessages)
	{
		message.data.reserve(MAX_MESSAGE_BYTES);
		message.recipients.reserve(SENT_MESSAGE_RECIPIENT_ROOM);
	}
	m_OpenMessage.data.reserve(MAX_MESSAGE_BYTES);
	m_OpenMessage.recipients.reserve(SENT_MESSAGE_RECIPIENT_ROOM);
	m_FreeMemoryNodes.reserve(MAX_FREE_MEMORY_NODES);
}

CEngineServer::~CEngineServer()
{
	// Only the raw blocks are released. No entity destructor runs here, so entities that need one
	// must be destroyed before the engine interface goes.
	for (void *memory : m_EntityMemory)
		free(memory);
	for (void *memory : m_SaveMemory)
		free(memory);
	delete[] m_pEdicts;
	delete[] m_pChangeRefs;
}

void CEngineServer::ResetEdicts()
{
	memset(static_cast<void *>(m_pEdicts), 0, sizeof(ServerEdict) * MAX_EDICTS);
	// Zeroed flags mean a slot in use, as ClaimEdict sets them, so after the memset each slot has
	// to be marked free explicitly.
	for (int i = 0; i < MAX_EDICTS; ++i)
		m_pEdicts[i].m_fStateFlags = FL_EDICT_FREE;
	memset(m_pChangeRefs, 0, sizeof(CEdictChangeRef) * MAX_EDICTS);
	// Forgetting past use lets CreateEdict hand out these slots at once. Their free time is now 0,
	// which early in a level would otherwise look like a recent removal.
	m_EdictEverUsed.assign(MAX_EDICTS, false);
	m_nEdictsInUse = 0;
	BeginChangeTrackingFrame();
	ResetVisibilityState();
}

void CEngineServer::BeginChangeTrackingFrame()
{
	++m_SharedChangeInfo.m_iSerialNumber;
	// When the counter wraps round to 0 it skips on to 1, since 0 is the serial that a cleared
	// change reference carries.
	if (m_SharedChangeInfo.m_iSerialNumber == 0)
		m_SharedChangeInfo.m_iSerialNumber = 1;
	m_SharedChangeInfo.m_nChangeInfos = 0;
	m_FlagNotices.assign(MAX_EDICTS, false);
}

bool CEngineServer::EdictFlagsChanged(int index) const
{
	return index >= 0 && index < MAX_EDICTS && m_FlagNotices[static_cast<size_t>(index)];
}

// Returns -1 for null, for a pointer outside the array and for one that points into the middle of
// a slot, so callers can use a result of 0 or more as an array index without further checks.
int CEngineServer::IndexOfEdict(const ServerEdict *edict)
{
	if (!edict)
		return -1;
	// The comparison is done on integers because ordering or subtracting pointers that may not
	// belong to the same array is not defined in C++.
	const uintp base = reinterpret_cast<uintp>(m_pEdicts);
	const uintp address = reinterpret_cast<uintp>(edict);
	if (address < base || address >= base + sizeof(ServerEdict) * MAX_EDICTS)
		return -1;
	if ((address - base) % sizeof(ServerEdict) != 0)
		return -1;
	return static_cast<int>((address - base) / sizeof(ServerEdict));
}

ServerEdict *CEngineServer::PEntityOfEntIndex(int index)
{
	if (index < 0 || index >= MAX_EDICTS)
		return nullptr;
	return &m_pEdicts[index];
}

int CEngineServer::GetEntityCount()
{
	return m_nEdictsInUse;
}

void *CEngineServer::AllocEntityMemory(size_t size)
{
	// A request for zero bytes still allocates one, so that each block has an address of its own
	// to be recorded and freed by.
	void *memory = calloc(1, size ? size : 1);
	if (!memory)
		Error("AllocEntityMemory: out of memory allocating %zu bytes\n", size);
	if (m_FreeMemoryNodes.empty())
		m_EntityMemory.insert(memory);
	else
	{
		// Reuses a set node kept by FreeEntityMemory. The node still holds the address of a block
		// already freed, so its value is replaced before it goes back into the set.
		std::unordered_set<void *>::node_type node = std::move(m_FreeMemoryNodes.back());
		m_FreeMemoryNodes.pop_back();
		node.value() = memory;
		m_EntityMemory.insert(std::move(node));
	}
	return memory;
}

void CEngineServer::FreeEntityMemory(void *memory)
{
	if (!memory)
		return;
	// Extracting the node is both the ownership test and the removal. An unknown or already freed
	// pointer gives an empty node and is reported rather than passed to free.
	std::unordered_set<void *>::node_type node = m_EntityMemory.extract(memory);
	if (node.empty())
	{
		Warning("FreeEntityMemory: %p is not entity memory of the engine\n", memory);
		return;
	}
	// Beyond the limit the node is simply destroyed on return. The block itself is freed either
	// way.
	if (m_FreeMemoryNodes.size() < MAX_FREE_MEMORY_NODES)
		m_FreeMemoryNodes.push_back(std::move(node));
	free(memory);
}

CSharedEdictChangeInfo *CEngineServer::GetSharedEdictChangeInfo()
{
	return &m_SharedChangeInfo;
}

CEdictChangeRef *CEngineServer::GetEdictChangeInfo(ServerEdict *edict)
{
	const int index = IndexOfEdict(edict);
	return index < 0 ? nullptr : &m_pChangeRefs[index];
}

void CEngineServer::NotifyEdictFlagsChange(int index)
{
	if (index >= 0 && index < MAX_EDICTS)
		m_FlagNotices[static_cast<size_t>(index)] = true;
}

bool CEngineServer::IsDedicatedServer()
{
	return m_bDedicated;
}

// Turns a free slot into one in use with no entity attached. The caller must have checked that the
// index is in range and the slot free, because the in-use count goes up unconditionally.
void CEngineServer::ClaimEdict(int index)
{
	ServerEdict &edict = m_pEdicts[index];
	edict.m_fStateFlags = 0;
	edict.m_pNetworkable = nullptr;
	edict.m_pUnk = nullptr;
	edict.m_flFreeTime = 0.0f;
	m_pChangeRefs[index] = CEdictChangeRef{};
	m_EdictEverUsed[static_cast<size_t>(index)] = true;
	++m_nEdictsInUse;
}

ServerEdict *CEngineServer::CreateEdict(int forceIndex)
{
	// A forced index skips both the client range and the reuse delay; it only has to be in range
	// and free. This is how a client slot can be claimed.
	if (forceIndex >= 0)
	{
		if (forceIndex >= MAX_EDICTS || !m_pEdicts[forceIndex].IsFree())
			return nullptr;
		ClaimEdict(forceIndex);
		return &m_pEdicts[forceIndex];
	}
	// Of the negative values only -1 asks for an automatic choice; any other gives null.
	if (forceIndex != -1)
		return nullptr;

	// Slot 0 and the client slots are passed over: with 4 clients the search starts at 5. Without
	// globals it starts at 1.
	int first = (m_pGlobals ? m_pGlobals->m_nMaxClients : 0) + 1;
	if (first < 1)
		first = 1;
	const float now = m_pGlobals ? m_pGlobals->m_flCurTime : 0.0f;
	int fallback = -1;
	for (int i = first; i < MAX_EDICTS; ++i)
	{
		const ServerEdict &edict = m_pEdicts[i];
		if (!edict.IsFree())
			continue;
		// A slot freed at time 10.0 is passed over at 10.5, as only 0.5 of the 1.0 second delay
		// has gone by, and is accepted from 11.0 on.
		if (!m_EdictEverUsed[static_cast<size_t>(i)] || now - edict.m_flFreeTime >= EDICT_REUSE_DELAY)
		{
			ClaimEdict(i);
			return &m_pEdicts[i];
		}
		// Remembers the lowest slot still inside its delay. It is used only when the whole array
		// offers nothing better, so the delay is a preference and never makes creation fail.
		if (fallback < 0)
			fallback = i;
	}
	if (fallback < 0)
		return nullptr;
	ClaimEdict(fallback);
	return &m_pEdicts[fallback];
}

void CEngineServer::RemoveEdict(ServerEdict *edict)
{
	const int index = IndexOfEdict(edict);
	// A second removal of the same edict ends here, which keeps the in-use count from dropping
	// twice.
	if (index < 0 || edict->IsFree())
		return;
	edict->m_fStateFlags = FL_EDICT_FREE;
	edict->m_pNetworkable = nullptr;
	edict->m_pUnk = nullptr;
	// CreateEdict measures the reuse delay from this time, and ClaimEdict clears it again.
	edict->m_flFreeTime = m_pGlobals ? m_pGlobals->m_flCurTime : 0.0f;
	m_pChangeRefs[index] = CEdictChangeRef{};
	--m_nEdictsInUse;
}

NO_DYNAMIC_TYPE_CHECK void CEngineServer::BuildEntityClusterList(ServerEdict *edict, EntityVisibilityInfo *info)
{
	if (!info)
		return;
	memset(info, 0, sizeof(*info));
	// Set before the early returns, so that an edict with no entity, no collideable or no finished
	// world reads as touching no cell. The zero left by the memset would instead mean the head
	// node that stands for every cell.
	info->m_nHeadNode = -1;
	if (!m_pWorld || !m_pWorld->IsFinished() || IndexOfEdict(edict) < 0 || edict->IsFree() || !edict->m_pUnk)
		return;
	ICollideable *collideable = edict->m_pUnk->GetCollisionObject();
	if (!collideable)
		return;
	Vector mins, maxs;
	collideable->SurroundingBoundsInWorld(&mins, &maxs);
	int cells[MAX_ENTITY_CLUSTERS];
	// The count can be larger than the array, in which case only the first MAX_ENTITY_CLUSTERS
	// cells were written. Reads of the array must therefore go by the capped number.
	const int count = m_pWorld->CellsInBox(mins, maxs, cells, MAX_ENTITY_CLUSTERS);
	const int listed = count < MAX_ENTITY_CLUSTERS ? count : MAX_ENTITY_CLUSTERS;
	for (int i = 0; i < listed; ++i)
	{
		const int area = m_pWorld->GetCellArea(cells[i]);
		// Area 0 doubles as the mark for an unfilled field. Cells in areas 3, 3 and 5 give 3 and
		// 5; a third distinct area is not recorded.
		if (info->m_nAreaNum == 0)
			info->m_nAreaNum = area;
		else if (info->m_nAreaNum2 == 0 && area != info->m_nAreaNum)
			info->m_nAreaNum2 = area;
	}
	if (count > MAX_ENTITY_CLUSTERS)
	{
		// The cell list stays empty here, so visibility has to be asked through
		// CheckHeadnodeVisible, which accepts head node 0 alone. The two areas come from the
		// listed cells only.
		info->m_nClusterCount = -1;
		info->m_nHeadNode = 0;
		return;
	}
	info->m_nClusterCount = count;
	for (int i = 0; i < count; ++i)
		info->m_Clusters[i] = cells[i];
}

bool CEngineServer::CheckHeadnodeVisible(int headNode, const uint8 *visibleSet, int size)
{
	if (headNode != 0 || !visibleSet || !m_pWorld || !m_pWorld->IsFinished())
		return false;
	// A finished world that reports no cells is treated as having one, cell 0.
	const int cells = m_pWorld->GetCellCount() > 0 ? m_pWorld->GetCellCount() : 1;
	// Stops at the end of the set as well as at the last cell, so a short buffer is not read past
	// its end.
	for (int cell = 0; cell < cells && (cell >> 3) < size; ++cell)
	{
		// Eight cells share a byte, lowest bit first: cell 10 is bit 2 of byte 1.
		if (visibleSet[cell >> 3] & (1 << (cell & 7)))
			return true;
	}
	return false;
}

bool CEngineServer::CheckAreasConnected(int area1, int area2)
{
	return AreasConnectedThroughOpenPortals(area1, area2);
}

int CEngineServer::GetAreaBits(int area, uint8 *bits, int size)
{
	if (!bits || size <= 0)
		return 0;
	memset(bits, 0, static_cast<size_t>(size));
	// An area out of range still reports the full size, with all bits clear. A return of 0 is kept
	// for a missing or empty buffer.
	if (area < 1 || area >= CHostWorld::MAX_AREAS)
		return size;
	// Areas that do not fit are left out: a buffer of 1 byte covers areas 1 to 7, with bit 0
	// always clear.
	for (int other = 1; other < CHostWorld::MAX_AREAS && other < size * 8; ++other)
	{
		if (AreasConnectedThroughOpenPortals(area, other))
			bits[other >> 3] = static_cast<uint8>(bits[other >> 3] | (1u << (other & 7)));
	}
	return size;
}


// The three command-word methods choose their source in the same order, the override first and
// then the console, so the count, the words and the whole line describe the same command.
int CEngineServer::Cmd_Argc()
{
	if (m_pCommandArgsOverride)
		return m_pCommandArgsOverride->ArgC();
	return m_pConsole ? m_pConsole->CurrentArgs().ArgC() : 0;
}

const char *CEngineServer::Cmd_Argv(int index)
{
	if (m_pCommandArgsOverride)
		return m_pCommandArgsOverride->Arg(index);
	return m_pConsole ? m_pConsole->CurrentArgs().Arg(index) : "";
}

const char *CEngineServer::Cmd_Args()
{
	if (m_pCommandArgsOverride)
		return m_pCommandArgsOverride->ArgS();
	return m_pConsole ? m_pConsole->CurrentArgs().ArgS() : "";
}

const char *CEngineServer::ParseFile(const char *data, char *token, int maxLength)
{
	return HostParseToken(data, token, maxLength);
}

const char *CEngineServer::GetClientConVarValue(int clientIndex, const char *name)
{
	return m_pClients && name ? m_pClients->GetSetting(clientIndex, name) : "";
}

int CEngineServer::GetPlayerUserId(const ServerEdict *edict)
{
	return m_pClients ? m_pClients->GetUserId(IndexOfEdict(edict)) : -1;
}

const char *CEngineServer::GetPlayerNetworkIDString(const ServerEdict *edict)
{
	return m_pClients ? m_pClients->GetNetworkId(IndexOfEdict(edict)) : "";
}

INetChannelInfo *CEngineServer::GetPlayerNetInfo(int clientIndex)
{
	return m_pClients ? m_pClients->GetNetChannel(clientIndex) : nullptr;
}

const CEdictBitSet *CEngineServer::GetEntityTransmitBitsForClient(int clientIndex)
{
	if (clientIndex < 0 || !m_pClients)
		return nullptr;
	// The index here counts clients from 0, while edicts of clients start at 1: client 0 is looked
	// up as edict 1.
	const ServerEdict *client = m_pClients->GetEdict(clientIndex + 1);
	return client ? GetLastClientTransmit(client) : nullptr;
}

ServerEdict *CEngineServer::CreateFakeClient(const char *name)
{
	const int clientIndex = m_pClients ? m_pClients->ConnectFake(name) : -1;
	// Client numbers start at 1, so 0 and negative results both count as a failed connection.
	return clientIndex > 0 ? PEntityOfEntIndex(clientIndex) : nullptr;
}

void CEngineServer::ApplyTerrainMod(int type, const TerrainModParams &params)
{
	// The oldest entry goes before the new one is added, so the list never exceeds its limit.
	if (m_TerrainMods.size() >= static_cast<size_t>(MAX_TERRAIN_MODS))
		m_TerrainMods.pop_front();
	m_TerrainMods.push_back({type, params});
	if (m_pJournal)
	{
		m_pJournal->Add("terrainmod")
			.Set("type", type)
			.Set("centre", params.m_vCenter)
			.Set("normal", params.m_vNormal)
			.Set("flags", static_cast<int>(params.m_Flags))
			.Set("radius", params.m_flRadius)
			.Set("strength", params.m_flStrength);
	}
}

int CEngineServer::PrecacheDecal(const char *name, bool preload)
{
	if (!name || !*name)
		return -1;
	for (size_t i = 0; i < m_PrecachedDecals.size(); ++i)
	{
		// The index is the position plus 1, and a name asked for again gets its first index.
		// Entries are appended, which leaves the indices already given out unchanged.
		if (strcasecmp(m_PrecachedDecals[i].c_str(), name) == 0)
			return static_cast<int>(i) + 1;
	}
	for (const std::string &known : m_KnownDecals)
	{
		if (strcasecmp(known.c_str(), name) == 0)
		{
			// Stores the known list's spelling rather than the caller's, so PrecachedDecalName
			// returns that spelling whatever case was asked for.
			m_PrecachedDecals.push_back(known);
			return static_cast<int>(m_PrecachedDecals.size());
		}
	}
	return -1;
}

int CEngineServer::PrecachedDecalIndex(const char *name) const
{
	for (size_t i = 0; name && i < m_PrecachedDecals.size(); ++i)
	{
		if (strcasecmp(m_PrecachedDecals[i].c_str(), name) == 0)
			return static_cast<int>(i) + 1;
	}
	return -1;
}

const char *CEngineServer::PrecachedDecalName(int index) const
{
	if (index < 1 || index > static_cast<int>(m_PrecachedDecals.size()))
		return "";
	// The pointer leads into the list's own string, so it should not be held across a later
	// PrecacheDecal, which may move the strings.
	return m_PrecachedDecals[static_cast<size_t>(index) - 1].c_str();
}

bool CEngineServer::IsDecalPrecached(const char *name)
{
	for (const std::string &decal : m_PrecachedDecals)
	{
		if (name && strcasecmp(decal.c_str(), name) == 0)
			return true;
	}
	return false;
}

// Save memory: zero-filled blocks the host owns; any left at shutdown are
// freed with the host.
void *CEngineServer::SaveAllocMemory(size_t count, size_t size)
{
	// Zero counts and sizes are raised to 1. Unlike entity memory, a failed allocation is returned
	// as null and not recorded, so the caller has to check.
	void *memory = calloc(count ? count : 1, size ? size : 1);
	if (memory)
		m_SaveMemory.insert(memory);
	return memory;
}

void CEngineServer::SaveFreeMemory(void *memory)
{
	if (!memory)
		return;
	if (!m_SaveMemory.erase(memory))
	{
		Warning("SaveFreeMemory: %p is not save memory of the engine\n", memory);
		return;
	}
	free(memory);
}

int CEngineServer::PrecacheModel(const char *name, bool preload)
{
	return m_pModelInfo ? m_pModelInfo->PrecacheModel(name) : -1;
}

bool CEngineServer::IsModelPrecached(const char *name)
{
	return m_pModelInfo && name && name[0] && m_pModelInfo->GetModelIndex(name) >= 0;
}

void CEngineServer::ServerCommand(const char *text)
{
	if (!m_pConsole || !text || !*text)
		return;
	if (m_pJournal)
		m_pJournal->Add("servercmd").Set("text", text);
	m_pConsole->AddText(text);
	const char last = text[strlen(text) - 1];
	// Without an end, the next text added would run on into this command. "say hi" gets a line
	// end, while "say hi;" is left as it is.
	if (last != '\n' && last != ';')
		m_pConsole->AddText("\n");
}

void CEngineServer::ServerExecute()
{
	if (m_pConsole)
		m_pConsole->Execute();
}

bool CEngineServer::IsMapValid(const char *mapName)
{
	// The name check comes first, so a string that is not a plain map name is never built into a
	// path.
	if (!m_pFileSystem || !CSaveFile::IsMapName(mapName))
		return false;
	const std::string path = std::string("maps/") + mapName + ".tmap";
	return m_pFileSystem->FileExists(path.c_str(), "GAME");
}

namespace
{
// The host's maps are map text: a compiled map's name stands for its text.
std::string HostMapFileName(const char *fileName)
{
	std::string name(fileName);
	const std::string compiled = ".bsp";
	// The search from position 0 is a prefix test. "maps/a.bsp" becomes "maps/a.tmap", while a
	// .bsp name outside "maps/" is left alone; the match is case-sensitive.
	if (name.rfind("maps/", 0) == 0 && name.size() > compiled.size() &&
		name.compare(name.size() - compiled.size(), compiled.size(), compiled) == 0)
		name.replace(name.size() - compiled.size(), compiled.size(), ".tmap");
	return name;
}
} // namespace

bool CEngineServer::CompareFileTime(const char *fileA, const char *fileB, int *compare)
{
	if (!m_pFileSystem || !fileA || !fileB || !compare)
		return false;
	const int32 timeA = m_pFileSystem->GetFileTime(HostMapFileName(fileA).c_str(), "GAME");
	const int32 timeB = m_pFileSystem->GetFileTime(HostMapFileName(fileB).c_str(), "GAME");
	// A time of 0 is taken as no such file. The comparison then fails and the caller's result is
	// left untouched.
	if (timeA == 0 || timeB == 0)
		return false;
	*compare = timeA < timeB ? -1 : (timeA > timeB ? 1 : 0);
	return true;
}

void CEngineServer::GetGameDir(char *buffer, int size)
{
	if (buffer && size > 0)
		snprintf(buffer, static_cast<size_t>(size), "%s", ".");
}

void CEngineServer::ChangeLevel(const char *mapName, const char *landmarkName)
{
	// The names come from the server's map cycle or a map's entities: only a
	// real map is kept, and the landmark is only ever an argument.
	if (!IsMapValid(mapName))
		return;
	m_PendingLevel = mapName;
	// Cleared first so that a landmark from an earlier request cannot stay attached to the new
	// map.
	m_PendingLandmark.clear();
	if (landmarkName && *landmarkName && strlen(landmarkName) < 32)
		m_PendingLandmark = landmarkName;
	if (m_pJournal)
		m_pJournal->Add("changelevel").Set("map", mapName).Set("landmark", m_PendingLandmark.c_str());
}

std::string CEngineServer::TakePendingLevelChange(std::string *landmark)
{
	std::string level;
	// Swapping with an empty string hands over the name and clears the request in one step, so a
	// second call returns an empty name.
	level.swap(m_PendingLevel);
	if (landmark)
		landmark->swap(m_PendingLandmark);
	// Needed in both cases: with no landmark argument the old landmark is still here, and with one
	// the swap has just put the caller's previous text here.
	m_PendingLandmark.clear();
	return level;
}

namespace
{
// Client commands kept for one tick.
constexpr size_t kMaxSentClientCommands = 256;
} // namespace

void CEngineServer::ClientCommand(ServerEdict *edict, const char *text)
{
	if (!edict || !m_pEdicts || !text || !m_pJournal)
		return;
	const int index = static_cast<int>(edict - m_pEdicts);
	// Slot 0 is refused because client edicts start at 1.
	if (index < 1 || index >= MAX_EDICTS)
		return;
	m_pJournal->Add("clientcmd", {index}).Set("text", text);
	// A bound on what waits for the next tick: a server that sends more in
	// one tick loses the rest (they stay in the journal).
	if (m_SentClientCommands.size() < kMaxSentClientCommands)
		m_SentClientCommands.emplace_back(index, text);
}

void CEngineServer::ClearSaveDir()
{
	if (m_pLevels)
		m_pLevels->ClearSaveDir();
}

bool CEngineServer::LoadGameState(const char *mapName, bool createPlayers)
{
	return m_pLevels && mapName && m_pLevels->LoadGameState(mapName, createPlayers);
}

void CEngineServer::LoadAdjacentEnts(const char *oldLevel, const char *landmarkName)
{
	if (m_pLevels && oldLevel && landmarkName)
		m_pLevels->LoadAdjacentEnts(oldLevel, landmarkName);
}

void CEngineServer::ClearSaveDirAfterClientLoad()
{
	if (m_pLevels)
		m_pLevels->ClearSaveDirAfterClientLoad();
}

const char *CEngineServer::GetMapEntitiesString()
{
	return m_pWorld ? m_pWorld->GetEntityText().c_str() : "";
}

void CEngineServer::AllowImmediateEdictReuse()
{
	// A slot never used is handed out without waiting for the reuse delay.
	for (int i = 0; i < MAX_EDICTS; ++i)
	{
		// Only free slots lose the mark. A live one keeps it, so the usual delay applies to it
		// once it is removed.
		if (m_pEdicts[i].IsFree())
			m_EdictEverUsed[static_cast<size_t>(i)] = false;
	}
}

void CEngineServer::LogPrint(const char *text)
{
	if (!text)
		return;
	// Passing the text as an argument prints any percent signs in it as they are, instead of
	// reading them as a format.
	Log("%s", text);
	// The pending line survives between calls, so "ab" followed by "c\n" is kept as the one line
	// "abc". Text without a line end does not show in LogLines yet.
	for (const char *c = text; *c; ++c)
	{
		if (*c != '\n')
		{
			// Characters past the limit are dropped until the line end, which cuts the line rather
			// than splitting it.
			if (m_PendingLogLine.size() < static_cast<size_t>(MAX_LOG_LINE_LENGTH))
				m_PendingLogLine += *c;
			continue;
		}
		// The slot after the newest line: the oldest one once all are used.
		const size_t slot = (m_nLogFirst + m_nLogLines) % m_LogLines.size();
		// The swap stores the finished line and takes the slot's old string in return, whose room
		// the next pending line reuses after the clear below.
		m_LogLines[slot].swap(m_PendingLogLine);
		if (m_nLogLines < m_LogLines.size())
			++m_nLogLines;
		else
			m_nLogFirst = (m_nLogFirst + 1) % m_LogLines.size();
		m_PendingLogLine.clear();
	}
}

std::deque<std::string> CEngineServer::LogLines() const
{
	std::deque<std::string> lines;
	// Starts at the oldest slot and wraps at the end of the ring, copying the lines, so the result
	// is unaffected by later logging.
	for (size_t i = 0; i < m_nLogLines; ++i)
		lines.push_back(m_LogLines[(m_nLogFirst + i) % m_LogLines.size()]);
	return lines;
}
