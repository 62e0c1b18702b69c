/*
 * Implements the scripted engine that server code runs against when it is linked without a real
 * one. Constructing the object swaps the global service pointers to itself, so calls made by
 * server code land in the methods here, and destroying it swaps the old pointers back. Most
 * methods either answer from values a test set beforehand or append what they were given to a list
 * the test reads later. Edicts are addressed by array position, and that same index selects the
 * change reference, the visibility record and the user id. Models, sound scripts, sentences and
 * string tables live in growing containers whose positions serve as the handles given out.
 */
#include "fakeengine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/studio.h"
#include "game/sendtable.h"
#include "game_shared/core/usermessages.h"
#include "host/core/texttokens.h"
#include "host/net/tempentcodec.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "tier1/strtools.h"

CFakeEngine::CFakeEngine()
{
	// Zeroed memory alone would read as slots in use, because a slot counts as free only while
	// FL_EDICT_FREE is set. The loop therefore marks each one after the clear.
	memset(m_Edicts, 0, sizeof(m_Edicts));
	for (ServerEdict &edict : m_Edicts)
		edict.m_fStateFlags = FL_EDICT_FREE;
	memset(m_ChangeRefs, 0, sizeof(m_ChangeRefs));
	memset(&m_SharedChangeInfo, 0, sizeof(m_SharedChangeInfo));
	// Starts at 1 rather than 0 so it differs from the zero fill of the change references.
	// BeginFrame keeps the same rule when the number wraps.
	m_SharedChangeInfo.m_iSerialNumber = 1;
	memset(&m_Globals, 0, sizeof(m_Globals));
	m_Globals.m_nMaxClients = 1;
	m_Globals.m_flIntervalPerTick = 0.015f;
	m_Globals.m_pszMapName = "";
	m_Globals.m_pszStartSpot = "";
	m_Globals.m_nMaxEntities = MAX_EDICTS;

	// The previous pointers have to be read before the assignments below overwrite them, since the
	// destructor has no other source for them.
	m_pPrevEngine = engine;
	m_pPrevTrace = enginetrace;
	m_pPrevModelInfo = modelinfo;
	m_pPrevStringTables = networkstringtable;
	m_pPrevGlobals = gpGlobals;
	m_pPrevChangeInfo = g_pSharedChangeInfo;
	m_pPrevSound = enginesound;
	m_pPrevSoundEmitter = soundemitterbase;
	enginesound = this;
	soundemitterbase = this;
	engine = this;
	enginetrace = this;
	modelinfo = this;
	networkstringtable = this;
	// The server's globals and shared change block now point into this object, so they are usable
	// only while it lives.
	gpGlobals = &m_Globals;
	g_pSharedChangeInfo = &m_SharedChangeInfo;
}

CFakeEngine::~CFakeEngine()
{
	// The pointers go back first, so nothing reaches this object through them while its memory is
	// released below. Blocks still live are given to free() directly, which runs no entity
	// destructors.
	engine = m_pPrevEngine;
	enginetrace = m_pPrevTrace;
	modelinfo = m_pPrevModelInfo;
	networkstringtable = m_pPrevStringTables;
	gpGlobals = m_pPrevGlobals;
	g_pSharedChangeInfo = m_pPrevChangeInfo;
	enginesound = m_pPrevSound;
	soundemitterbase = m_pPrevSoundEmitter;
	for (void *block : m_LiveBlocks)
		free(block);
	for (void *block : m_LiveSaveBlocks)
		free(block);
	for (EngineModel *model : m_Models)
		delete model;
}

int CFakeEngine::IndexOfEdict(const ServerEdict *edict)
{
	// A pointer outside the array, null included, gives -1. Lookups keyed by this index, such as
	// user ids and visibility, then simply find no record unless one was stored under -1.
	if (!edict || edict < m_Edicts || edict >= m_Edicts + MAX_EDICTS)
		return -1;
	return static_cast<int>(edict - m_Edicts);
}

ServerEdict *CFakeEngine::PEntityOfEntIndex(int index)
{
	if (index < 0 || index >= MAX_EDICTS)
		return nullptr;
	return &m_Edicts[index];
}

int CFakeEngine::GetEntityCount()
{
	int count = 0;
	for (const ServerEdict &edict : m_Edicts)
	{
		if (!edict.IsFree())
			count++;
	}
	return count;
}

