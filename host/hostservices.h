// The smaller engine services the host hands to the server library. Each
// implements the operations its interface declares today; the ones whose
// interfaces declare none yet are plain objects the server can connect to.
//
// The trace service and the spatial partition have their own files
// (host/tracer.h, host/spatialpartition.h).
#pragma once

#include "engine/idatacache.h"
#include "engine/idebugoverlay.h"
#include "engine/ienginesound.h"
#include "engine/ienginevgui.h"
#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "engine/inetworkstringtable.h"
#include "engine/iscenefilecache.h"
#include "engine/iserverenginetools.h"
#include "engine/iserverplugin.h"
#include "engine/isoundemittersystem.h"
#include "engine/istaticpropmgr.h"
#include "engine/iuploadgamestats.h"
#include "engine/ivoiceserver.h"
#include "host/hostapi.h"

class HOST_API CHostVoiceServer final : public IVoiceServer
{
};

// Networked string tables: none exist until the server creates them.
class HOST_API CHostStringTables final : public INetworkStringTableContainer
{
public:
	INetworkStringTable *FindTable(const char *name) override { return nullptr; }
};

class HOST_API CHostStaticPropMgr final : public IStaticPropMgrServer
{
};

class HOST_API CHostEngineSound final : public IEngineSound
{
};

class HOST_API CHostDataCache final : public IDataCache
{
};

class HOST_API CHostPluginHelpers final : public IServerPluginHelpers
{
};

class HOST_API CHostSceneFileCache final : public ISceneFileCache
{
};

class HOST_API CHostServerEngineTools final : public IServerEngineTools
{
};

class HOST_API CHostDebugOverlay final : public IDebugOverlay
{
};

class CWorld;

// Model table (server side): the loaded world's brush models (index 1 the
// world, n + 1 the brush model "*n"); nothing else yet.
class HOST_API CHostModelInfo final : public IModelInfoServer
{
public:
	void SetWorld(const CWorld *world) { m_pWorld = world; }

	const EngineModel *GetModel(int modelIndex) override;
	int GetModelIndex(const char *name) override;
	int GetModelType(const EngineModel *model) override;
	void GetModelRenderBounds(const EngineModel *model, float *mins, float *maxs) override;
	const char *GetModelName(const EngineModel *model) override;

private:
	const CWorld *m_pWorld = nullptr;
};

// The model cache's nestable lock.
class HOST_API CHostModelCache final : public IModelCache
{
public:
	void BeginLock() override;
	void EndLock() override;
	// Current nesting depth (0: unlocked).
	int GetLockDepth() const { return m_nLockDepth; }

private:
	int m_nLockDepth = 0;
};

// Sound scripts: connecting needs an engine factory.
class HOST_API CHostSoundEmitter final : public ISoundEmitterSystem
{
public:
	bool Connect(InterfaceFactory factory) override;
	bool IsConnected() const { return m_Factory != nullptr; }

private:
	InterfaceFactory m_Factory = nullptr;
};

// Statistics upload: there is no upload service to reach; the host records
// that the connection was asked for.
class HOST_API CHostUploadGameStats final : public IUploadGameStats
{
public:
	void InitConnection() override;
	int GetInitConnectionCount() const { return m_nInitConnections; }

private:
	int m_nInitConnections = 0;
};

// Panel hooks: the engine's root panels, one per kind 0..PANEL_KIND_COUNT-1
// (kind 2 holds the client library's panels, kind 5 the server library's).
class HOST_API CHostEngineVGui final : public IEngineVGui
{
public:
	static constexpr int PANEL_KIND_COUNT = 7;

	// A non-zero handle per existing kind; 0 for any other kind.
	uintp GetPanel(int kind) override;
};
