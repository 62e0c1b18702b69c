// The host's server-side engine interface ("VEngineServer021"): the edict
// array, entity memory, the change-tracking block, edict allocation, the
// visibility queries, the running console command's words, server commands
// (through the host console) and the level operations (through the host's
// saved levels, IHostLevelServices).
//
// Edicts: one block of MAX_EDICTS that never moves; every slot starts free.
// CreateEdict(-1) hands out the lowest free slot above the client slots
// (1..maxClients, which belong to the players), preferring slots never used
// or freed at least EDICT_REUSE_DELAY seconds of game time ago; a forced
// index must be free. Entity memory: zero-filled blocks the host owns; any
// left at shutdown are freed with the host.
//
// Log: LogPrint prints through tier0's Log and keeps the last MAX_LOG_LINES
// complete lines (without their line ends) for tests to read.
//
// Visibility (over the loaded world's cells, see CHostWorld): an entity's
// clusters are the cells its surrounding box touches, its areas the first
// two distinct areas of those cells; an entity touching more than
// MAX_ENTITY_CLUSTERS cells gets count -1 and head node 0, which stands for
// every cell (visible when any cell is). Without a world an entity touches
// no cluster (count 0, head node -1, area 0) and no head node is visible.
// Areas are connected through the world's portals (without a world, an
// area only to itself). No client is connected yet, so none hears a point.
#pragma once

#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/iengineserver.h"
#include "host/hostapi.h"

class CHostConsole;
class CHostModelInfo;
class CHostWorld;
struct CEngineGlobals;

// The host's saved levels, behind the level operations of the interface
// (the engine host implements them).
class IHostLevelServices
{
public:
	virtual bool LoadGameState(const char *mapName, bool createPlayers) = 0;
	virtual void LoadAdjacentEnts(const char *oldLevel, const char *landmarkName) = 0;
	virtual void ClearSaveDirAfterClientLoad() = 0;

protected:
	~IHostLevelServices() = default;
};

class HOST_API CEngineServer final : public IEngineServer
{
public:
	static constexpr float EDICT_REUSE_DELAY = 1.0f;
	// Complete log lines kept; older ones are dropped.
	static constexpr int MAX_LOG_LINES = 256;
	// Longest line kept; a longer one is cut.
	static constexpr int MAX_LOG_LINE_LENGTH = 4096;

	CEngineServer(CEngineGlobals *globals, CHostConsole *console);
	~CEngineServer();
	CEngineServer(const CEngineServer &) = delete;
	CEngineServer &operator=(const CEngineServer &) = delete;

	void SetDedicated(bool dedicated) { m_bDedicated = dedicated; }
	// The world the visibility queries use (null: none).
	void SetWorld(const CHostWorld *world) { m_pWorld = world; }
	// The model table that model precaching fills (null: none, precaching fails).
	void SetModelInfo(CHostModelInfo *modelInfo) { m_pModelInfo = modelInfo; }
	// The saved levels the level operations use (null: none; a saved state
	// is then never found).
	void SetLevelServices(IHostLevelServices *levels) { m_pLevels = levels; }

	// Frees every edict, zeroes the change references and starts the change
	// tracking afresh.
	void ResetEdicts();
	// Starts a frame's change tracking: a new serial number (never 0, so that
	// zeroed references are never current) and no records in use. Clears the
	// edict-flag notices.
	void BeginChangeTrackingFrame();

	ServerEdict *GetEdictArray() { return m_pEdicts; }
	int GetLiveEntityMemoryBlocks() const { return static_cast<int>(m_EntityMemory.size()); }
	// Whether NotifyEdictFlagsChange was called for the index this frame.
	bool EdictFlagsChanged(int index) const;
	// The last complete log lines, oldest first.
	const std::deque<std::string> &LogLines() const { return m_LogLines; }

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
	bool CheckAreasConnected(int area1, int area2) override;
	void GetClientsHearing(const float *point, uint32 *clientBits) override;
	int Cmd_Argc() override;
	const char *Cmd_Argv(int index) override;
	const char *Cmd_Args() override;
	void LogPrint(const char *text) override;
	void *SaveAllocMemory(size_t count, size_t size) override;
	void SaveFreeMemory(void *memory) override;
	int PrecacheModel(const char *name, bool preload) override;
	bool IsModelPrecached(const char *name) override;
	// Server commands go to the host console's buffer (a line end is added
	// to text that does not end a command); ServerExecute runs the buffer.
	void ServerCommand(const char *text) override;
	void ServerExecute() override;
	bool LoadGameState(const char *mapName, bool createPlayers) override;
	void LoadAdjacentEnts(const char *oldLevel, const char *landmarkName) override;
	void ClearSaveDirAfterClientLoad() override;
	// The host never runs the map editor.
	bool IsInEditMode() override { return false; }
	// The loaded world's entity text ("" without one).
	const char *GetMapEntitiesString() override;
	// Every free edict may be handed out again at once.
	void AllowImmediateEdictReuse() override;

private:
	void ClaimEdict(int index);

	CEngineGlobals *m_pGlobals;
	CHostConsole *m_pConsole;
	ServerEdict *m_pEdicts;
	CEdictChangeRef *m_pChangeRefs;
	CSharedEdictChangeInfo m_SharedChangeInfo;
	std::vector<bool> m_FlagNotices;
	std::vector<bool> m_EdictEverUsed;
	int m_nEdictsInUse = 0;
	bool m_bDedicated = false;
	const CHostWorld *m_pWorld = nullptr;
	CHostModelInfo *m_pModelInfo = nullptr;
	IHostLevelServices *m_pLevels = nullptr;
	std::unordered_set<void *> m_EntityMemory;
	std::deque<std::string> m_LogLines;
	std::string m_PendingLogLine;
	std::unordered_set<void *> m_SaveMemory;
};
