// The fixture of the map effect entities' tests: the trigger fixture (probe,
// players, characters, brush models, the tick loop of the entities it
// spawned), with precaching allowed, a seeded random stream of the engine,
// fixed-point targets, and a tick loop over every entity of the list (for
// the entities the effect entities make themselves: gibs, sprites, trails,
// which the tear-down removes with the rest).
//
//   class GunfireTest : public EffectEntityTest {};
//   TEST_F(GunfireTest, ...) { Target("t", Vector(256, 0, 0)); auto *gun = Spawn<CEnvGunfire>(...); RunAll(1.0f); }
#pragma once

#include <string>
#include <vector>

#include "../mapents/triggers/triggertest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "vstdlib/random.h"

class EffectEntityTest : public TriggerTest
{
protected:
	void SetUp() override
	{
		TriggerTest::SetUp();
		m_Random.SetSeed(7);
		m_pSavedRandom = random_stream;
		random_stream = &m_Random;
		SetPrecacheAllowed(true);
	}
	// Entities the effect entities made (gibs, sprites, cans) go with the
	// test's own.
	void TearDown() override
	{
		SetPrecacheAllowed(false);
		random_stream = m_pSavedRandom;
		m_Context.RemoveListedEntities();
		TriggerTest::TearDown();
	}

	// A fixed point (an info_target without a model) of that name.
	CBaseEntity *Target(const char *name, const Vector &origin)
	{
		CBaseEntity *target = Make<CIoTestEntity>("info_target", name);
		target->SetAbsoluteOrigin(origin);
		return target;
	}

	// Whole ticks for the seconds over every entity in the list (thinks and
	// moves), then the due events, then the delete list.
	void RunAll(float seconds)
	{
		CEngineGlobals &globals = m_Engine.Globals();
		const int last = globals.m_nTickCount + TimeToTick(seconds + 0.0001f);
		while (globals.m_nTickCount < last)
		{
			++globals.m_nTickCount;
			globals.m_flCurTime = TickToTime(globals.m_nTickCount);
			std::vector<CHandle<CBaseEntity>> entities;
			for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
				entities.emplace_back(entity);
			for (const CHandle<CBaseEntity> &handle : entities)
			{
				CBaseEntity *entity = handle.Get();
				if (entity && !entity->IsMarkedForDeletion())
					entity->PhysicsSimulate();
			}
			g_EntityEventQueue.DeliverDueEvents();
			gEntList.CleanupDeleteList();
		}
	}

	CUniformRandomStream m_Random;
	IUniformRandomStream *m_pSavedRandom = nullptr;
};
