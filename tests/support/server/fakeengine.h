// A small stand-in for the engine interfaces the server core calls, for the
// tests, benchmarks and fuzz targets that link the server's code directly.
// Tests that make entities use it through the entity test context
// (entitytestcontext.h, entitytest.h).
//
// Constructing a CFakeEngine installs it into the server's engine-interface
// pointers (engine, enginetrace, modelinfo, gpGlobals, g_pSharedChangeInfo);
// destroying it puts back what was there. One fake at a time.
//
// What it does:
// - Edicts: one fixed array of MAX_EDICTS; every slot starts free. CreateEdict
//   hands out the first free slot from 1 (or the slot asked for, 0 included);
//   RemoveEdict frees it again.
// - Entity memory: zero-filled blocks; LiveEntityBlocks() counts the blocks not
//   yet freed, so tests can see that entities give their memory back, and
//   EntityBlocksMade() every block handed out (one per entity construction,
//   also of one that then finds no edict).
// - Change tracking: a shared change-tracking block and one change reference
//   per edict. BeginFrame() starts a new frame's tracking as the engine does
//   (new serial number, no records in use).
// - Notices: the edict-flags notices are recorded in EdictFlagNotices().
// - Visibility: BuildEntityClusterList copies the record set with
//   SetVisibility() for that edict and counts the rebuilds; the head-node
//   test answers what SetHeadnodeVisible() says, the box and point tests
//   what SetBoxesVisible() says (nothing by default); areas are connected when
//   they are equal or a pair was added with ConnectAreas().
// - Traces: TraceRay records each call (ray, mask, filter) and answers the
//   result scripted with SetTraceResult(): when the scripted hit entity is
//   refused by the filter the trace goes the whole way (fraction 1) instead.
// - Models: AddModel(name, type, render bounds) registers a model and returns
//   its index (indices start at 1; 0 is no model).
// - Client sets: GetClientsInSet reports the clients set with
//   SetClientsHearing (audible) and SetClientsSeeing (visible), whatever the
//   point.
// - Clients: user ids and network ids by edict index (SetUserId), network
//   channels by client index (SetNetInfo: latency and loss of both flows);
//   CreateFakeClient takes the first free client slot (1 .. max clients),
//   keeps the name (FakeClientNames), has the server create the client's
//   player on it (CServerGameClients::CreatePlayerForClient) and answers the
//   edict, or null when FailFakeClients(true) holds or no slot is free.
// - Terrain: ApplyTerrainMod calls are kept (TerrainMods()).
// - Decals: PrecacheDecal numbers new names from 1 (DecalPrecaches() in call
//   order); a name given to UnknownDecal answers -1.
// - Console: Cmd_Argc/Cmd_Argv/Cmd_Args answer the words set with SetCommand.
// - Script tokens: ParseFile is the host's tokenizer (HostParseToken).
// - Log: every LogPrint text is kept, in order, in LogTexts().
// - Save memory: zero-filled blocks; LiveSaveBlocks() counts those not given
//   back; FailSaveAllocations(true) makes SaveAllocMemory answer null.
// - String tables: AddStringTable(name) creates a table that FindTable finds;
//   CreateStringTable(name, max) creates one that holds at most max texts
//   (refused, null, when the name is taken). User data is kept per text.
//   LockNetworkStringTables keeps each request (TableLockRequests()) and
//   answers the lock before it (unlocked at first, SetTablesLocked() sets it).
// - Client commands: ClientCommand texts are kept with the client's edict
//   index (ClientCommands()).
// - Levels: ServerCommand texts are kept (ServerCommands()), so are the maps
//   of ChangeLevel requests (LevelChanges()); ServerExecute,
//   ClearSaveDirAfterClientLoad and AllowImmediateEdictReuse calls counted;
//   LoadGameState records the map and answers SetLoadGameStateResult();
//   LoadAdjacentEnts records (old level, landmark); edit mode and the map's
//   entity text are set with SetEditMode() and SetMapEntities().
// - Trace statistics: GetStatByIndex answers the counters set with
//   SetTraceStats() and clears them when asked.
// - Precache: PrecacheModel answers the index of a model added with AddModel,
//   or adds a record of type MODEL_TYPE_BAD for a new name; -1 for an empty
//   name. Precached model and wave names are kept (ModelPrecaches(),
//   SoundPrecaches(), in call order). It is also the sound service
//   (enginesound) and the sound-script service (soundemitterbase):
//   AddSoundScript(name, waves) adds an entry (channel 0, volume 1, pitch
//   100, no delay, not preloaded: the entry returned may be changed); an
//   emission resolves to its first wave. Sounds started and stopped, ambient
//   sounds and prefetches are kept (SoundsEmitted(), SoundsStopped(),
//   AmbientSounds(), Prefetches()); SetSoundDuration gives a wave its length;
//   SetActorGender a model its gender.
// - Sentences: AddSentence(name) numbers sentences from 0; a name's group is
//   the name without its trailing digits; picks take a group's first
//   sentence (sequential picks by number). PrecacheSentenceFile calls are
//   counted.
// - Light styles, static decals and temp entities are kept (LightStyles(),
//   StaticDecals(), TempEntities(): the table's name, recipients and delay).
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/iengineserver.h"
#include "engine/ienginesound.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "engine/inetworkstringtable.h"
#include "engine/iphysicscollision.h"
#include "engine/irecipientfilter.h"
#include "engine/isoundemittersystem.h"
#include "tier1/bitbuf.h"
// The engine's model record is the host's (one definition in the program).
#include "host/world/world.h"


