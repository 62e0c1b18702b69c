// The gtest fixture over the entity test context (entitytestcontext.h): the
// context with the test's engine (CFakeEngine, or the test's own kind derived
// from it, as m_Engine), and a tear-down that removes the entities made and
// expects no entity memory left.
//
//   class DoorTest : public EntityTest<>
//   {
//   protected:
//       void SetUp() override { m_Engine.Globals().m_flCurTime = 10.0f; }
//   };
//   TEST_F(DoorTest, Opens) { CDoor *door = Make<CDoor>("func_door", "door1"); ... }
//
// A fixture with cleanup of its own calls EntityTest::TearDown() (or
// RemoveEntities and ExpectNoLeftovers, when something must happen between
// them) from its TearDown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "spewcapture.h"
#include "tier1/convar.h"

template <class EngineT = CFakeEngine>
class EntityTest : public ::testing::Test
{
protected:
	EntityTest() : m_Context(std::make_unique<EngineT>()), m_Engine(static_cast<EngineT &>(m_Context.Engine())) {}

	void TearDown() override
	{
		m_Context.RemoveEntities();
		ExpectNoLeftovers();
	}

	void ExpectNoLeftovers() { EXPECT_EQ(m_Context.Leftovers(), "") << "entity memory left at the end of the test"; }

	// Runs the library's console command with the words (the command first);
	// what it printed.
	std::string RunCommand(const std::vector<std::string> &words)
	{
		CSpewCapture spew;
		m_Engine.SetCommand(words);
		static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()))->Run();
		m_Engine.SetCommand({});
		return spew.Text();
	}

	template <class T = CBaseEntity>
	T *Make(const char *classname, const char *name = nullptr)
	{
		return m_Context.Make<T>(classname, name);
	}

	CEntityTestContext m_Context;
	EngineT &m_Engine;
};
