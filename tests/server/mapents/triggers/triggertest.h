// The fixture of the trigger tests: the mover fixture's brush models, probe
// and tick loop, plus players and stand-in characters to touch with. Touches
// are driven directly (Enter, Stay, Leave call the trigger's touch entries as
// the touch machinery does), so a test decides exactly who overlaps when.
//
//   auto *trigger = SpawnTrigger<CTriggerMultiple>("trigger_multiple", SF_TRIGGER_ALLOW_CLIENTS, {});
//   CBasePlayer *player = Player(1); Enter(trigger, player); RunFor(0.1f);
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "game_shared/entity/entitydataobjects.h"
#include "movertest.h"
#include "server/animation/baseanimating.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"

class TriggerTest : public MoverTest
{
protected:
	void SetUp() override
	{
		MoverTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 2;
		// Touch links live in the data-object stores: a suite run alone
		// must not depend on an earlier one having made them.
		g_DataObjectAccessSystem.InitSystem();
	}

	// A trigger of the class over a 64-unit box at the origin, its spawn
	// flags and keys applied before it spawns.
	template <class T>
	T *SpawnTrigger(const char *classname, int spawnflags, const std::vector<std::pair<std::string, std::string>> &keys,
		const char *name = nullptr)
	{
		const std::string model = BrushModel(Vector(-32, -32, -32), Vector(32, 32, 32));
		std::vector<std::pair<std::string, std::string>> all = keys;
		all.insert(all.begin(), {"spawnflags", std::to_string(spawnflags)});
		return Spawn<T>(classname, name, all, model);
	}

	// The player of the client slot (its edict reserved), at the origin.
	CBasePlayer *Player(int slot, const Vector &origin = Vector(0, 0, 0))
	{
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->m_fFlags |= FL_CLIENT;
		player->SetAbsoluteOrigin(origin);
		player->m_takedamage = 2;
		player->m_iHealth = 100;
		player->m_iMaxHealth = 100;
		player->m_lifeState = 0;
		return player;
	}

	// An entity with the AI-character flag (no AI of its own).
	CBaseEntity *Character(const char *name = nullptr)
	{
		CBaseEntity *entity = Make<CIoTestEntity>("info_target", name);
		entity->m_fFlags |= FL_NPC;
		return entity;
	}

	// Through the trigger's touch links, as the touch check does: the first
	// link starts the touch (TouchBegins, HandleTouch), each confirmation
	// touches again (HandleTouch), unlinking ends it (TouchEnds).
	static void Enter(CBaseEntity *trigger, CBaseEntity *other) { trigger->LinkTouch(other); }
	static void Stay(CBaseEntity *trigger, CBaseEntity *other) { trigger->LinkTouch(other); }
	static void Leave(CBaseEntity *trigger, CBaseEntity *other) { UnlinkToucher(other, trigger); }

	// The output connection "probe,TakeString,<text>,0,-1".
	static std::string To(const char *text) { return std::string("probe,TakeString,") + text + ",0,-1"; }

	CTestGameRules m_Rules;
};
