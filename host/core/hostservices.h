// The smaller engine services the host hands to the server library. Each
// implements the operations its interface declares today; the ones whose
// interfaces declare none yet are plain objects the server can connect to.
//
// The trace service and the spatial partition have their own files
// (host/world/tracer.h, host/world/spatialpartition.h).
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "engine/imodelmaterials.h"
#include <vector>

#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "engine/iscenefilecache.h"
#include "engine/iserverenginetools.h"
#include "engine/iserverplugin.h"
#include "engine/istaticpropmgr.h"
#include "engine/iuploadgamestats.h"
#include "engine/ivoiceserver.h"
#include "host/core/hostapi.h"
#include "host/core/keptnodes.h"
#include "host/core/studiomodels.h"

// Voice routing: one bit per (receiver, sender) pair of client numbers 1 ..
// 64, all clear at start. "host_voice" prints, for each connected client of
// the clients given with SetClients, the clients it hears:
//   voice: 1 "alice" hears 2 3
//   voice: 2 "bob" hears nobody
class CHostClients;
class HOST_API CHostVoiceServer final : public IVoiceServer
{
public:
	static constexpr int MAX_VOICE_CLIENTS = 64;

	CHostVoiceServer();
	~CHostVoiceServer();
	CHostVoiceServer(const CHostVoiceServer &) = delete;
	CHostVoiceServer &operator=(const CHostVoiceServer &) = delete;

	bool GetClientListening(int receiver, int sender) override;
	bool SetClientListening(int receiver, int sender, bool listen) override;

	// The clients host_voice lists; giving them registers "host_voice" (none
	// unregisters it).
	void SetClients(const CHostClients *clients);
	// The "host_voice" lines.
	void PrintRouting() const;

private:
	static bool InRange(int client) { return client >= 1 && client <= MAX_VOICE_CLIENTS; }

	const CHostClients *m_pClients = nullptr;
	unsigned long long m_Hears[MAX_VOICE_CLIENTS + 1] = {};   // by receiver: bit sender-1
};

class HOST_API CHostStaticPropMgr final : public IStaticPropMgrServer
{
};

class HOST_API CHostPluginHelpers final : public IServerPluginHelpers
{
};

// Scene files: the cache keeps each scene file it was asked for (by
// FindOrLoadScene or StartAsyncLoading), name and bytes, read from the
// "GAME" search path once ('/' and '\\' alike). StartAsyncLoading answers
// at once, during the call: the bytes, marked binary when they begin with
// "xvcd" (the files zyrscene writes), or size 0 and no data for a missing
// file. OutputStatus prints "Scene file cache: %d scenes, %d bytes\n";
// Reload reads every kept file again.
class IFileSystem;
class HOST_API CHostSceneFileCache final : public ISceneFileCache
{
public:
	void SetFileSystem(IFileSystem *files) { m_pFiles = files; }

	void FindOrLoadScene(const char *sceneName) override;
	void OutputStatus() override;
	void Reload() override;
	void StartAsyncLoading(ISceneFileCacheCallback *callback, const char *sceneName) override;

	const std::vector<std::string> &SceneNames() const { return m_SceneNames; }
	int ReloadCount() const { return m_nReloads; }

private:
	// The index of the name's record, read when new; -1 for no name.
	int FindOrRead(const char *sceneName);
	std::string ReadScene(const std::string &name) const;

	IFileSystem *m_pFiles = nullptr;
	std::vector<std::string> m_SceneNames;
	std::vector<std::string> m_SceneBytes;  // beside m_SceneNames; empty: missing
	int m_nReloads = 0;
};

// Engine tools: nothing replaces the level's entity text.
class HOST_API CHostServerEngineTools final : public IServerEngineTools
{
public:
	const char *GetEntityData(const char *entityData) override { return entityData; }
};

class CHostWorld;
class CPhysicsCollision;
class CHostModelCache;

// Model table (server side): the loaded world's brush models (index 1 the
// world, n + 1 the brush model "*n"), then the other precached model paths
// right after the world's last brush model, up to MAX_MODEL_INDEX: indices
// travel as signed 11-bit values, so 1023 is the largest a client can
// receive. The first precached index is fixed by the first precache of a
// level and kept until ResetPrecache, so indices never move while a level
// runs. A precached path's record has the type its extension gives (".mdl"
// studio, ".vmt" and ".spr" sprite, any other bad). A studio model's data
// are loaded when it is precached (host/core/studiomodels.h): its render bounds
// are the model's box, and a refused or missing model has no studio header
// (and empty bounds). ResetPrecache empties the precached paths and frees
// the studio data when a map ends, moving the model cache's frame-unlock
// counter.
// The value of a material variable in material text ("$crackmaterial"
// "glass/cracked"): false when the text does not name it. Text of any
// content is read safely.
HOST_API bool FindMaterialVarText(const std::string &text, const char *variable, char *out, int outSize);

class HOST_API CHostModelInfo final : public IModelInfoServer, public IModelMaterials
{
public:
	static constexpr int MAX_MODEL_INDEX = 1023;

	CHostModelInfo() = default;
	~CHostModelInfo();
	CHostModelInfo(const CHostModelInfo &) = delete;
	CHostModelInfo &operator=(const CHostModelInfo &) = delete;

