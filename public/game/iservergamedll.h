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
// transmit decision. Operations arrive with the transmission code.
class IServerGameEnts
{
public:
	virtual ~IServerGameEnts() = default;
};

// Client connections and user commands. Operations arrive with the client code.
class IServerGameClients
{
public:
	virtual ~IServerGameClients() = default;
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