void *CFakeEngine::AllocEntityMemory(size_t size)
{
	void *block = calloc(1, size);
	// The block is remembered so the destructor can release it if the server never does, and so
	// the live count stays exact.
	m_LiveBlocks.insert(block);
	++m_nEntityBlocksMade;
	return block;
}

void CFakeEngine::FreeEntityMemory(void *memory)
{
	if (!memory)
		return;
	m_LiveBlocks.erase(memory);
	free(memory);
}

CSharedEdictChangeInfo *CFakeEngine::GetSharedEdictChangeInfo()
{
	return &m_SharedChangeInfo;
}

CEdictChangeRef *CFakeEngine::GetEdictChangeInfo(ServerEdict *edict)
{
	int index = IndexOfEdict(edict);
	// The reference shares its edict's index, so an edict that isn't from this array has none and
	// the answer is null.
	return index < 0 ? nullptr : &m_ChangeRefs[index];
}

void CFakeEngine::NotifyEdictFlagsChange(int index)
{
	m_EdictFlagNotices.push_back(index);
}

bool CFakeEngine::IsDedicatedServer()
{
	return m_bDedicated;
}

// A negative forceIndex searches upward from slot 1, leaving slot 0 to callers that ask for it by
// number. A forced slot that is taken or out of range gives null; it does not fall back to the
// search.
ServerEdict *CFakeEngine::CreateEdict(int forceIndex)
{
	int index = -1;
	if (forceIndex >= 0)
	{
		if (forceIndex < MAX_EDICTS && m_Edicts[forceIndex].IsFree())
			index = forceIndex;
	}
	else
	{
		for (int i = 1; i < MAX_EDICTS; i++)
		{
			if (m_Edicts[i].IsFree())
			{
				index = i;
				break;
			}
		}
	}
	if (index < 0)
		return nullptr;
	ServerEdict &edict = m_Edicts[index];
	// Clearing the slot also drops FL_EDICT_FREE, which is what marks it as taken. The change
	// reference is cleared with it so the new occupant doesn't inherit tracking from the last one.
	memset(&edict, 0, sizeof(edict));
	memset(&m_ChangeRefs[index], 0, sizeof(m_ChangeRefs[index]));
	return &edict;
}

void CFakeEngine::RemoveEdict(ServerEdict *edict)
{
	int index = IndexOfEdict(edict);
	if (index < 0)
		return;
	// The wipe comes first because it would otherwise erase the free flag and free time set after
	// it. CreateEdict looks only at the flag, so a removed slot can be handed out again
	// immediately.
	memset(edict, 0, sizeof(*edict));
	edict->m_fStateFlags = FL_EDICT_FREE;
	edict->m_flFreeTime = m_Globals.m_flCurTime;
}

void CFakeEngine::BuildEntityClusterList(ServerEdict *edict, EntityVisibilityInfo *info)
{
	m_nClusterListRebuilds++;
	auto found = m_Visibility.find(IndexOfEdict(edict));
	// Without a record for the edict, info keeps whatever the caller had in it; the rebuild is
	// counted either way.
	if (found != m_Visibility.end())
		*info = found->second;
}

bool CFakeEngine::CheckHeadnodeVisible(int headNode, const uint8 *visibleSet, int size)
{
	m_nHeadnodeChecks++;
	return m_bHeadnodeVisible;
}

bool CFakeEngine::CheckAreasConnected(int area1, int area2)
{
	// Pairs are stored in the order given, so both orders are looked up. Links are not followed
	// onward: connecting 1 with 2 and 2 with 3 does not connect 1 with 3.
	return area1 == area2 || m_ConnectedAreas.count({area1, area2}) || m_ConnectedAreas.count({area2, area1});
}

