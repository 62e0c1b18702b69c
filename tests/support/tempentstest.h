// A temp-entity manager of its own for a test, with the engine it needs:
// client globals at time 10 (8 clients, frame time 0.1 s), an engine client
// in the game, the fake model information (2 a studio model, 3 a sprite of
// m_Models.m_nSpriteFrames frames) and g_pTempEntityManager pointing at the
// test's manager; everything is put back (and every entity freed) after.
//
//   CTempEntsTestScope scope;
//   C_LocalTempEntity *shell = scope.m_Manager.AllocTent(Vector(0, 0, 0), scope.Studio());
#pragma once

#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/localtempentity.h"
#include "client/effects/tempents.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "testglobals.h"

class CTempEntsTestScope
{
public:
	CTempEntsTestScope() : m_pSavedEngine(engine), m_pSavedModels(modelinfoclient), m_pSavedManager(g_pTempEntityManager)
	{
		m_Globals->m_flFrameTime = 0.1f;
		engine = &m_Engine;
		modelinfoclient = &m_Models;
		g_pTempEntityManager = &m_Manager;
	}
	~CTempEntsTestScope()
	{
		m_Manager.FreeAll();
		g_pTempEntityManager = m_pSavedManager;
		modelinfoclient = m_pSavedModels;
		engine = m_pSavedEngine;
	}
	CTempEntsTestScope(const CTempEntsTestScope &) = delete;
	CTempEntsTestScope &operator=(const CTempEntsTestScope &) = delete;

	const EngineModel *Studio() { return m_Models.GetModel(2); }
	const EngineModel *Sprite() { return m_Models.GetModel(3); }
	// The active entities, oldest first.
	std::vector<C_LocalTempEntity *> Active() const
	{
		std::vector<C_LocalTempEntity *> list;
		const auto &tents = m_Manager.ActiveTents();
		for (unsigned short i = tents.Head(); i != tents.InvalidIndex(); i = tents.Next(i))
			list.push_back(tents[i]);
		return list;
	}
	// Sets the time and runs one frame of the manager.
	void RunFrameAt(float time, float frameTime)
	{
		m_Globals->m_flCurTime = time;
		m_Globals->m_flFrameTime = frameTime;
		m_Manager.RunFrame();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 0, 8};
	CFakeEngineClient m_Engine;
	CFakeModelInfoClient m_Models;
	CTempEnts m_Manager;

private:
	IEngineClient *m_pSavedEngine;
	IModelInfoClient *m_pSavedModels;
	ITempEnts *m_pSavedManager;
};