// A string table: texts in the order added.
class CFakeStringTable : public INetworkStringTable
{
public:
	int FindStringIndex(const char *text) override;
	int AddString(const char *text) override;
	const char *GetString(int index) override;
	int AddStringWithUserData(const char *text, int userDataLength, const void *userData) override;

	std::vector<std::string> m_Strings;
	std::map<int, std::string> m_UserData;   // bytes of each text's user data
	int m_nMaxEntries = 1 << 30;
};

class CFakeEngine : public IEngineServer, public IEngineTrace, public IModelInfoServer, public INetworkStringTableContainer,
					public IEngineSound, public ISoundEmitterSystem
{
public:
	struct TraceCall
	{
		CTraceRay ray;
		uint32 mask;
		ITraceFilter *filter;
	};

	CFakeEngine();
	virtual ~CFakeEngine();
	CFakeEngine(const CFakeEngine &) = delete;
	CFakeEngine &operator=(const CFakeEngine &) = delete;

	// IEngineServer
	int IndexOfEdict(const ServerEdict *edict) override;
	ServerEdict *PEntityOfEntIndex(int index) override;
	int GetEntityCount() override;
	void *AllocEntityMemory(size_t size) override;
	void FreeEntityMemory(void *memory) override;
	CSharedEdictChangeInfo *GetSharedEdictChangeInfo() override;
	CEdictChangeRef *GetEdictChangeInfo(ServerEdict *edict) override;
	void NotifyEdictFlagsChange(int index) override;
	bool IsDedicatedServer() override;
	ServerEdict *CreateEdict(int forceIndex) override;
	void RemoveEdict(ServerEdict *edict) override;
	void BuildEntityClusterList(ServerEdict *edict, EntityVisibilityInfo *info) override;
	bool CheckHeadnodeVisible(int headNode, const uint8 *visibleSet, int size) override;
	bool CheckBoxInPVS(const Vector &mins, const Vector &maxs, const uint8 *visibleSet, int size) override
	{
		return m_bBoxesVisible;
	}
	bool CheckOriginInPVS(const Vector &origin, const uint8 *visibleSet, int size) override { return m_bBoxesVisible; }
	bool CheckAreasConnected(int area1, int area2) override;
	void GetClientsInSet(bool audible, const Vector &origin, uint32 *clientBits) override;
	int Cmd_Argc() override;
	const char *Cmd_Argv(int index) override;
	const char *Cmd_Args() override;
	const char *ParseFile(const char *data, char *token, int maxLength) override;
	void LogPrint(const char *text) override;
	void *SaveAllocMemory(size_t count, size_t size) override;
	void SaveFreeMemory(void *memory) override;
	void ServerCommand(const char *text) override { m_ServerCommands.push_back(text ? text : ""); }
	// Client commands run on a client: its edict index and the text.
	void ClientCommand(ServerEdict *edict, const char *text) override
	{
		m_ClientCommands.push_back({edict ? static_cast<int>(edict - m_Edicts) : -1, text ? text : ""});
	}
	const std::vector<std::pair<int, std::string>> &ClientCommands() const { return m_ClientCommands; }
	void ChangeLevel(const char *mapName, const char *landmarkName) override
	{
		m_LevelChanges.push_back(mapName ? mapName : "");
	}
	void ServerExecute() override { ++m_nServerExecutes; }
	bool LoadGameState(const char *mapName, bool createPlayers) override
	{
		m_LoadGameStateMaps.push_back(mapName ? mapName : "");
		return m_bLoadGameStateResult;
	}
	void LoadAdjacentEnts(const char *oldLevel, const char *landmarkName) override
	{
		m_AdjacentLoads.push_back({oldLevel ? oldLevel : "", landmarkName ? landmarkName : ""});
	}
	void ClearSaveDirAfterClientLoad() override { ++m_nClearSaveDirCalls; }
	bool IsInEditMode() override { return m_bEditMode; }
	bool LockNetworkStringTables(bool lock) override
	{
		m_TableLockRequests.push_back(lock);
		const bool was = m_bTablesLocked;
		m_bTablesLocked = lock;
		return was;
	}
	const char *GetMapEntitiesString() override { return m_MapEntities.c_str(); }
	void AllowImmediateEdictReuse() override { ++m_nEdictReuseCalls; }
	int PrecacheModel(const char *name, bool preload) override;
	bool IsModelPrecached(const char *name) override;
	// Messages: one payload writer of MESSAGE_BYTES; each ended message is
	// kept in SentMessages() (its bytes and bit length) for tests to decode.
	CBitWriter *UserMessageBegin(IRecipientFilter *filter, int messageType) override
	{
		m_OpenMessage = SentMessage{false, messageType, -1, nullptr, filter ? filter->SendsReliably() : false, {}, {}, 0};
		for (int i = 0; filter && i < filter->RecipientCount(); i++)
			m_OpenMessage.recipients.push_back(filter->RecipientAt(i));
		m_MessageWriter.StartWriting(m_MessageData, MESSAGE_BYTES);
		return &m_MessageWriter;
	}
	CBitWriter *EntityMessageBegin(int entityIndex, CServerClassRecord *serverClass, bool reliable) override
	{
		m_OpenMessage = SentMessage{true, -1, entityIndex, serverClass, reliable, {}, {}, 0};
		m_MessageWriter.StartWriting(m_MessageData, MESSAGE_BYTES);
		return &m_MessageWriter;
	}
	void MessageEnd() override
	{
		m_OpenMessage.bits = m_MessageWriter.m_iCurBit;
		m_OpenMessage.overflowed = m_MessageWriter.IsOverflowed();
		m_OpenMessage.data.assign(m_MessageData, m_MessageData + (m_OpenMessage.bits + 7) / 8);
		m_SentMessages.push_back(m_OpenMessage);
	}

	int GetPlayerUserId(const ServerEdict *edict) override;
	// The settings SetClientSetting gave; "" for any other.
	const char *GetClientConVarValue(int clientIndex, const char *name) override
	{
		auto it = m_ClientSettings.find({clientIndex, name ? name : ""});
		return it == m_ClientSettings.end() ? "" : it->second.c_str();
	}
	const char *GetPlayerNetworkIDString(const ServerEdict *edict) override;
	INetChannelInfo *GetPlayerNetInfo(int clientIndex) override;
	ServerEdict *CreateFakeClient(const char *name) override;
	void ApplyTerrainMod(int type, const TerrainModParams &params) override
	{
		m_TerrainMods.push_back({type, params});
	}
	int PrecacheDecal(const char *name, bool preload) override;
	bool IsDecalPrecached(const char *name) override;
	void PrecacheSentenceFile(const char *fileName) override { ++m_nSentenceFileLoads; }
	int SentenceIndexFromName(const char *name) override;
	const char *SentenceNameFromIndex(int index) override
	{
		return index >= 0 && index < static_cast<int>(m_Sentences.size()) ? m_Sentences[index].c_str() : "";
	}
	int SentenceGroupIndexFromName(const char *groupName) override;
	int SentenceGroupPick(int groupIndex, char *name, int size) override;
	int SentenceGroupPickSequential(int groupIndex, char *name, int size, int sentenceIndex, bool reset) override;
	// The sound system's own ambient form stays reachable beside the server's.
	using IEngineSound::EmitAmbientSound;
	void EmitAmbientSound(int entityIndex, const Vector &origin, const char *sample, float volume, int soundLevel,
		int flags, int pitch, float delay) override
	{
		m_AmbientSounds.push_back({entityIndex, origin, sample ? sample : "", volume, soundLevel, flags, pitch, delay});
	}
	void LightStyle(int style, const char *text) override { m_LightStyles.push_back({style, text ? text : ""}); }
	void StaticDecal(const Vector &origin, int decalIndex, int entityIndex, int modelIndex, bool lowPriority) override
	{
		m_StaticDecals.push_back({origin, decalIndex, entityIndex, modelIndex, lowPriority});
	}
	void PlaybackTempEntity(IRecipientFilter &filter, float delay, const void *sender, const SendPropTable *sendTable,
		int classID) override;
	// Visible sets: the points added since the last reset, and the view
	// each client was given (client edict index -> view edict index).
	void ResetPVS(uint8 *, int) override { m_PVSOrigins.clear(); }
	void AddOriginToPVS(const Vector &origin) override { m_PVSOrigins.push_back(origin); }
	void SetView(const ServerEdict *client, const ServerEdict *viewEntity) override
	{
		m_Views[IndexOfEdict(client)] = viewEntity ? IndexOfEdict(viewEntity) : -1;
	}
	// Crosshair angles by client edict index.
	void CrosshairAngle(const ServerEdict *client, float pitch, float yaw) override
	{
		m_Crosshairs[IndexOfEdict(client)] = QAngle(pitch, yaw, 0.0f);
	}
	std::map<int, QAngle> m_Crosshairs;
	const std::vector<Vector> &PVSOrigins() const { return m_PVSOrigins; }
	int ViewOf(int clientIndex) const
	{
		const auto found = m_Views.find(clientIndex);
		return found == m_Views.end() ? -2 : found->second;
	}

	// IEngineSound
	bool PrecacheSound(const char *wave, bool preload) override;
	bool IsSoundPrecached(const char *wave) override;
	// Sentences played are kept in SentencesPlayed().
	struct SentencePlayed
	{
		std::vector<int> recipients;
		int entityIndex, channel, sentenceIndex;
		float volume;
		int soundLevel, flags, pitch, speakerEntity;
	};
	void EmitSentenceByIndex(IRecipientFilter &filter, int entityIndex, int channel, int sentenceIndex, float volume,
		int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction, CUtlVector<Vector> *origins,
		bool updatePositions, float soundTime, int speakerEntity) override
	{
		SentencePlayed played = {{}, entityIndex, channel, sentenceIndex, volume, soundLevel, flags, pitch, speakerEntity};
		for (int i = 0; i < filter.RecipientCount(); i++)
			played.recipients.push_back(filter.RecipientAt(i));
		m_SentencesPlayed.push_back(played);
	}
	const std::vector<SentencePlayed> &SentencesPlayed() const { return m_SentencesPlayed; }
	void PrefetchSound(const char *wave) override { m_Prefetches.push_back(wave ? wave : ""); }
	float GetSoundDuration(const char *wave) override
	{
		auto found = m_SoundDurations.find(wave ? wave : "");
		return found == m_SoundDurations.end() ? 0.0f : found->second;
	}
	void EmitSound(IRecipientFilter &filter, int entityIndex, int channel, const char *wave, float volume,
		int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction,
		CUtlVector<Vector> *origins, bool updatePositions, float soundTime, int speakerEntity) override;
	void StopSound(int entityIndex, int channel, const char *wave) override
	{
		m_SoundsStopped.push_back({entityIndex, channel, wave ? wave : ""});
	}

	// ISoundEmitterSystem
	bool Connect(InterfaceFactory factory) override { return true; }
	int GetSoundIndex(const char *name) override;
	bool IsValidIndex(int index) override;
	const char *GetSoundName(int index) override;
	int GetWaveCount(int index) override;
	const char *GetWaveName(int index, int wave) override;
	int GetSoundLevel(const char *name, int *handle) override;
	int GetSoundCount() override { return static_cast<int>(m_SoundScripts.size()); }
	int First() override { return m_SoundScripts.empty() ? -1 : 0; }
	int Next(int index) override { return index + 1 < static_cast<int>(m_SoundScripts.size()) ? index + 1 : -1; }
	const char *GetSourceFileForSound(int index) override { return IsValidIndex(index) ? "scripts/fake_sounds.txt" : ""; }
	int GetEntryChannel(int index) override;
	bool IsEntryPreloaded(int index) override;
	bool GetParametersForSound(const char *name, SoundScriptParams &params, int gender) override;
	bool GetParametersForSoundEx(const char *name, int &handle, SoundScriptParams &params, int gender,
		bool isBeingEmitted) override;
	const char *GetWavFileForSound(const char *name, const char *actorModel) override;
	int GetActorGender(const char *actorModel) override;

	// IEngineTrace
	void TraceRay(const CTraceRay &ray, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace) override;
	int GetStatByIndex(int index, bool clear) override;

	// IModelInfoServer
	const EngineModel *GetModel(int modelIndex) override;
	int GetModelIndex(const char *name) override;
	int GetModelType(const EngineModel *model) override;
	void GetModelRenderBounds(const EngineModel *model, float *mins, float *maxs) override;
	int GetModelFrameCount(const EngineModel *model) override;
	const char *GetModelName(const EngineModel *model) override;
	// The header set with SetStudioHeader for the model, or null.
	const StudioHeader *GetStudiomodel(const EngineModel *model) override
	{
		auto found = m_StudioHeaders.find(model);
		return found == m_StudioHeaders.end() ? nullptr : static_cast<const StudioHeader *>(found->second);
	}

	// The collision data set with SetCollisionModelSet, or null.
	const PhysCollideSet *GetCollisionModelSet(int modelIndex) override
	{
		auto found = m_CollisionSets.find(modelIndex);
		return found == m_CollisionSets.end() ? nullptr : found->second;
	}
	const CPhysCollide *GetCollisionModel(int modelIndex) override;
	// The header's own sequences flagged autoplay, listed on first ask (the
	// fake engine makes no virtual models), so bone setup plays them as the
	// host does.
	int GetAutoplayList(const StudioHeader *header, const uint16 **list) override;

	// INetworkStringTableContainer
	INetworkStringTable *FindTable(const char *name) override;
	INetworkStringTable *CreateStringTable(const char *name, int maxEntries) override;

	// Test controls and records.
	const std::vector<std::string> &ModelPrecaches() const { return m_ModelPrecaches; }
	const std::vector<std::string> &SoundPrecaches() const { return m_SoundPrecaches; }
	struct FakeSoundScript
	{
		std::string name;
		std::vector<std::string> waves;
		int soundLevel = SNDLVL_NORM;
		int channel = 0;
		float volume = 1.0f;
		int pitch = 100;
		int delayMsec = 0;
		bool preload = false;
	};
	FakeSoundScript &AddSoundScript(const char *name, const std::vector<std::string> &waves,
		int soundLevel = SNDLVL_NORM)
	{
		FakeSoundScript script;
		script.name = name;
		script.waves = waves;
		script.soundLevel = soundLevel;
		m_SoundScripts.push_back(script);
		return m_SoundScripts.back();
	}
	struct SoundEmitted
	{
		std::vector<int> recipients;
		int entityIndex, channel;
		std::string wave;
		float volume;
		int soundLevel, flags, pitch;
		bool hasOrigin;
		Vector origin;
		float soundTime;
		int speakerEntity;
	};
	const std::vector<SoundEmitted> &SoundsEmitted() const { return m_SoundsEmitted; }
	struct SoundStopped
	{
		int entityIndex, channel;
		std::string wave;
	};
	const std::vector<SoundStopped> &SoundsStopped() const { return m_SoundsStopped; }
	struct AmbientSound
	{
		int entityIndex;
		Vector origin;
		std::string sample;
		float volume;
		int soundLevel, flags, pitch;
		float delay;
	};
	const std::vector<AmbientSound> &AmbientSounds() const { return m_AmbientSounds; }
	const std::vector<std::string> &Prefetches() const { return m_Prefetches; }
	void SetSoundDuration(const std::string &wave, float seconds) { m_SoundDurations[wave] = seconds; }
	void SetActorGender(const std::string &model, int gender) { m_ActorGenders[model] = gender; }
	void ClearSounds()
	{
		m_SoundsEmitted.clear();
		m_SoundsStopped.clear();
		m_AmbientSounds.clear();
	}
	int AddSentence(const std::string &name)
	{
		m_Sentences.push_back(name);
		return static_cast<int>(m_Sentences.size()) - 1;
	}
	int SentenceFileLoads() const { return m_nSentenceFileLoads; }
	const std::vector<std::pair<int, std::string>> &LightStyles() const { return m_LightStyles; }
	struct StaticDecalPlaced
	{
		Vector origin;
		int decalIndex, entityIndex, modelIndex;
		bool lowPriority;
	};
	const std::vector<StaticDecalPlaced> &StaticDecals() const { return m_StaticDecals; }
	struct TempEntitySent
	{
		std::string table;
		std::vector<int> recipients;
		float delay;
		const void *sender;
		// What a client decodes, encoded through the table during the call
		// (as the host does): property names and values as the journal
		// prints them; "(missing)" for a name not sent.
		std::vector<std::pair<std::string, std::string>> fields;
		std::string Field(const char *name) const;
	};
	const std::vector<TempEntitySent> &TempEntities() const { return m_TempEntities; }
	void ClearTempEntities() { m_TempEntities.clear(); }
	// Creates a string table (FindTable answers it from then on).
	CFakeStringTable *AddStringTable(const char *name) { return &m_StringTables[name]; }
	// The table of that name (null when none), with its records.
	CFakeStringTable *StringTable(const char *name)
	{
		auto it = m_StringTables.find(name);
		return it == m_StringTables.end() ? nullptr : &it->second;
	}
	// Names of the tables CreateStringTable made, in order.
	const std::vector<std::string> &CreatedStringTables() const { return m_CreatedStringTables; }
	const std::vector<std::string> &ServerCommands() const { return m_ServerCommands; }
	const std::vector<std::string> &LevelChanges() const { return m_LevelChanges; }
	int ServerExecutes() const { return m_nServerExecutes; }
	void SetLoadGameStateResult(bool result) { m_bLoadGameStateResult = result; }
	const std::vector<std::string> &LoadGameStateMaps() const { return m_LoadGameStateMaps; }
	const std::vector<std::pair<std::string, std::string>> &AdjacentLoads() const { return m_AdjacentLoads; }
	int ClearSaveDirCalls() const { return m_nClearSaveDirCalls; }
	int EdictReuseCalls() const { return m_nEdictReuseCalls; }
	void SetEditMode(bool editMode) { m_bEditMode = editMode; }
	void SetTablesLocked(bool locked) { m_bTablesLocked = locked; }
	bool TablesLocked() const { return m_bTablesLocked; }
	const std::vector<bool> &TableLockRequests() const { return m_TableLockRequests; }
	void SetMapEntities(const std::string &text) { m_MapEntities = text; }
	void SetTraceStats(int traces, int contents, int enumerations)
	{
		m_TraceStats[0] = traces;
		m_TraceStats[1] = contents;
		m_TraceStats[2] = enumerations;
	}
	static constexpr int MESSAGE_BYTES = 255;
	struct SentMessage
	{
		bool entityMessage;
		int type;                               // user message: the registry index
		int entityIndex;                        // entity message
		CServerClassRecord *serverClass;        // entity message
		bool reliable;
		std::vector<int> recipients;
		std::vector<uint8> data;
		int bits;
		bool overflowed = false;
	};
	const std::vector<SentMessage> &SentMessages() const { return m_SentMessages; }
	// The user messages (not entity messages) of that registry index, in order.
	std::vector<SentMessage> SentUserMessagesOfType(int type) const
	{
		std::vector<SentMessage> found;
		for (const SentMessage &message : m_SentMessages)
		{
			if (!message.entityMessage && message.type == type)
				found.push_back(message);
		}
		return found;
	}
	void ClearSentMessages() { m_SentMessages.clear(); }
	// The messages of the "TextMsg" user messages sent with that destination
	// (2: a client's console), in order, joined.
	std::string PrintedText(int destination) const;
	// The same messages whole: each one's text and its four parameters.
	std::vector<std::vector<std::string>> PrintedMessages(int destination) const;
	// The payload writer the messages use (tests may shrink it with StartWriting).
	CBitWriter &MessageWriter() { return m_MessageWriter; }
	CEngineGlobals &Globals() { return m_Globals; }
	ServerEdict *Edict(int index) { return &m_Edicts[index]; }
	void BeginFrame();
	int LiveEntityBlocks() const { return static_cast<int>(m_LiveBlocks.size()); }
	int EntityBlocksMade() const { return m_nEntityBlocksMade; }
	const std::vector<int> &EdictFlagNotices() const { return m_EdictFlagNotices; }
	void SetVisibility(int edictIndex, const EntityVisibilityInfo &info);
	int ClusterListRebuilds() const { return m_nClusterListRebuilds; }
	void SetHeadnodeVisible(bool visible) { m_bHeadnodeVisible = visible; }
	void SetBoxesVisible(bool visible) { m_bBoxesVisible = visible; }
	int HeadnodeChecks() const { return m_nHeadnodeChecks; }
	void ConnectAreas(int area1, int area2);
	void SetDedicated(bool dedicated) { m_bDedicated = dedicated; }
	// The next traces end at the fraction, hitting the entity (or none), start solid or not.
	void SetTraceResult(float fraction, CBaseEntity *hit, bool startSolid = false);
	// The plane normal of the scripted hits (zero by default).
	void SetTraceNormal(const Vector &normal) { m_vecTraceNormal = normal; }
	// What GetPointContents answers for every point (0 by default).
	void SetPointContents(int contents) { m_nPointContents = contents; }
	int GetPointContents(const Vector &point, IHandleEntity **entity = nullptr) override
	{
		if (entity)
			*entity = nullptr;
		return m_nPointContents;
	}
	const std::vector<TraceCall> &TraceCalls() const { return m_TraceCalls; }
	// Gives a model (by index) studio data: the bytes stay the caller's.
	void SetStudioHeader(int modelIndex, const void *header)
	{
		m_StudioHeaders[GetModel(modelIndex)] = header;
		m_AutoplayLists.clear();
	}
	// Gives a model (by index) collision data: it stays the caller's.
	void SetCollisionModelSet(int modelIndex, const PhysCollideSet *collide) { m_CollisionSets[modelIndex] = collide; }
	int AddModel(const char *name, int type, const Vector &mins = Vector(0.0f, 0.0f, 0.0f),
		const Vector &maxs = Vector(0.0f, 0.0f, 0.0f));
	// Gives a model (by index) its frame count (a sprite's; 1 by default).
	void SetModelFrameCount(int modelIndex, int frames);
	// The clients that hear every point (client index n sets bit n - 1).
	void SetClientsHearing(const std::vector<int> &clientIndices) { m_ClientsHearing = clientIndices; }
	void SetClientsSeeing(const std::vector<int> &clientIndices) { m_ClientsSeeing = clientIndices; }
	void SetClientSetting(int clientIndex, const std::string &name, const std::string &value)
	{
		m_ClientSettings[{clientIndex, name}] = value;
	}
	void SetUserId(int edictIndex, int userId, const std::string &networkId = "")
	{
		m_UserIds[edictIndex] = {userId, networkId};
	}
	// The channel of a client; a negative latency removes it.
	void SetNetInfo(int clientIndex, float latency, float loss);
	const std::vector<std::string> &FakeClientNames() const { return m_FakeClientNames; }
	void FailFakeClients(bool fail) { m_bFailFakeClients = fail; }
	struct TerrainMod
	{
		int type;
		TerrainModParams params;
	};
	const std::vector<TerrainMod> &TerrainMods() const { return m_TerrainMods; }
	const std::vector<std::string> &DecalPrecaches() const { return m_DecalPrecaches; }
	void UnknownDecal(const std::string &name) { m_UnknownDecals.insert(name); }
	const std::vector<std::string> &LogTexts() const { return m_LogTexts; }
	void ClearLogTexts() { m_LogTexts.clear(); }
	// Save memory blocks not yet given back; the next SaveAllocMemory calls fail
	// while FailSaveAllocations(true) holds.
	int LiveSaveBlocks() const { return static_cast<int>(m_LiveSaveBlocks.size()); }
	void FailSaveAllocations(bool fail) { m_bFailSaveAllocations = fail; }
	// The words of the running console command (empty: no command running).
	void SetCommand(const std::vector<std::string> &words, const std::string &args = "")
	{
		m_CommandWords = words;
		m_CommandArgs = args;
	}

private:
	ServerEdict m_Edicts[MAX_EDICTS];
	CEdictChangeRef m_ChangeRefs[MAX_EDICTS];
	CSharedEdictChangeInfo m_SharedChangeInfo;
	CEngineGlobals m_Globals;
	std::set<void *> m_LiveBlocks;
	int m_nEntityBlocksMade = 0;
	std::vector<int> m_EdictFlagNotices;
	std::map<int, EntityVisibilityInfo> m_Visibility;
	int m_nClusterListRebuilds = 0;
	bool m_bHeadnodeVisible = false;
	bool m_bBoxesVisible = false;
	int m_nHeadnodeChecks = 0;
	std::set<std::pair<int, int>> m_ConnectedAreas;
	bool m_bDedicated = false;
	float m_flTraceFraction = 1.0f;
	Vector m_vecTraceNormal = Vector(0.0f, 0.0f, 0.0f);
	int m_nPointContents = 0;
	CBaseEntity *m_pTraceHit = nullptr;
	bool m_bTraceStartSolid = false;
	std::vector<TraceCall> m_TraceCalls;
	std::vector<EngineModel *> m_Models;
	// The first model of each name: a level's players precache hundreds of
	// models, and a scan per precache would make that quadratic.
	std::unordered_map<std::string, int> m_ModelIndexByName;
	std::vector<int> m_ClientsHearing;
	std::vector<int> m_ClientsSeeing;
	std::map<int, std::pair<int, std::string>> m_UserIds;
	std::map<std::pair<int, std::string>, std::string> m_ClientSettings;
	class CFakeNetChannel : public INetChannelInfo
	{
	public:
		float GetAvgLatency(int flow) const override { return m_flLatency; }
		float GetAvgLoss(int flow) const override { return m_flLoss; }
		float m_flLatency = 0.0f;
		float m_flLoss = 0.0f;
	};
	std::map<int, CFakeNetChannel> m_NetChannels;
	std::vector<std::string> m_FakeClientNames;
	bool m_bFailFakeClients = false;
	std::vector<TerrainMod> m_TerrainMods;
	std::vector<std::string> m_DecalPrecaches;
	std::set<std::string> m_UnknownDecals;
	std::vector<std::string> m_CommandWords;
	std::string m_CommandArgs;
	std::vector<std::string> m_LogTexts;
	std::set<void *> m_LiveSaveBlocks;
	std::map<std::string, CFakeStringTable> m_StringTables;
	std::vector<std::string> m_CreatedStringTables;
	std::vector<std::string> m_ServerCommands;
	std::vector<std::pair<int, std::string>> m_ClientCommands;
	std::vector<std::string> m_LevelChanges;
	int m_nServerExecutes = 0;
	bool m_bLoadGameStateResult = false;
	std::vector<std::string> m_LoadGameStateMaps;
	std::vector<std::pair<std::string, std::string>> m_AdjacentLoads;
	int m_nClearSaveDirCalls = 0;
	int m_nEdictReuseCalls = 0;
	bool m_bEditMode = false;
	bool m_bTablesLocked = false;
	std::vector<bool> m_TableLockRequests;
	std::string m_MapEntities;
	int m_TraceStats[3] = {0, 0, 0};
	bool m_bFailSaveAllocations = false;
	std::vector<std::string> m_ModelPrecaches;
	std::unordered_set<std::string> m_PrecachedModelNames;
	std::vector<std::string> m_SoundPrecaches;
	std::vector<FakeSoundScript> m_SoundScripts;
	std::vector<SoundEmitted> m_SoundsEmitted;
	std::vector<SoundStopped> m_SoundsStopped;
	std::vector<AmbientSound> m_AmbientSounds;
	std::vector<std::string> m_Prefetches;
	std::map<std::string, float> m_SoundDurations;
	std::map<std::string, int> m_ActorGenders;
	std::vector<std::string> m_Sentences;
	int m_nSentenceFileLoads = 0;
	std::vector<std::pair<int, std::string>> m_LightStyles;
	std::vector<StaticDecalPlaced> m_StaticDecals;
	std::vector<TempEntitySent> m_TempEntities;
	std::vector<Vector> m_PVSOrigins;
	std::map<int, int> m_Views;
	SentMessage m_OpenMessage = {};
	uint8 m_MessageData[MESSAGE_BYTES] = {};
	CBitWriter m_MessageWriter{m_MessageData, MESSAGE_BYTES};
	std::vector<SentMessage> m_SentMessages;
	std::map<const EngineModel *, const void *> m_StudioHeaders;
	std::map<const StudioHeader *, std::vector<uint16>> m_AutoplayLists;
	std::map<int, const PhysCollideSet *> m_CollisionSets;
	std::vector<SentencePlayed> m_SentencesPlayed;

	// What was installed before this fake.
	IEngineServer *m_pPrevEngine;
	IEngineTrace *m_pPrevTrace;
	IModelInfoServer *m_pPrevModelInfo;
	INetworkStringTableContainer *m_pPrevStringTables;
	CEngineGlobals *m_pPrevGlobals;
	CSharedEdictChangeInfo *m_pPrevChangeInfo;
	IEngineSound *m_pPrevSound;
	ISoundEmitterSystem *m_pPrevSoundEmitter;
};
