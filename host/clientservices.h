// The engine services the host hands to the client library beside the ones
// it shares with the server (console, file system, traces, partition, string
// tables, sounds, model cache, game events, random stream, debug overlay,
// panel hooks, scene-file cache, sound emitter). Each implements the
// operations its interface declares today; those whose interfaces declare
// none yet are plain objects the client can connect to. The client tool
// hooks keep a record of the events the client told them.
#pragma once

#include <string>
#include <vector>

#include "engine/iavi.h"
#include "engine/iclientenginetools.h"
#include "engine/icolorcorrection.h"
#include "engine/iefx.h"
#include "engine/iengineclient.h"
#include "engine/igameuifuncs.h"
#include "engine/iinputsystem.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialsystemstub.h"
#include "engine/imodelinfo.h"
#include "engine/ishadowmgr.h"
#include "engine/istaticpropmgr.h"
#include "engine/ivmodelrender.h"
#include "engine/ivrenderview.h"
#include "host/hostapi.h"

class CHostClients;
class CHostConsole;

// Player information from the host's clients: the name and user id of a
// connected client.
class HOST_API CHostEngineClient final : public IEngineClient
{
public:
	void SetClients(const CHostClients *clients) { m_pClients = clients; }
	void SetConsole(CHostConsole *console) { m_pConsole = console; }
	bool GetPlayerInfo(int clientIndex, EnginePlayerInfo *info) override;
	int Cmd_Argc() override;
	const char *Cmd_Argv(int index) override;
	// Added to the host console's text (a newline ends it).
	void ClientCmd(const char *text) override;
	// The host queues no client events: it counts the calls.
	void FireEvents() override { ++m_nFireEventsCalls; }
	int FireEventsCalls() const { return m_nFireEventsCalls; }

private:
	int m_nFireEventsCalls = 0;
	const CHostClients *m_pClients = nullptr;
	CHostConsole *m_pConsole = nullptr;
};

// The host draws nothing: its model renderer keeps the instances and the
// number of decals each carries, so what the client asks can be checked.
class HOST_API CHostModelRender final : public IVModelRender
{
public:
	static constexpr int MAX_INSTANCES = 4096;

	ModelInstanceHandle_t CreateInstance(IClientRenderable *renderable) override;
	void DestroyInstance(ModelInstanceHandle_t instance) override;
	bool ChangeInstance(ModelInstanceHandle_t instance, IClientRenderable *renderable) override;
	void AddDecal(ModelInstanceHandle_t instance, const CTraceRay &ray, const Vector &decalUp, int decalIndex,
		int body, int maxLevelOfDetail) override;
	void RemoveAllDecals(ModelInstanceHandle_t instance) override;

	// The renderable of a live instance (null for none) and its decal count.
	IClientRenderable *RenderableOf(ModelInstanceHandle_t instance) const;
	int DecalCount(ModelInstanceHandle_t instance) const;
	int InstanceCount() const;

private:
	struct Instance
	{
		IClientRenderable *m_pRenderable = nullptr;
		int m_nDecals = 0;
	};
	bool IsLive(ModelInstanceHandle_t instance) const;
	std::vector<Instance> m_Instances;
};

// The dynamic lights (a fixed set, one per key) and the brush decals shot.
class HOST_API CHostEffects final : public IVEfx
{
public:
	static constexpr int MAX_DYNAMIC_LIGHTS = 32;

	DynamicLight *AllocateDynamicLight(int key) override;
	void ShootBrushDecal(int decalIndex, int entityIndex, const EngineModel *model, const Vector &origin,
		const QAngle &angles, const Vector &position, const Vector &direction) override;

	// The light of a key (null when it has none) and the decals shot.
	const DynamicLight *FindDynamicLight(int key) const;
	int BrushDecalCount() const { return m_nBrushDecals; }

private:
	DynamicLight m_Lights[MAX_DYNAMIC_LIGHTS] = {};
	bool m_bInUse[MAX_DYNAMIC_LIGHTS] = {};
	int m_nBrushDecals = 0;
};

