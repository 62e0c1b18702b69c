// The fixture of the input/output tests, over the entity test context, with
// CIoTestEntity as the entity made by default.
#pragma once

#include "entitytest.h"
#include "iotestentity.h"
#include "server/core/io/eventqueue.h"

// Entities with edicts in the global list and a current time; after each
// test the I/O pause state is reset and the entity test context removes the
// entities, empties the queue and checks that every pooled record is back.
class IoTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
	}

	void TearDown() override
	{
		g_bEntityIOPaused = false;
		g_nEntityIOStepBudget = 0;
		EntityTest::TearDown();
	}

	template <class T = CIoTestEntity>
	T *Make(const char *classname, const char *name = nullptr)
	{
		return m_Context.Make<T>(classname, name);
	}

	void SetTime(float time) { m_Engine.Globals().m_flCurTime = time; }
};
