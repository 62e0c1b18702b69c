// A client animation fixture: the host's model table, model cache, effects
// and model renderer bound to the client library's pointers, with the client
// clock at 10 s. Make() gives a C_BaseAnimating (or a subclass) on a
// precached model, in the entity list at index 200, 201, ... and in the leaf
// system, deleted with the fixture:
//   C_BaseAnimating *walker = Make("models/walker.mdl");
//   walker->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now());
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/game/thermopticmaterial.h"
#include "client/view/viewrender.h"
#include "engine/iefx.h"
#include "engine/imodelinfo.h"
#include "engine/ivmodelrender.h"
#include "host/core/enginehost.h"
#include "vstdlib/random.h"

class ClientAnimationTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSaved = {modelinfoclient, mdlcache, gpGlobals, effects, modelrender, random_stream};
		modelinfoclient = static_cast<IModelInfoClient *>(
			CEngineHost::ClientFactory(MODELINFO_CLIENT_INTERFACE_VERSION, nullptr));
		mdlcache = &m_Host.GetModelCache();
		effects = static_cast<IVEfx *>(CEngineHost::ClientFactory(VENGINE_EFFECTS_INTERFACE_VERSION, nullptr));
		modelrender =
			static_cast<IVModelRender *>(CEngineHost::ClientFactory(VENGINE_HUDMODEL_INTERFACE_VERSION, nullptr));
		gpGlobals = &m_Host.GetClientGlobals();
		gpGlobals->m_flCurTime = 10.0f;
		gpGlobals->m_flRealTime = 10.0f;
		gpGlobals->m_flFrameTime = 0.015f;
		C_BaseAnimating::SetBoneAccessRights(true, true);
		// A camouflaged draw makes the library's refraction material in the
		// test's material system: each test starts without one.
		m_SavedThermoptic = TheThermopticMaterial();
		TheThermopticMaterial() = CThermopticMaterial();
	}
	void TearDown() override
	{
		for (C_BaseAnimating *entity : m_Entities)
		{
			entity->LeaveLeafSystem();
			delete entity;
		}
		C_BaseAnimating::SetBoneAccessRights(false, false);
		TheThermopticMaterial() = m_SavedThermoptic;
		modelinfoclient = m_pSaved.m_pModels;
		mdlcache = m_pSaved.m_pCache;
		gpGlobals = m_pSaved.m_pGlobals;
		effects = m_pSaved.m_pEffects;
		modelrender = m_pSaved.m_pRender;
		random_stream = m_pSaved.m_pRandom;
	}

	float Now() const { return gpGlobals->m_flCurTime; }
	int Precache(const char *path) { return m_Host.GetEngineServer().PrecacheModel(path, true); }

	template <class T = C_BaseAnimating>
	T *Make(const char *model)
	{
		T *entity = new T;
		entity->InitNetworkedEntity(FIRST_INDEX + static_cast<int>(m_Entities.size()), 1);
		m_Entities.push_back(entity);
		entity->SetModelByNumber(Precache(model));
		entity->EnterLeafSystem(0);
		return entity;
	}

	static constexpr int FIRST_INDEX = 200;
	CEngineHost m_Host;
	std::vector<C_BaseAnimating *> m_Entities;
	struct Saved
	{
		IModelInfoClient *m_pModels;
		IModelCache *m_pCache;
		CEngineGlobals *m_pGlobals;
		IVEfx *m_pEffects;
		IVModelRender *m_pRender;
		IUniformRandomStream *m_pRandom;
	} m_pSaved = {};
	CThermopticMaterial m_SavedThermoptic;
};
