// The fixture of the map-logic tests: logic entities made from key lists,
// a probe entity ("probe") that records what their outputs send, and a
// clock that runs the logic entities' thinks and the event queue tick by
// tick as the server frame does.
//
//   class CounterTest : public LogicTest {};
//   TEST_F(CounterTest, Adds) {
//       auto *counter = MakeLogic<CMathCounter>("math_counter", 0, {{"OutValue", "probe,TakeAnything,,0,-1"}});
//       Input(counter, "Add", FloatValue(2.0f)); RunFor(0.015f); EXPECT_EQ(Log(), (Lines{"TakeAnything 2"})); }
//
// Global states are forgotten after each test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "iotest.h"
#include "spewcapture.h"
#include "server/core/level/globalstate.h"

using Lines = std::vector<std::string>;

class LogicTest : public IoTest
{
protected:
	void SetUp() override
	{
		IoTest::SetUp();
		// Late enough that a think scheduled in the past is still a real tick.
		m_Engine.Globals().m_nTickCount = 1000;
		m_Engine.Globals().m_flCurTime = TickToTime(1000);
		m_Engine.Globals().m_eLoadType = MapLoad_NewGame;
		// The probe's edict lies past the client slots, which stay free for
		// the players a test makes.
		m_Context.ReserveEdict(kProbeEdict);
		m_pProbe = Make<CIoTestEntity>("info_target", "probe");
	}
	void TearDown() override
	{
		GlobalState_Reset();
		IoTest::TearDown();
	}

	// An entity of the class named name (the classname when none), with its
	// spawn flags and keys, spawned; its thinks run in RunFor.
	template <class T>
	T *MakeLogic(const char *classname, int spawnflags, std::vector<std::pair<const char *, const char *>> keys,
		const char *name = nullptr)
	{
		T *entity = Make<T>(classname, name ? name : classname);
		entity->m_spawnflags = spawnflags;
		for (const auto &[key, value] : keys)
			EXPECT_TRUE(entity->ApplyKeyValue(key, value)) << key;
		entity->SpawnEntity();
		m_Logic.push_back(entity);
		return entity;
	}

	// Runs the ticks of the next seconds: due thinks of the logic entities,
	// then the queue, as the server frame does.
	void RunFor(float seconds)
	{
		CEngineGlobals &globals = m_Engine.Globals();
		const int last = globals.m_nTickCount + TimeToTick(seconds + 0.0001f);
		while (globals.m_nTickCount < last)
		{
			++globals.m_nTickCount;
			globals.m_flCurTime = TickToTime(globals.m_nTickCount);
			for (CBaseEntity *entity : m_Logic)
			{
				if (!entity->IsMarkedForDeletion())
					PhysicsRunDueThinks(entity, THINK_RUN_ALL);
			}
			g_EntityEventQueue.DeliverDueEvents();
		}
	}

	// The input from the probe, delivered at once (its outputs are queued).
	void Input(CBaseEntity *target, const char *input, variant_t value = variant_t())
	{
		target->ReceiveInput(input, m_pProbe, m_pProbe, value, 0);
	}

	// What the probe received, in order: each input's parameter, or the
	// input's name when it came without one.
	Lines Received() const
	{
		Lines names;
		for (const CIoTestEntity::Received &received : m_pProbe->m_Received)
			names.push_back(received.value.String() ? received.value.String() : received.input);
		return names;
	}

	// What the probe received, in order: "<input> <value as text>" (the
	// input alone for an empty value); emptied.
	Lines Log()
	{
		Lines lines;
		for (const CIoTestEntity::Received &received : m_pProbe->m_Received)
		{
			std::string line = received.input;
			if (received.value.FieldType() != FIELD_VOID)
				line += std::string(" ") + received.value.ToText();
			lines.push_back(line);
		}
		m_pProbe->m_Received.clear();
		return lines;
	}

	// What the capture holds but the input and output traces (developer
	// level 2), which every delivered input and fired output writes.
	static std::string Reported(const CSpewCapture &spew)
	{
		std::string text;
		for (const CSpewCapture::Entry &entry : spew.Entries())
		{
			if (entry.level < 2)
				text += entry.text;
		}
		return text;
	}

	static variant_t FloatValue(float value)
	{
		variant_t variant;
		variant.AssignFloat(value);
		return variant;
	}
	static variant_t StringValue(const char *text)
	{
		variant_t variant;
		variant.AssignString(MakePooledString(text));
		return variant;
	}
	static variant_t BoolValue(bool value)
	{
		variant_t variant;
		variant.AssignBool(value);
		return variant;
	}

	static constexpr int kProbeEdict = 100;
	CIoTestEntity *m_pProbe = nullptr;
	std::vector<CBaseEntity *> m_Logic;
};
