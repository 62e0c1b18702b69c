/*
 * Defines the server library's shared interface pointers, each null until something stores to it,
 * so code that runs before start-up has filled them, such as a static constructor, finds null
 * here.
 */
#include "server/core/engineinterfaces.h"

#include "engine/imodelinfo.h"
#include "engine/imodelmaterials.h"

IEngineServer *engine = nullptr;
IVoiceServer *g_pVoiceServer = nullptr;
INetworkStringTableContainer *networkstringtable = nullptr;
IStaticPropMgrServer *staticpropmgr = nullptr;
IUniformRandomStream *random_stream = nullptr;
IEngineSound *enginesound = nullptr;
ISpatialPartition *partition = nullptr;
IModelInfoServer *modelinfo = nullptr;
// The shared animation code reads models through the server's model information.
IModelInfo *StudioModelInfo()
{
	// Converting to the base interface needs the complete class, which is why imodelinfo.h is
	// included. The result is null while modelinfo is unset.
	return modelinfo;
}
IModelMaterials *modelmaterials = nullptr;
IEngineTrace *enginetrace = nullptr;
IGameEventManager *gameeventmanager = nullptr;
IDataCache *datacache = nullptr;
ISoundEmitterSystem *soundemitterbase = nullptr;
IUploadGameStats *gamestatsuploader = nullptr;
IModelCache *mdlcache = nullptr;
IServerPluginHelpers *serverpluginhelpers = nullptr;
ISceneFileCache *scenefilecache = nullptr;
IEngineVGui *enginevgui = nullptr;
IServerEngineTools *serverenginetools = nullptr;
IDebugOverlay *debugoverlay = nullptr;
IPhysicsCollision *g_pCollisionModels = nullptr;

CEngineGlobals *gpGlobals = nullptr;
CSharedEdictChangeInfo *g_pSharedChangeInfo = nullptr;