// Builds the scripted answer without testing any geometry. With a start of (0, 0, 0), a delta of
// (100, 0, 0) and a scripted fraction of 0.25, the trace ends at (25, 0, 0).
void CFakeEngine::TraceRay(const CTraceRay &ray, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace)
{
	m_TraceCalls.push_back({ray, contentsMask, filter});
	memset(trace, 0, sizeof(*trace));
	trace->m_Surface.m_pszName = "";
	trace->m_vecStart = ray.m_Start + ray.m_StartOffset;
	CBaseEntity *hit = m_pTraceHit;
	float fraction = m_flTraceFraction;
	// The filter is asked only when there is both a scripted entity and a filter. With no entity
	// scripted, a fraction below 1 stands as a hit on nothing in particular: m_pEnt is null but
	// the plane normal is still filled in.
	if (hit && filter && !filter->AcceptsEntity(hit, static_cast<int>(contentsMask)))
	{
		hit = nullptr;
		fraction = 1.0f;
	}
	trace->m_flFraction = fraction;
	trace->m_pEnt = fraction < 1.0f ? hit : nullptr;
	trace->m_bStartSolid = m_bTraceStartSolid;
	trace->m_vecEnd = trace->m_vecStart + ray.m_Delta * fraction;
	if (fraction < 1.0f)
		trace->m_Plane.normal = m_vecTraceNormal;
}

const EngineModel *CFakeEngine::GetModel(int modelIndex)
{
	// Indices are one above the position in m_Models, so with three models 1 to 3 are valid, and 0
	// or a negative index gives null.
	if (modelIndex <= 0 || modelIndex > static_cast<int>(m_Models.size()))
		return nullptr;
	return m_Models[modelIndex - 1];
}

int CFakeEngine::GetModelIndex(const char *name)
{
	if (!name)
		return -1;
	const auto found = m_ModelIndexByName.find(name);
	return found != m_ModelIndexByName.end() ? found->second : -1;
}

int CFakeEngine::GetModelType(const EngineModel *model)
{
	return model ? model->m_nType : MODEL_TYPE_BAD;
}