// Counts the brush models drawn.
class HOST_API CHostRenderView final : public IVRenderView
{
public:
	void DrawBrushModel(IClientEntity *entity, const EngineModel *model, const Vector &origin, const QAngle &angles,
		bool sort) override
	{
		++m_nBrushModelsDrawn;
	}
	int BrushModelsDrawn() const { return m_nBrushModelsDrawn; }

private:
	int m_nBrushModelsDrawn = 0;
};

// The client's view of the host's model table (the server's records). No
// model the host loads runs material proxies or is translucent.
class HOST_API CHostModelInfoClient final : public IModelInfoClient
{
public:
	void SetModelInfo(IModelInfoServer *modelInfo) { m_pModelInfo = modelInfo; }

	const EngineModel *GetModel(int modelIndex) override;
	int GetModelIndex(const char *name) override;
	const char *GetModelName(const EngineModel *model) override;
	int GetModelType(const EngineModel *model) override;
	void GetModelRenderBounds(const EngineModel *model, Vector &mins, Vector &maxs) override;
	float GetModelRadius(const EngineModel *model) override;
	bool ModelHasMaterialProxy(const EngineModel *model) override { return false; }
	void RecomputeTranslucency(const EngineModel *model) override {}
	bool IsTranslucent(const EngineModel *model) override { return false; }
	bool IsTranslucentTwoPass(const EngineModel *model) override { return false; }

private:
	IModelInfoServer *m_pModelInfo = nullptr;
};

class HOST_API CHostShadowMgr final : public IShadowMgr
{
};

class HOST_API CHostStaticPropMgrClient final : public IStaticPropMgrClient
{
};

class HOST_API CHostGameUIFuncs final : public IGameUIFuncs
{
};

class HOST_API CHostAvi final : public IAvi
{
};

class HOST_API CHostMaterialSystemStub final : public IMaterialSystemStub
{
};

class HOST_API CHostInputSystem final : public IInputSystem
{
};

class HOST_API CHostMaterialSystemHardwareConfig final : public IMaterialSystemHardwareConfig
{
};

class HOST_API CHostColorCorrectionSystem final : public IColorCorrectionSystem
{
};

// The material system until the host renders: no material or texture is
// known (finds answer null), and nothing is created.
class HOST_API CHostMaterialSystem final : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *name, const char *textureGroup, bool complain,
		const char *complainPrefix) override
	{
		return nullptr;
	}
	IMaterial *CreateMaterial(const char *name, KeyValues *keyValues) override { return nullptr; }
	ITexture *FindTexture(const char *name, const char *textureGroup, bool complain) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *name, const char *textureGroup, int width, int height,
		int imageFormat, int textureFlags) override
	{
		return nullptr;
	}
	ITexture *CreateRenderTargetTexture(int width, int height, int sizeMode, int imageFormat, int depthMode,
		uint32 textureFlags, bool flag) override
	{
		return nullptr;
	}
};

// The client's tool hooks: each event the client reports is kept by name
// ("LevelStartBeforeEntities", ...), in order.
class HOST_API CHostClientEngineTools final : public IClientEngineTools
{
public:
	void LevelStartBeforeEntities() override { m_Events.push_back("LevelStartBeforeEntities"); }
	void LevelStartAfterEntities() override { m_Events.push_back("LevelStartAfterEntities"); }
	void LevelEndBeforeEntities() override { m_Events.push_back("LevelEndBeforeEntities"); }
	void LevelEndAfterEntities() override { m_Events.push_back("LevelEndAfterEntities"); }
	void PreRender() override { m_Events.push_back("PreRender"); }
	void PostRender() override { m_Events.push_back("PostRender"); }

	const std::vector<std::string> &GetEvents() const { return m_Events; }
	void ClearEvents() { m_Events.clear(); }

private:
	std::vector<std::string> m_Events;
};
