// The engine-facing objects of the server library: CServerGameDLL (start-up,
// levels, frames, saved games), CServerGameEnts, CServerGameClients and the
// list of shared application systems, each a static object handed out by
// the library's CreateInterface.
#pragma once

#include "game/iservergamedll.h"
#include "tier0/sys.h"

class ConVar;

class CServerGameDLL : public IServerGameDLL
{
public:
	// Connects the engine interfaces and starts every part of the library,
	// in a fixed order; false (with no message) at the first required part
	// that is missing or fails. What was connected before stays connected.
	bool InitLibrary(InterfaceFactory engineFactory, InterfaceFactory physicsFactory,
		InterfaceFactory fileSystemFactory, CEngineGlobals *globals) override;
	bool StartGame() override;
	bool LoadLevel(const char *mapName, const char *mapEntities, const char *oldLevel, const char *landmarkName,
		bool loadGame, bool background) override;
	void ActivateLevel(ServerEdict *edictList, int edictCount, int maxClients) override;
	void RunFrame(bool simulating) override;
	void BeforeClientUpdate(bool simulating) override;
	void UnloadLevel() override;
	void EndGame() override;
	// Undoes start-up (the five fixed game systems stay registered).
	void ShutdownLibrary() override;
	// 0.015 s, or 1 / the "-tickrate" value when that is above 10.
	float GetTickLength() override;
	CServerClassRecord *GetServerClassList() override;
	const char *GetGameTitle() override;
	void CreateStringTables() override;
	CSaveRestoreBuffer *InitSaveData(int size) override;
	void WriteSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map,
		FieldDesc *fields, int fieldCount) override;
	void ReadSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map,
		FieldDesc *fields, int fieldCount) override;
	void WriteGlobalState(CSaveRestoreBuffer *save) override;
	void ReadGlobalState(CSaveRestoreBuffer *save) override;
	void PrepareSave(CSaveRestoreBuffer *save) override;
	void SaveBlocks(CSaveRestoreBuffer *save) override;
	void GetSaveTitle(char *buffer, int size) override;
	void WriteBlockHeaders(CSaveRestoreBuffer *save) override;
	void ReadBlockHeaders(CSaveRestoreBuffer *save) override;
	void RestoreBlocks(CSaveRestoreBuffer *save, bool createPlayers) override;
	bool IsRestoringGame() override;
	int BuildTransitionEntityList(CSaveRestoreBuffer *save, int levelMask) override;
	void CollectAdjacentLevels() override;
	bool DescribeUserMessage(int index, char *nameBuffer, int bufferSize, int &size) override;
	SendProxyTable *GetSendProxyTable() override;
	// False without the engine's panel interface; otherwise whether the
	// engine has a panel of kind 5.
	bool AfterInitLibrary() override;
	void CheckDeferredAutosave() override;
	void GetSaveTitleWithTime(char *buffer, int size, int minutes, int seconds) override;

	// Game time of a deferred autosave, 0 when none is pending.
	float m_fAutoSaveDangerousTime = 0.0f;
};

// The engine's bridge between edicts and entities, and the transmit
// selection (servergameents.cpp).
class CServerGameEnts : public IServerGameEnts
{
public:
	// Until the engine hands its base over, the selection asks the engine
	// for edict 0.
	void SetEdictArrayBase(ServerEdict *base) override;
	// When both edicts have entities: the first touches the second, with an
	// empty trace ending at the midpoint of their absolute origins.
	void MarkEntitiesTouching(ServerEdict *edict1, ServerEdict *edict2) override;
	// When the edict has an entity: the edict lets go of it, its touch and
	// ground links go and it is deleted at once.
	void ReleaseEdictOwner(ServerEdict *edict) override;
	// Null for no entity.
	ServerEdict *EntityToEdict(CBaseEntity *entity) override;
	// Null when the edict or its entity pointer is null.
	CBaseEntity *EdictToEntity(ServerEdict *edict) override;
	// For each listed edict index, in order, whether the info's client
	// receives the entity: never-send is skipped, always-send is marked with
	// its move parents, a full check asks the entity, send-when-visible is
	// marked when in the sky-box area, in the client's visible set, or when a
	// move-parent ancestor is sent or visible. Broadcast-relay clients get
	// send-when-visible entities without a visibility test.
	void SelectTransmitEntities(CCheckTransmitInfo *info, const uint16 *indices, int count) override;

private:
	ServerEdict *m_pEdictArrayBase = nullptr;
};

// Client connections and user commands (clientconnections.cpp); the
// visibility set-up is defined with the transmit selection.
class CServerGameClients : public IServerGameClients
{
public:
	// Minimum 2, maximum 32, default 32.
	void GetPlayerCountLimits(int &minimum, int &maximum, int &defaultCount) override;
	bool OnClientConnecting(ServerEdict *edict, const char *name, const char *address, char *rejectText,
		int rejectSize) override;
	void OnClientActive(ServerEdict *edict, bool loadedFromSave) override;
	void OnClientDisconnected(ServerEdict *edict) override;
	void CreatePlayerForClient(ServerEdict *edict, const char *name) override;
	void HandleClientCommand(ServerEdict *edict) override;
	void SetCommandSourceClient(int clientIndex) override;
	void OnClientSettingsChanged(ServerEdict *edict) override;
	void ClientSetupVisibility(ServerEdict *viewEntity, ServerEdict *client, uint8 *visibleSet, int size) override;
	float ProcessUsercmds(ServerEdict *edict, CBitReader *reader, int newCount, int totalCount, int droppedCount,
		bool ignore, bool paused) override;
	void AfterClientMessagesSent() override;
	CPlayerState *GetPlayerStateBlock(ServerEdict *edict) override;
	void GetClientEarPosition(ServerEdict *edict, Vector *position) override;
	int GetReplayDelayTicks(ServerEdict *edict, int &entityIndex) override;
	void DescribeForBugReport(char *buffer, int size) override;
};

// The (module name, interface name) pairs of the application-system modules
// the engine loads and connects on the server's behalf.
class CServerDLLSharedAppSystems : public IServerDLLSharedAppSystems
{
public:
	CServerDLLSharedAppSystems();

	int Count() override;
	// The index must lie in 0 .. Count() - 1.
	const char *GetModuleName(int index) override;
	const char *GetInterfaceName(int index) override;

private:
	struct AppSystemPair
	{
		const char *m_pModuleName;
		const char *m_pInterfaceName;
	};
	AppSystemPair m_Systems[2];
	int m_nCount;
};

// The library's instances (also answered by CreateInterface).
extern CServerGameDLL g_ServerGameDLL;
extern CServerGameEnts g_ServerGameEnts;
extern CServerGameClients g_ServerGameClients;
extern CServerDLLSharedAppSystems g_ServerDLLSharedAppSystems;

// The library's developer message level ("developer").
extern ConVar developer;

// Console variables of the engine looked up at start-up: "sv_cheats"
// (required), "sv_maxreplay" and "developer" (may be null).
extern ConVar *g_pSvCheats;
extern ConVar *g_pSvMaxReplay;
extern ConVar *g_pDeveloper;

// One edict's change record, asked of the engine server interface.
CEdictChangeRef *GetEdictChangeInfo(ServerEdict *edict);

// The library's entry function: keeps the module handle when the library is
// attached to the process (reason 1); always true.
bool DllMain(SysModuleHandle instance, uint32 reason, void *reserved);
// The handle kept by DllMain, or null.
SysModuleHandle GetGameModuleHandle();
