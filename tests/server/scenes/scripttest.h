// The fixture of the scripted-entity tests: plain NPCs (the NPC tests'
// level and clock) and a probe that records the outputs sent to it
// ("probe,TakeAnything,<what>,0,-1" delivers <what>).
#pragma once

#include <initializer_list>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "../ai/npctest.h"
#include "iotestentity.h"
#include "server/core/gameinterface.h"
#include "server/core/io/eventqueue.h"

using Lines = std::vector<std::string>;
using Keys = std::vector<std::pair<const char *, const char *>>;

class ScriptTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pProbe = Make<CIoTestEntity>("info_target", "probe");
	}
	void TearDown() override
	{
		developer.Revert();
		NpcTest::TearDown();
	}

	// An entity of the class with its spawn flags and keys, spawned.
	template <class T>
	T *MakeKeyed(const char *classname, const char *name, Keys keys, int spawnflags = 0)
	{
		T *entity = Make<T>(classname, name);
		entity->m_spawnflags = spawnflags;
		for (const auto &[key, value] : keys)
			EXPECT_TRUE(entity->ApplyKeyValue(key, value)) << key;
		entity->SpawnEntity();
		return entity;
	}
	// The keys with each output sent to the probe under its own name.
	static Keys Outputs(Keys keys, std::initializer_list<const char *> outputs)
	{
		for (const char *output : outputs)
			keys.emplace_back(output, Probe(output));
		return keys;
	}
	static const char *Probe(const char *what)
	{
		static std::list<std::string> texts;
		texts.push_back(std::string("probe,TakeAnything,") + what + ",0,-1");
		return texts.back().c_str();
	}
	void Input(CBaseEntity *target, const char *input) { target->ReceiveInput(input, m_pProbe, m_pProbe, variant_t(), 0); }

	// The outputs delivered so far, in order; emptied.
	Lines Fired()
	{
		g_EntityEventQueue.DeliverDueEvents();
		Lines lines;
		for (const CIoTestEntity::Received &received : m_pProbe->m_Received)
			lines.push_back(received.value.String() ? received.value.String() : received.input);
		m_pProbe->m_Received.clear();
		return lines;
	}
	// One AI step's schedule work for the NPC, its state chosen first.
	void Step(CAI_BaseNPC *npc)
	{
		npc->m_bConditionsGathered = true;
		if (npc->m_IdealNPCState != npc->m_NPCState)
			npc->SetState(npc->m_IdealNPCState);
		npc->MaintainSchedule();
	}
	void NextTick() { SetTick(m_Engine.Globals().m_nTickCount + 1); }

	CIoTestEntity *m_pProbe = nullptr;
};

