/*
 * Defines the client's shared engine pointers and start-up flags, which are null or false until
 * start-up fills them; code that may run earlier, or without a service, has to test the pointer.
 */
#include "client/core/engineinterfaces.h"

#include "vstdlib/random.h"

IEngineClient *engine = nullptr;
IVModelRender *modelrender = nullptr;
IVEfx *effects = nullptr;
IEngineTrace *enginetrace = nullptr;
IVRenderView *render = nullptr;
IDebugOverlay *debugoverlay = nullptr;
IDataCache *datacache = nullptr;
IModelCache *mdlcache = nullptr;
IModelInfoClient *modelinfoclient = nullptr;
IEngineVGui *enginevgui = nullptr;
INetworkStringTableContainer *networkstringtable = nullptr;
ISpatialPartition *partition = nullptr;
IShadowMgr *shadowmgr = nullptr;
IStaticPropMgrClient *staticpropmgr = nullptr;
IEngineSound *enginesound = nullptr;
IUniformRandomStream *random_stream = nullptr;
IGameUIFuncs *gameuifuncs = nullptr;
IGameEventManager *gameeventmanager = nullptr;
ISoundEmitterSystem *soundemitterbase = nullptr;
IAvi *avi = nullptr;
ISceneFileCache *scenefilecache = nullptr;
IMaterialSystemStub *g_pMaterialStub = nullptr;
IMatSystemSurface *g_pMatSystemSurface = nullptr;

CEngineGlobals *gpGlobals = nullptr;

namespace
{
CGaussianRandomStream s_GaussianRandomStream;
}
// The address of a static object is a constant, so this pointer is set before any constructor runs
// and needs no start-up step.
CGaussianRandomStream *randomgaussian = &s_GaussianRandomStream;

bool g_bTextMode = false;
bool g_MakingDevShots = false;
