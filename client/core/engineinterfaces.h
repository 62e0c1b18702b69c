// The engine interfaces the client library uses, filled once at start-up
// (CHLClient::InitLibrary) and read by every client subsystem. The console
// variables, the file system, the material system, the input system, the
// hardware configuration and the colour-correction system are the
// foundation library's pointers (tier1/appsystems.h).
#pragma once

#include "engine/edict.h"
#include "game_shared/core/modelcachelock.h"

class IEngineClient;
class IVModelRender;
class IVEfx;
class IEngineTrace;
class IVRenderView;
class IDebugOverlay;
class IDataCache;
class IModelCache;
class IModelInfoClient;
class IEngineVGui;
class INetworkStringTableContainer;
class ISpatialPartition;
class IShadowMgr;
class IStaticPropMgrClient;
class IEngineSound;
class IUniformRandomStream;
class IGameUIFuncs;
class IGameEventManager;
class ISoundEmitterSystem;
class IAvi;
class ISceneFileCache;
class IMaterialSystemStub;
class IMatSystemSurface;
class CGaussianRandomStream;

// The twenty interfaces start-up requires, in the order it asks for them
// (the file system is g_pFullFileSystem).
extern IEngineClient *engine;
extern IVModelRender *modelrender;
extern IVEfx *effects;
extern IEngineTrace *enginetrace;
extern IVRenderView *render;
extern IDebugOverlay *debugoverlay;
extern IDataCache *datacache;
extern IModelCache *mdlcache;
extern IModelInfoClient *modelinfoclient;
extern IEngineVGui *enginevgui;
extern INetworkStringTableContainer *networkstringtable;
extern ISpatialPartition *partition;
extern IShadowMgr *shadowmgr;
extern IStaticPropMgrClient *staticpropmgr;
extern IEngineSound *enginesound;
extern IUniformRandomStream *random_stream;
extern IGameUIFuncs *gameuifuncs;
extern IGameEventManager *gameeventmanager;
extern ISoundEmitterSystem *soundemitterbase;
// Required after them: the video interface and the scene-file cache (the
// input system is g_pInputSystem).
extern IAvi *avi;
extern ISceneFileCache *scenefilecache;
// Optional: the material system's stub (null when the engine has none).
extern IMaterialSystemStub *g_pMaterialStub;
// The panel system's drawing surface.
extern IMatSystemSurface *g_pMatSystemSurface;

// The client's global-variables block, as handed in (its m_bClient is true).
extern CEngineGlobals *gpGlobals;

// Normally distributed numbers drawn from the engine's random stream.
extern CGaussianRandomStream *randomgaussian;

// Set from the command line at start-up: "-textmode" (no panels drawn) and
// "-makedevshots" (developer screenshots).
extern bool g_bTextMode;
extern bool g_MakingDevShots;
