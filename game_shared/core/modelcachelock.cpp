// The model cache's lock scope.
#include "game_shared/core/modelcachelock.h"

#include "engine/imdlcache.h"

// The model cache of the library that compiles this code (null until its
// start-up connects it).
extern IModelCache *mdlcache;

CModelCacheLock::CModelCacheLock() : m_pCache(mdlcache)
{
	if (m_pCache)
		m_pCache->BeginLock();
}

CModelCacheLock::~CModelCacheLock()
{
	if (m_pCache)
		m_pCache->EndLock();
}
