// The engine interfaces the server library uses, filled once at start-up
// (CServerGameDLL::InitLibrary) and read by every server subsystem. Optional
// ones may stay null; users check them.
#pragma once

#include "engine/edict.h"
#include "game_shared/core/modelcachelock.h"

class IEngineServer;
class IVoiceServer;
class ICvar;
class INetworkStringTableContainer;
class IStaticPropMgrServer;
class IUniformRandomStream;
class IEngineSound;
class ISpatialPartition;
class IModelInfoServer;
class IEngineTrace;
class IFileSystem;
class IGameEventManager;
class IDataCache;
class ISoundEmitterSystem;
class IUploadGameStats;
class IModelCache;
class IServerPluginHelpers;
class ISceneFileCache;
class IEngineVGui;
class IServerEngineTools;
class IDebugOverlay;
class IPhysicsCollision;

extern IEngineServer *engine;
extern IVoiceServer *g_pVoiceServer;
extern INetworkStringTableContainer *networkstringtable;
extern IStaticPropMgrServer *staticpropmgr;
extern IUniformRandomStream *random_stream;
extern IEngineSound *enginesound;
extern ISpatialPartition *partition;
extern IModelInfoServer *modelinfo;
extern IEngineTrace *enginetrace;
extern IGameEventManager *gameeventmanager;
extern IDataCache *datacache;
extern ISoundEmitterSystem *soundemitterbase;
extern IUploadGameStats *gamestatsuploader;
extern IModelCache *mdlcache;
extern IServerPluginHelpers *serverpluginhelpers;
extern ISceneFileCache *scenefilecache;
extern IEngineVGui *enginevgui;
extern IServerEngineTools *serverenginetools;
extern IDebugOverlay *debugoverlay;
// The physics engine's collision models ("VPhysicsCollision007"), filled when
// the physics code connects to the physics engine; null until then.
extern IPhysicsCollision *g_pCollisionModels;
// The console-variable interface and the file system are the foundation
// library's g_pCVar and g_pFullFileSystem (tier1/appsystems.h).

// The engine globals block, as handed in, and the shared change-tracking block.
extern CEngineGlobals *gpGlobals;
extern CSharedEdictChangeInfo *g_pSharedChangeInfo;