void CFakeEngine::BeginFrame()
{
	// The serial number moves on every frame and skips 0 when it wraps, so it never equals the
	// value a cleared change reference holds.
	m_SharedChangeInfo.m_iSerialNumber++;
	if (m_SharedChangeInfo.m_iSerialNumber == 0)
		m_SharedChangeInfo.m_iSerialNumber = 1;
	m_SharedChangeInfo.m_nChangeInfos = 0;
	// Only the two change bits are removed. The other state flags, FL_EDICT_FREE among them, carry
	// over to the next frame.
	for (ServerEdict &edict : m_Edicts)
		edict.m_fStateFlags &= ~(FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
}

void CFakeEngine::SetVisibility(int edictIndex, const EntityVisibilityInfo &info)
{
	m_Visibility[edictIndex] = info;
}

void CFakeEngine::ConnectAreas(int area1, int area2)
{
	m_ConnectedAreas.insert({area1, area2});
}

void CFakeEngine::SetTraceResult(float fraction, CBaseEntity *hit, bool startSolid)
{
	m_flTraceFraction = fraction;
	m_pTraceHit = hit;
	m_bTraceStartSolid = startSolid;
}

int CFakeEngine::AddModel(const char *name, int type, const Vector &mins, const Vector &maxs)
{
	// A name starting with '*' has the number after it stored with the model, so "*12" gives 12,
	// while other names get -1. The name must not be null.
	m_Models.push_back(new EngineModel{type, name, mins, maxs, name[0] == '*' ? atoi(name + 1) : -1});
	const int index = static_cast<int>(m_Models.size());
	// emplace leaves an existing entry alone, so when a name is added twice, lookups by name keep
	// answering the first index although the second model has its own.
	m_ModelIndexByName.emplace(name, index);
	return index;
}

int CFakeEngine::GetModelFrameCount(const EngineModel *model)
{
	// A null model or a stored count below 1 is reported as one frame, so callers never see zero
	// or less.
	return model && model->m_nFrameCount > 1 ? model->m_nFrameCount : 1;
}

void CFakeEngine::SetModelFrameCount(int modelIndex, int frames)
{
	if (modelIndex >= 1 && modelIndex <= static_cast<int>(m_Models.size()))
		m_Models[static_cast<size_t>(modelIndex - 1)]->m_nFrameCount = frames;
}

const CPhysCollide *CFakeEngine::GetCollisionModel(int modelIndex)
{
	const PhysCollideSet *collide = GetCollisionModelSet(modelIndex);
	// Answers the first solid of the set, or null when the model has no set or the set is empty.
	return collide && collide->solidCount > 0 ? collide->solids[0] : nullptr;
}

void CFakeEngine::GetModelRenderBounds(const EngineModel *model, float *mins, float *maxs)
{
	for (int i = 0; i < 3; i++)
	{
		mins[i] = model ? model->m_vecMins[i] : 0.0f;
		maxs[i] = model ? model->m_vecMaxs[i] : 0.0f;
	}
}

INetworkStringTable *CFakeEngine::FindTable(const char *name)
{
	auto it = m_StringTables.find(name ? name : "");
	return it == m_StringTables.end() ? nullptr : &it->second;
}

int CFakeStringTable::FindStringIndex(const char *text)
{
	for (size_t i = 0; i < m_Strings.size(); i++)
	{
		if (text && m_Strings[i] == text)
			return static_cast<int>(i);
	}
	return INVALID_STRING_INDEX;
}

int CFakeStringTable::AddString(const char *text)
{
	int index = FindStringIndex(text);
	// A text already present gives its old index even when the table is full, because the size
	// limit is checked only for new texts. A null text gives INVALID_STRING_INDEX and adds
	// nothing.
	if (index != INVALID_STRING_INDEX || !text)
		return index;
	if (static_cast<int>(m_Strings.size()) >= m_nMaxEntries)
		return INVALID_STRING_INDEX;
	m_Strings.push_back(text);
	return static_cast<int>(m_Strings.size()) - 1;
}

int CFakeStringTable::AddStringWithUserData(const char *text, int userDataLength, const void *userData)
{
	int index = AddString(text);
	if (index == INVALID_STRING_INDEX)
		return index;
	// The data is copied and replaces what the text had before, also when the text itself was
	// already in the table. Null data or a length of zero or less stores an empty record.
	m_UserData[index] = userData && userDataLength > 0
		? std::string(static_cast<const char *>(userData), static_cast<size_t>(userDataLength)) : std::string();
	return index;
}

INetworkStringTable *CFakeEngine::CreateStringTable(const char *name, int maxEntries)
{
	if (!name || m_StringTables.count(name))
		return nullptr;
	// std::map doesn't move its elements, so this pointer stays valid while further tables are
	// added.
	CFakeStringTable *table = &m_StringTables[name];
	table->m_nMaxEntries = maxEntries;
	m_CreatedStringTables.push_back(name);
	return table;
}

int CFakeEngine::GetStatByIndex(int index, bool clear)
{
	// There are three counters, 0 to 2; any other index reads as 0. The value is taken before the
	// clear, so the caller gets the count it is resetting.
	if (index < 0 || index >= 3)
		return 0;
	int value = m_TraceStats[index];
	if (clear)
		m_TraceStats[index] = 0;
	return value;
}

const char *CFakeStringTable::GetString(int index)
{
	if (index < 0 || index >= static_cast<int>(m_Strings.size()))
		return nullptr;
	return m_Strings[static_cast<size_t>(index)].c_str();
}

int CFakeEngine::GetAutoplayList(const StudioHeader *header, const uint16 **list)
{
	*list = nullptr;
	if (!header)
		return 0;
	// The list is built once per header and kept, so flags changed afterwards go unnoticed until
	// SetStudioHeader empties the cache. The pointer handed out refers to the cached list and is
	// valid only until then.
	auto found = m_AutoplayLists.find(header);
	if (found == m_AutoplayLists.end())
	{
		std::vector<uint16> autoplay;
		for (int i = 0; i < header->m_nLocalSeqCount; i++)
		{
			if (header->LocalSeqAt(i)->m_nFlags & STUDIO_AUTOPLAY)
				autoplay.push_back(static_cast<uint16>(i));
		}
		found = m_AutoplayLists.emplace(header, std::move(autoplay)).first;
	}
	*list = found->second.empty() ? nullptr : found->second.data();
	return static_cast<int>(found->second.size());
}

const char *CFakeEngine::GetModelName(const EngineModel *model)
{
	return model ? model->m_Name.c_str() : "";
}

void CFakeEngine::GetClientsInSet(bool audible, const Vector &origin, uint32 *clientBits)
{
	// The caller's array must hold eight 32-bit words, enough for 256 clients, and all of it is
	// cleared first.
	for (int i = 0; i < 8; i++)
		clientBits[i] = 0;
	for (int client : audible ? m_ClientsHearing : m_ClientsSeeing)
	{
		// Client numbers start at 1 and bits at 0: client 33 becomes bit 32, which is bit 0 of
		// word 1. Numbers outside 1 to 256 are ignored.
		int bit = client - 1;
		if (bit >= 0 && bit < 256)
			clientBits[bit >> 5] |= 1u << (bit & 31);
	}
}

int CFakeEngine::GetPlayerUserId(const ServerEdict *edict)
{
	auto found = m_UserIds.find(IndexOfEdict(edict));
	return found == m_UserIds.end() ? -1 : found->second.first;
}

const char *CFakeEngine::GetPlayerNetworkIDString(const ServerEdict *edict)
{
	auto found = m_UserIds.find(IndexOfEdict(edict));
	return found == m_UserIds.end() ? "" : found->second.second.c_str();
}

void CFakeEngine::SetNetInfo(int clientIndex, float latency, float loss)
{
	if (latency < 0.0f)
	{
		m_NetChannels.erase(clientIndex);
		return;
	}
	m_NetChannels[clientIndex].m_flLatency = latency;
	m_NetChannels[clientIndex].m_flLoss = loss;
}

INetChannelInfo *CFakeEngine::GetPlayerNetInfo(int clientIndex)
{
	auto found = m_NetChannels.find(clientIndex);
	// The pointer refers to the stored channel, so later SetNetInfo calls show through it until a
	// negative latency erases the entry.
	return found == m_NetChannels.end() ? nullptr : &found->second;
}

ServerEdict *CFakeEngine::CreateFakeClient(const char *name)
{
	if (m_bFailFakeClients)
		return nullptr;
	for (int i = 1; i <= m_Globals.m_nMaxClients && i < MAX_EDICTS; ++i)
	{
		// The search skips slot 0, stops at max clients, and takes the first free slot.
		// CreateEdict(i) then gets that slot because it was just seen to be free.
		if (!m_Edicts[i].IsFree())
			continue;
		m_FakeClientNames.push_back(name ? name : "");
		// The engine has the server put the client's player in, as for any client.
		ServerEdict *edict = CreateEdict(i);
		g_ServerGameClients.CreatePlayerForClient(edict, name ? name : "");
		return edict;
	}
	return nullptr;
}

int CFakeEngine::PrecacheDecal(const char *name, bool preload)
{
	const std::string text = name ? name : "";
	// Checked before the known names, so a decal declared unknown answers -1 even if it was
	// numbered earlier.
	if (m_UnknownDecals.count(text))
		return -1;
	for (size_t i = 0; i < m_DecalPrecaches.size(); ++i)
	{
		// A repeated name keeps its first number, which is its position plus one, and isn't listed
		// again.
		if (m_DecalPrecaches[i] == text)
			return static_cast<int>(i) + 1;
	}
	m_DecalPrecaches.push_back(text);
	return static_cast<int>(m_DecalPrecaches.size());
}

bool CFakeEngine::IsDecalPrecached(const char *name)
{
	for (const std::string &decal : m_DecalPrecaches)
	{
		if (decal == (name ? name : ""))
			return true;
	}
	return false;
}

int CFakeEngine::Cmd_Argc()
{
	return static_cast<int>(m_CommandWords.size());
}

const char *CFakeEngine::Cmd_Argv(int index)
{
	// An index past the last word reads as an empty string, so command code can ask for optional
	// arguments without checking the count first.
	if (index < 0 || index >= static_cast<int>(m_CommandWords.size()))
		return "";
	return m_CommandWords[static_cast<size_t>(index)].c_str();
}

const char *CFakeEngine::Cmd_Args()
{
	return m_CommandArgs.c_str();
}

const char *CFakeEngine::ParseFile(const char *data, char *token, int maxLength)
{
	return HostParseToken(data, token, maxLength);
}

void CFakeEngine::LogPrint(const char *text)
{
	m_LogTexts.push_back(text ? text : "");
}

void *CFakeEngine::SaveAllocMemory(size_t count, size_t size)
{
	if (m_bFailSaveAllocations)
		return nullptr;
	// Zero counts and sizes are raised to 1 because calloc may answer null for an empty request,
	// and null here is meant to signal failure.
	void *block = calloc(count ? count : 1, size ? size : 1);
	m_LiveSaveBlocks.insert(block);
	return block;
}

void CFakeEngine::SaveFreeMemory(void *memory)
{
	if (!memory)
		return;
	m_LiveSaveBlocks.erase(memory);
	free(memory);
}

int CFakeEngine::PrecacheModel(const char *name, bool preload)
{
	if (!name || !name[0])
		return -1;
	// Each call is appended to the list, repeats included, while the set holds each name once for
	// IsModelPrecached.
	m_ModelPrecaches.push_back(name);
	m_PrecachedModelNames.insert(name);
	int index = GetModelIndex(name);
	// A name not known yet gets a placeholder model so that it has an index, and later precaches
	// of the same name find that one.
	return index >= 0 ? index : AddModel(name, MODEL_TYPE_BAD);
}

bool CFakeEngine::IsModelPrecached(const char *name)
{
	return name && m_PrecachedModelNames.count(name) != 0;
}

bool CFakeEngine::PrecacheSound(const char *wave, bool preload)
{
	// A null wave is recorded as an empty string, yet IsSoundPrecached(nullptr) still answers
	// false because it compares only non-null names.
	m_SoundPrecaches.push_back(wave ? wave : "");
	return true;
}

bool CFakeEngine::IsSoundPrecached(const char *wave)
{
	for (const std::string &precached : m_SoundPrecaches)
	{
		if (wave && precached == wave)
			return true;
	}
	return false;
}

int CFakeEngine::GetSoundIndex(const char *name)
{
	for (size_t i = 0; name && i < m_SoundScripts.size(); i++)
	{
		if (m_SoundScripts[i].name == name)
			return static_cast<int>(i);
	}
	return -1;
}

bool CFakeEngine::IsValidIndex(int index)
{
	return index >= 0 && index < static_cast<int>(m_SoundScripts.size());
}

const char *CFakeEngine::GetSoundName(int index)
{
	return IsValidIndex(index) ? m_SoundScripts[static_cast<size_t>(index)].name.c_str() : "";
}

int CFakeEngine::GetWaveCount(int index)
{
	return IsValidIndex(index) ? static_cast<int>(m_SoundScripts[static_cast<size_t>(index)].waves.size()) : 0;
}

const char *CFakeEngine::GetWaveName(int index, int wave)
{
	if (!IsValidIndex(index) || wave < 0 || wave >= GetWaveCount(index))
		return "";
	return m_SoundScripts[static_cast<size_t>(index)].waves[static_cast<size_t>(wave)].c_str();
}

int CFakeEngine::GetSoundLevel(const char *name, int *handle)
{
	// A handle that is already zero or above wins over the name, which is then not looked up. The
	// index found is written back so the caller's next call can skip the search; for an unknown
	// name that is -1.
	int index = handle && *handle >= 0 ? *handle : GetSoundIndex(name);
	if (handle)
		*handle = index;
	return IsValidIndex(index) ? m_SoundScripts[static_cast<size_t>(index)].soundLevel : SNDLVL_NORM;
}

int CFakeEngine::GetEntryChannel(int index)
{
	return IsValidIndex(index) ? m_SoundScripts[static_cast<size_t>(index)].channel : 0;
}

bool CFakeEngine::IsEntryPreloaded(int index)
{
	return IsValidIndex(index) && m_SoundScripts[static_cast<size_t>(index)].preload;
}

bool CFakeEngine::GetParametersForSound(const char *name, SoundScriptParams &params, int gender)
{
	// Starting from -1 forces the lookup by name, and the handle found is dropped.
	int handle = -1;
	return GetParametersForSoundEx(name, handle, params, gender, false);
}

bool CFakeEngine::GetParametersForSoundEx(const char *name, int &handle, SoundScriptParams &params, int gender,
	bool isBeingEmitted)
{
	if (handle < 0)
		handle = GetSoundIndex(name);
	// On failure params is left untouched. A negative handle passed in for a known name comes back
	// as that entry's index.
	if (!IsValidIndex(handle))
		return false;
	const FakeSoundScript &script = m_SoundScripts[static_cast<size_t>(handle)];
	params.m_nChannel = script.channel;
	params.m_flVolume = script.volume;
	// Low and high pitch equal the script's pitch, so there is no range to vary within.
	params.m_nPitch = params.m_nPitchLow = params.m_nPitchHigh = script.pitch;
	params.m_nSoundLevel = script.soundLevel;
	params.m_nCount = static_cast<int>(script.waves.size());
	params.m_nDelayMsec = script.delayMsec;
	V_CopyString(params.m_szSoundName, script.waves.empty() ? "" : script.waves[0].c_str(),
		sizeof(params.m_szSoundName));
	return true;
}

const char *CFakeEngine::GetWavFileForSound(const char *name, const char *actorModel)
{
	const int index = GetSoundIndex(name);
	// A name that isn't a script entry, or an entry without waves, is passed back as it came, so a
	// plain wave name resolves to itself.
	if (!IsValidIndex(index) || m_SoundScripts[static_cast<size_t>(index)].waves.empty())
		return name ? name : "";
	return m_SoundScripts[static_cast<size_t>(index)].waves[0].c_str();
}

int CFakeEngine::GetActorGender(const char *actorModel)
{
	auto found = m_ActorGenders.find(actorModel ? actorModel : "");
	return found == m_ActorGenders.end() ? GENDER_NONE : found->second;
}

void CFakeEngine::EmitSound(IRecipientFilter &filter, int entityIndex, int channel, const char *wave, float volume,
	int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction, CUtlVector<Vector> *origins,
	bool updatePositions, float soundTime, int speakerEntity)
{
	// hasOrigin records whether an origin was given, since a missing one is stored as (0, 0, 0)
	// and would look the same as a sound at the map's origin.
	SoundEmitted emitted = {{}, entityIndex, channel, wave ? wave : "", volume, soundLevel, flags, pitch,
		origin != nullptr, origin ? *origin : Vector(0.0f, 0.0f, 0.0f), soundTime, speakerEntity};
	// Recipients are copied out during the call, so the record doesn't depend on the caller's
	// filter afterwards.
	for (int i = 0; i < filter.RecipientCount(); i++)
		emitted.recipients.push_back(filter.RecipientAt(i));
	m_SoundsEmitted.push_back(emitted);
	if (origins && origin)
	{
		// As the host: a list over room of its own grows before it is full.
		if (origins->Count() >= origins->NumAllocated() && origins->Memory().IsExternallyAllocated())
			origins->Memory().ConvertToGrowableMemory(0);
		origins->AddToTail(*origin);
	}
}

namespace
{
// A sentence's group: its name without the trailing digits.
std::string SentenceGroupOf(const std::string &name)
{
	// Walks back over trailing digits only: "ab12" gives "ab", "a1b2" gives "a1b", and a name made
	// only of digits gives an empty group.
	size_t end = name.size();
	while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
		--end;
	return name.substr(0, end);
}
} // namespace

int CFakeEngine::SentenceIndexFromName(const char *name)
{
	for (size_t i = 0; name && i < m_Sentences.size(); i++)
	{
		if (m_Sentences[i] == name)
			return static_cast<int>(i);
	}
	return -1;
}

// Groups are numbered by first appearance and worked out again on each call. Sentences "A0", "B0",
// "A1" give A as 0 and B as 1. New sentences go at the end, so existing numbers don't shift.
int CFakeEngine::SentenceGroupIndexFromName(const char *groupName)
{
	std::vector<std::string> groups;
	for (const std::string &sentence : m_Sentences)
	{
		const std::string group = SentenceGroupOf(sentence);
		if (std::find(groups.begin(), groups.end(), group) == groups.end())
			groups.push_back(group);
	}
	for (size_t i = 0; groupName && i < groups.size(); i++)
	{
		if (groups[i] == groupName)
			return static_cast<int>(i);
	}
	return -1;
}

// Writes the chosen sentence's name with a leading '!' and returns the position to pass next time.
// In a group of "A0" and "A1", position 0 writes "!A0" and returns 1; position 1 writes "!A1" and
// returns 0, starting over. An unknown group returns -1 with an empty name.
int CFakeEngine::SentenceGroupPickSequential(int groupIndex, char *name, int size, int sentenceIndex, bool reset)
{
	if (name && size > 0)
		name[0] = '\0';
	std::vector<std::string> groups;
	std::vector<std::vector<int>> members;
	for (size_t i = 0; i < m_Sentences.size(); i++)
	{
		// This must number groups in the same order as SentenceGroupIndexFromName, because callers
		// pass its result in as groupIndex.
		const std::string group = SentenceGroupOf(m_Sentences[i]);
		auto found = std::find(groups.begin(), groups.end(), group);
		if (found == groups.end())
		{
			groups.push_back(group);
			members.emplace_back();
			// push_back may move the vector's storage, which would leave the old iterator
			// dangling, so it is taken afresh.
			found = groups.end() - 1;
		}
		members[static_cast<size_t>(found - groups.begin())].push_back(static_cast<int>(i));
	}
	if (groupIndex < 0 || groupIndex >= static_cast<int>(groups.size()))
		return -1;
	const std::vector<int> &group = members[static_cast<size_t>(groupIndex)];
	// A reset or a position outside the group restarts at its first sentence. That one exists
	// because a group is created only along with its first member.
	const int pick = reset || sentenceIndex < 0 || sentenceIndex >= static_cast<int>(group.size()) ? 0 : sentenceIndex;
	if (name && size > 0)
		V_FormatToBuffer(name, size, "!%s", m_Sentences[static_cast<size_t>(group[static_cast<size_t>(pick)])].c_str());
	return pick + 1 < static_cast<int>(group.size()) ? pick + 1 : 0;
}

int CFakeEngine::SentenceGroupPick(int groupIndex, char *name, int size)
{
	// The reset argument always selects the group's first sentence. Its index is then found from
	// the text written, skipping the '!', so name must have room for the whole text; with a null
	// name the answer is -1 even for a valid group.
	if (SentenceGroupPickSequential(groupIndex, name, size, 0, true) < 0)
		return -1;
	return name ? SentenceIndexFromName(name + 1) : -1;
}

void CFakeEngine::PlaybackTempEntity(IRecipientFilter &filter, float delay, const void *sender,
	const SendPropTable *sendTable, int classID)
{
	TempEntitySent sent = {sendTable && sendTable->GetName() ? sendTable->GetName() : "", {}, delay, sender, {}};
	for (int i = 0; i < filter.RecipientCount(); i++)
		sent.recipients.push_back(filter.RecipientAt(i));
	uint8 bits[4096];
	CBitWriter writer(bits, sizeof(bits));
	// The fields are read out now because the sender may change or go away after the call; the
	// stored sender pointer only identifies it. If encoding fails or there is no table, the record
	// is still kept, with no fields.
	if (sender && sendTable && TempEntityCodec::Encode(sendTable, sender, -1, writer))
	{
		// The reader is limited to the bits actually written, not the whole buffer.
		CBitReader reader(bits, sizeof(bits), writer.m_iCurBit);
		TempEntityCodec::Decode(sendTable, reader, sent.fields);
	}
	m_TempEntities.push_back(sent);
}

std::string CFakeEngine::TempEntitySent::Field(const char *name) const
{
	for (const auto &[field, value] : fields)
	{
		if (field == name)
			return value;
	}
	return "(missing)";
}

std::string CFakeEngine::PrintedText(int destination) const
{
	std::string text;
	for (const std::vector<std::string> &message : PrintedMessages(destination))
		text += message[0];
	return text;
}

std::vector<std::vector<std::string>> CFakeEngine::PrintedMessages(int destination) const
{
	const int textMsg = g_pUserMessageRegistry ? g_pUserMessageRegistry->FindUserMessageIndex("TextMsg") : -1;
	std::vector<std::vector<std::string>> found;
	for (const SentMessage &message : m_SentMessages)
	{
		// The check for a negative textMsg covers a missing registry or an unregistered "TextMsg",
		// in which case nothing is returned.
		if (message.entityMessage || message.type != textMsg || textMsg < 0)
			continue;
		CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
		// The payload begins with the destination as one byte, so it has to be read before the
		// strings, both to filter on it and to move the reader to the first text.
		if (static_cast<int>(reader.ReadUBits(8)) != destination)
			continue;
		// The text, then its four parameters.
		std::vector<std::string> strings;
		for (int i = 0; i < 5; ++i)
		{
			char buffer[256];
			reader.ReadText(buffer, sizeof(buffer));
			strings.push_back(buffer);
		}
		found.push_back(strings);
	}
	return found;
}