	void SetWorld(const CHostWorld *world) { m_pWorld = world; }
	// The service that builds brush models' collision models (null: none).
	void SetPhysicsCollision(CPhysicsCollision *collision) { m_pPhysicsCollision = collision; }
	// Where model files are read from, and the cache whose counter moves
	// when studio data are freed (either may be null).
	void SetFileSystem(IFileSystem *fileSystem)
	{
		m_pFileSystem = fileSystem;
		m_StudioModels.SetFileSystem(fileSystem);
	}
	void SetModelCache(CHostModelCache *cache) { m_pModelCache = cache; }
	CHostStudioModels &GetStudioModels() { return m_StudioModels; }
	// The index of a path, added to the table when new; -1 for an empty name
	// or a full table.
	int PrecacheModel(const char *name);
	// Empties the precached paths; the listener (the client's sprite data)
	// is told first, while the records still exist.
	void ResetPrecache();
	void SetPrecacheResetListener(std::function<void()> listener) { m_PrecacheResetListener = std::move(listener); }
	// The index the first precached path takes (or took) this level.
	int FirstPrecachedIndex() const;
	// "$frames" of a sprite path's material text (materials/<path>); 1 when
	// the file or the key is missing or out of range.
	int ReadSpriteFrameCount(const char *name);

	const EngineModel *GetModel(int modelIndex) override;
	int GetModelIndex(const char *name) override;
	int GetModelType(const EngineModel *model) override;
	void GetModelRenderBounds(const EngineModel *model, float *mins, float *maxs) override;
	const char *GetModelName(const EngineModel *model) override;
	// A sprite's frame count: "$frames" of its material text, 1 without it.
	int GetModelFrameCount(const EngineModel *model) override;
	// A brush model's collision data (CPhysicsCollision::BrushModelCollideSet)
	// and its first solid part; null for other models.
	const CPhysCollide *GetCollisionModel(int modelIndex) override;
	const PhysCollideSet *GetCollisionModelSet(int modelIndex) override;
	int GetModelContents(int modelIndex) override;
	// A brush model's materials: the distinct surface names of its drawn
	// (not "nodraw") sides, in the order the brushes name them.
	int GetModelMaterialCount(const EngineModel *model) override;
	const char *GetModelMaterialName(const EngineModel *model, int index) override;
	// Reads the variable from materials/NAME.tmat (only "$crackmaterial" is
	// looked for by the game).
	bool GetMaterialVarText(const char *material, const char *variable, char *out, int outSize) override;
	// A brush model's materials as the world render blends them: one is
	// translucent when its "$translucent" or "$additive" is non-zero or its
	// "$alpha" is below 1. Studio models carry no materials: opaque.
	bool IsTranslucent(const EngineModel *model) override;
	bool IsTranslucentTwoPass(const EngineModel *model) override;
	const StudioHeader *GetStudiomodel(const EngineModel *model) override;
	const VirtualModel *GetVirtualModel(const StudioHeader *header) override;
	const StudioHeader *FindStudioHeader(ModelCacheHandle handle) override;
	int GetAutoplayList(const StudioHeader *header, const uint16 **list) override;
	const uint8 *GetAnimBlock(const StudioHeader *header, int block) override;

private:
	const CHostWorld *m_pWorld = nullptr;
	IFileSystem *m_pFileSystem = nullptr;
	CPhysicsCollision *m_pPhysicsCollision = nullptr;
	CHostModelCache *m_pModelCache = nullptr;
	std::vector<EngineModel *> m_Precached;
	// The records of the last level's precache, with their names' room: the
	// next level's precaches fill them in.
	std::vector<EngineModel *> m_SpareModels;
	// Each precached model's slot by its name in lower case: the game asks
	// for indexes by name all the time, and a level precaches hundreds.
	std::unordered_map<std::string, size_t> m_PrecachedByName;
	CKeptNodes<std::unordered_map<std::string, size_t>> m_PrecachedByNameNodes;
	// The name being looked up, folded, and a sprite's material file and
	// text (kept for their room).
	std::string m_LookupName;
	std::string m_SpritePath;
	std::string m_SpriteText;
	int m_nFirstPrecached = 0;   // 0 until the level's first precache

	// The number of the model's materials that are translucent, and of all.
	void CountTranslucentMaterials(const EngineModel *model, int *translucent, int *total);
	std::function<void()> m_PrecacheResetListener;
	CHostStudioModels m_StudioModels;
};

// The model cache's nestable lock, and the frame-unlock counter of studio
// data (kind MDLCACHE_STUDIOHDR; no other kind keeps one), which moves when
// studio data are freed and which tests may move.
class HOST_API CHostModelCache final : public IModelCache
{
public:
	static constexpr int ASYNC_LOAD_KINDS = 8;

	void BeginLock() override;
	void EndLock() override;
	bool SetAsyncLoad(int kind, bool enabled) override;
	int *GetFrameUnlockCounterPtr(int kind) override
	{
		return kind == MDLCACHE_STUDIOHDR ? &m_nFrameUnlockCounter : nullptr;
	}
	void MoveFrameUnlockCounter() { ++m_nFrameUnlockCounter; }
	// Current nesting depth (0: unlocked).
	int GetLockDepth() const { return m_nLockDepth; }
	// Asynchronous loading of a kind (all start switched on).
	bool IsAsyncLoad(int kind) const { return kind >= 0 && kind < ASYNC_LOAD_KINDS && m_bAsyncLoad[kind]; }

private:
	int m_nLockDepth = 0;
	int m_nFrameUnlockCounter = 0;
	bool m_bAsyncLoad[ASYNC_LOAD_KINDS] = {true, true, true, true, true, true, true, true};
};

// Statistics upload: there is no upload service to reach; the host records
// that the connection was asked for.
class HOST_API CHostUploadGameStats final : public IUploadGameStats
{
public:
	void InitConnection() override;
	int GetInitConnectionCount() const { return m_nInitConnections; }
	// Counts the per-frame calls.
	void UpdateConnection() override { ++m_nUpdateConnections; }
	int GetUpdateConnectionCount() const { return m_nUpdateConnections; }

private:
	int m_nInitConnections = 0;
	int m_nUpdateConnections = 0;
};
