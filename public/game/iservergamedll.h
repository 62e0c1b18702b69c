// The interfaces the server library hands to the engine. The engine calls
// them by slot, so the order of the virtual operations is fixed.
#pragma once

#include "engine/edict.h"
#include "tier1/interface.h"

class CServerClassRecord;
struct SendProxyTable;
struct DataDescMap;
struct FieldDesc;
class CSaveRestoreBuffer;
class CBitReader;
class CPlayerState;
struct Vector;
class CBaseEntity;
struct CCheckTransmitInfo;

#define SERVER_GAMEDLL_INTERFACE_VERSION "ServerGameDLL005"
#define SERVER_GAMEENTS_INTERFACE_VERSION "ServerGameEnts001"
#define SERVER_GAMECLIENTS_INTERFACE_VERSION "ServerGameClients003"
#define SERVER_DLL_SHARED_APPSYSTEMS "VServerDllSharedAppSystems001"

class IServerGameDLL
{
public:
	virtual bool InitLibrary(InterfaceFactory engineFactory, InterfaceFactory physicsFactory,
		InterfaceFactory fileSystemFactory, CEngineGlobals *globals) = 0;               // 0
	virtual bool StartGame() = 0;                                                     // 1
	virtual bool LoadLevel(const char *mapName, const char *mapEntities, const char *oldLevel,
		const char *landmarkName, bool loadGame, bool background) = 0;               // 2
	virtual void ActivateLevel(ServerEdict *edictList, int edictCount, int maxClients) = 0; // 3
	virtual void RunFrame(bool simulating) = 0;                                       // 4
	virtual void BeforeClientUpdate(bool simulating) = 0;                             // 5
	virtual void UnloadLevel() = 0;                                                   // 6
	virtual void EndGame() = 0;                                                       // 7
	virtual void ShutdownLibrary() = 0;                                               // 8
	virtual float GetTickLength() = 0;                                                // 9
	virtual CServerClassRecord *GetServerClassList() = 0;                             // 10
	virtual const char *GetGameTitle() = 0;                                           // 11
	virtual void CreateStringTables() = 0;                                            // 12
	virtual CSaveRestoreBuffer *InitSaveData(int size) = 0;                             // 13
	virtual void WriteSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject,
		DataDescMap *map, FieldDesc *fields, int fieldCount) = 0;                     // 14
	virtual void ReadSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject,
		DataDescMap *map, FieldDesc *fields, int fieldCount) = 0;                     // 15
	virtual void WriteGlobalState(CSaveRestoreBuffer *save) = 0;                        // 16
	virtual void ReadGlobalState(CSaveRestoreBuffer *save) = 0;                         // 17
	virtual void PrepareSave(CSaveRestoreBuffer *save) = 0;                             // 18
	virtual void SaveBlocks(CSaveRestoreBuffer *save) = 0;                              // 19
	virtual void GetSaveTitle(char *buffer, int size) = 0;                            // 20
	virtual void WriteBlockHeaders(CSaveRestoreBuffer *save) = 0;                       // 21
	virtual void ReadBlockHeaders(CSaveRestoreBuffer *save) = 0;                        // 22
	virtual void RestoreBlocks(CSaveRestoreBuffer *save, bool createPlayers) = 0;       // 23
	virtual bool IsRestoringGame() = 0;                                               // 24
	virtual int BuildTransitionEntityList(CSaveRestoreBuffer *save, int levelMask) = 0; // 25
	virtual void CollectAdjacentLevels() = 0;                                         // 26
	virtual bool DescribeUserMessage(int index, char *nameBuffer, int bufferSize, int &size) = 0; // 27
	virtual SendProxyTable *GetSendProxyTable() = 0;                                  // 28
	virtual bool AfterInitLibrary() = 0;                                              // 29
	virtual void CheckDeferredAutosave() = 0;                                         // 30
	virtual void GetSaveTitleWithTime(char *buffer, int size, int minutes, int seconds) = 0; // 31

protected:
	~IServerGameDLL() = default;
};

// The engine's bridge between edicts and entities, and the per-client
// transmit decision.
class IServerGameEnts
{
public:
	virtual ~IServerGameEnts() = default;                                            // 0
	// Keeps the engine's edict array base (edict 0).
	virtual void SetEdictArrayBase(ServerEdict *base) = 0;                           // 1
	// The engine found the two edicts' entities touching.
	virtual void MarkEntitiesTouching(ServerEdict *edict1, ServerEdict *edict2) = 0; // 2
	// The engine frees the edict: its entity goes at once.
	virtual void ReleaseEdictOwner(ServerEdict *edict) = 0;                          // 3
	virtual ServerEdict *EntityToEdict(CBaseEntity *entity) = 0;                     // 4
	virtual CBaseEntity *EdictToEntity(ServerEdict *edict) = 0;                      // 5
	// Marks in the info's transmit set the listed edicts the client receives.
	virtual void SelectTransmitEntities(CCheckTransmitInfo *info, const uint16 *indices, int count) = 0; // 6
};

// Client connections and user commands: each client's life (connecting,
// entering the game, leaving), its console commands and settings, and the
// user commands of every packet it sends. The engine calls by slot.
class IServerGameClients
{
public:
	virtual void GetPlayerCountLimits(int &minimum, int &maximum, int &defaultCount) = 0;    // 0
	// False refuses the client; the reason goes into rejectText (rejectSize bytes).
	virtual bool OnClientConnecting(ServerEdict *edict, const char *name, const char *address, char *rejectText,
		int rejectSize) = 0;                                                              // 1
	virtual void OnClientActive(ServerEdict *edict, bool loadedFromSave) = 0;             // 2
	virtual void OnClientDisconnected(ServerEdict *edict) = 0;                            // 3
	virtual void CreatePlayerForClient(ServerEdict *edict, const char *name) = 0;         // 4
	// The client's console command (its words through IEngineServer::Cmd_Argv).
	virtual void HandleClientCommand(ServerEdict *edict) = 0;                             // 5
	// The 0-based client whose console command runs next; -1 for the server console.
	virtual void SetCommandSourceClient(int clientIndex) = 0;                             // 6
	virtual void OnClientSettingsChanged(ServerEdict *edict) = 0;                         // 7
	// Fills the client's potentially visible set (buffer of size bytes).
	virtual void ClientSetupVisibility(ServerEdict *viewEntity, ServerEdict *client, uint8 *visibleSet,
		int size) = 0;                                                                    // 8
	// Reads totalCount user commands from the reader and hands them to the
	// client's player; the tick interval when they reached a player, else 0.
	virtual float ProcessUsercmds(ServerEdict *edict, CBitReader *reader, int newCount, int totalCount,
		int droppedCount, bool ignore, bool paused) = 0;                                  // 9
	virtual void AfterClientMessagesSent() = 0;                                           // 10
	virtual CPlayerState *GetPlayerStateBlock(ServerEdict *edict) = 0;                    // 11
	virtual void GetClientEarPosition(ServerEdict *edict, Vector *position) = 0;          // 12
	// The replay delay in ticks; entityIndex gets the entity the replay shows.
	virtual int GetReplayDelayTicks(ServerEdict *edict, int &entityIndex) = 0;            // 13
	virtual void DescribeForBugReport(char *buffer, int size) = 0;                       // 14

protected:
	~IServerGameClients() = default;
};

// Application-system modules the engine loads and connects for the server.
class IServerDLLSharedAppSystems
{
public:
	virtual int Count() = 0;
	virtual const char *GetModuleName(int index) = 0;
	virtual const char *GetInterfaceName(int index) = 0;

protected:
	~IServerDLLSharedAppSystems() = default;
};
