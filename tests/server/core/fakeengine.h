// A small stand-in for the engine interfaces the server core calls, for tests
// that link the server's code directly.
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
//   yet freed, so tests can see that entities give their memory back.
// - Change tracking: a shared change-tracking block and one change reference
//   per edict. BeginFrame() starts a new frame's tracking as the engine does
//   (new serial number, no records in use).
// - Notices: the edict-flags notices are recorded in EdictFlagNotices().
// - Visibility: BuildEntityClusterList copies the record set with
//   SetVisibility() for that edict and counts the rebuilds; the head-node
//   test answers what SetHeadnodeVisible() says; areas are connected when
//   they are equal or a pair was added with ConnectAreas().
// - Traces: TraceRay records each call (ray, mask, filter) and answers the
//   result scripted with SetTraceResult(): when the scripted hit entity is
//   refused by the filter the trace goes the whole way (fraction 1) instead.
// - Models: AddModel(name, type, render bounds) registers a model and returns
//   its index (indices start at 1; 0 is no model).
// - Hearing: GetClientsHearing reports the clients set with SetClientsHearing.
// - Console: Cmd_Argc/Cmd_Argv/Cmd_Args answer the words set with SetCommand.
// - Log: every LogPrint text is kept, in order, in LogTexts().
// - Save memory: zero-filled blocks; LiveSaveBlocks() counts those not given
//   back; FailSaveAllocations(true) makes SaveAllocMemory answer null.
// - String tables: AddStringTable(name) creates a table that FindTable finds.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "engine/inetworkstringtable.h"

struct EngineModel
{
	std::string name;
	int type;
	Vector mins;
	Vector maxs;
};

// A string table: texts in the order added.
class CFakeStringTable : public INetworkStringTable
{
public:
	int FindStringIndex(const char *text) override;
	int AddString(const char *text) override;
	const char *GetString(int index) override;

	std::vector<std::string> m_Strings;
};

class CFakeEngine : public IEngineServer, public IEngineTrace, public IModelInfoServer, public INetworkStringTableContainer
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
	bool CheckAreasConnected(int area1, int area2) override;
	void GetClientsHearing(const float *point, uint32 *clientBits) override;
	int Cmd_Argc() override;
	const char *Cmd_Argv(int index) override;
	const char *Cmd_Args() override;
	void LogPrint(const char *text) override;
	void *SaveAllocMemory(size_t count, size_t size) override;
	void SaveFreeMemory(void *memory) override;

	// IEngineTrace
	void TraceRay(const CTraceRay &ray, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace) override;

	// IModelInfoServer
	const EngineModel *GetModel(int modelIndex) override;
	int GetModelIndex(const char *name) override;
	int GetModelType(const EngineModel *model) override;
	void GetModelRenderBounds(const EngineModel *model, float *mins, float *maxs) override;
	const char *GetModelName(const EngineModel *model) override;

	// INetworkStringTableContainer
	INetworkStringTable *FindTable(const char *name) override;

	// Test controls and records.
	// Creates a string table (FindTable answers it from then on).
	CFakeStringTable *AddStringTable(const char *name) { return &m_StringTables[name]; }
	CEngineGlobals &Globals() { return m_Globals; }
	ServerEdict *Edict(int index) { return &m_Edicts[index]; }
	void BeginFrame();
	int LiveEntityBlocks() const { return static_cast<int>(m_LiveBlocks.size()); }
	const std::vector<int> &EdictFlagNotices() const { return m_EdictFlagNotices; }
	void SetVisibility(int edictIndex, const EntityVisibilityInfo &info);
	int ClusterListRebuilds() const { return m_nClusterListRebuilds; }
	void SetHeadnodeVisible(bool visible) { m_bHeadnodeVisible = visible; }
	int HeadnodeChecks() const { return m_nHeadnodeChecks; }
	void ConnectAreas(int area1, int area2);
	void SetDedicated(bool dedicated) { m_bDedicated = dedicated; }
	// The next traces end at the fraction, hitting the entity (or none), start solid or not.
	void SetTraceResult(float fraction, CBaseEntity *hit, bool startSolid = false);
	const std::vector<TraceCall> &TraceCalls() const { return m_TraceCalls; }
	int AddModel(const char *name, int type, const Vector &mins = Vector(0.0f, 0.0f, 0.0f),
		const Vector &maxs = Vector(0.0f, 0.0f, 0.0f));
	// The clients that hear every point (client index n sets bit n - 1).
	void SetClientsHearing(const std::vector<int> &clientIndices) { m_ClientsHearing = clientIndices; }
	const std::vector<std::string> &LogTexts() const { return m_LogTexts; }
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
	std::vector<int> m_EdictFlagNotices;
	std::map<int, EntityVisibilityInfo> m_Visibility;
	int m_nClusterListRebuilds = 0;
	bool m_bHeadnodeVisible = false;
	int m_nHeadnodeChecks = 0;
	std::set<std::pair<int, int>> m_ConnectedAreas;
	bool m_bDedicated = false;
	float m_flTraceFraction = 1.0f;
	CBaseEntity *m_pTraceHit = nullptr;
	bool m_bTraceStartSolid = false;
	std::vector<TraceCall> m_TraceCalls;
	std::vector<EngineModel *> m_Models;
	std::vector<int> m_ClientsHearing;
	std::vector<std::string> m_CommandWords;
	std::string m_CommandArgs;
	std::vector<std::string> m_LogTexts;
	std::set<void *> m_LiveSaveBlocks;
	std::map<std::string, CFakeStringTable> m_StringTables;
	bool m_bFailSaveAllocations = false;

	// What was installed before this fake.
	IEngineServer *m_pPrevEngine;
	IEngineTrace *m_pPrevTrace;
	IModelInfoServer *m_pPrevModelInfo;
	INetworkStringTableContainer *m_pPrevStringTables;
	CEngineGlobals *m_pPrevGlobals;
	CSharedEdictChangeInfo *m_pPrevChangeInfo;
};
