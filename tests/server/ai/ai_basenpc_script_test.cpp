#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "npctest.h"
#include "server/core/level/entitylist.h"
#include "server/player/baseplayer.h"
#include "server/scenes/sceneentity.h"
#include "testworld.h"

namespace
{
class NpcScriptTest : public NpcTest
{
protected:
	// A solid block around (200, 0, 0): a mark there leaves no room.
	CTestWorld m_World{"box 180 -20 -10 220 20 90\n"};
};

TEST_F(NpcScriptTest, SceneNamesResolveToTheNpcItsEnemyOrTheSingleHost)
{
	ASSERT_EQ(m_World.Problems(), 0);
	CBasePlayer *host = MakePlayer(Vector(-100, 0, 0));
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "speaker");
	CAI_BaseNPC *enemy = MakeNpc(Vector(300, 0, 0), 0.0f, "foe");
	npc->ChangeEnemy(enemy, false);
	for (const auto &[name, expected] : std::vector<std::pair<const char *, CBaseEntity *>>{
			 {"!player", host}, {"!PLAYER", host}, {"!friend", host}, {"!nearestfriend", host}, {"Player", host},
			 {"!enemy", enemy}, {"!self", npc}, {"!target1", npc}, {"self", npc}, {"foe", enemy}, {"nobody", nullptr},
			 {"", nullptr}})
		EXPECT_EQ(npc->ResolveSceneTargetName(name, nullptr), expected) << name;

	// With more than one client slot no name means the host.
	m_Engine.Globals().m_nMaxClients = 2;
	for (const char *name : {"!player", "!friend", "Player"})
		EXPECT_EQ(npc->ResolveSceneTargetName(name, nullptr), nullptr) << name;
	m_Engine.Globals().m_nMaxClients = 1;
}

TEST_F(NpcScriptTest, ANameSharedByThreeEntitiesPicksAmongAllThree)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "speaker");
	std::set<CBaseEntity *> named;
	for (int i = 0; i < 3; ++i)
		named.insert(Make("info_target", "spot"));
	std::set<CBaseEntity *> seen;
	for (int i = 0; i < 200 && seen.size() < 3; ++i)
		seen.insert(npc->ResolveSceneTargetName("spot", nullptr));
	EXPECT_EQ(seen, named);
}

TEST_F(NpcScriptTest, TheMarkFilterPassesOverMarksWhereTheActorDoesNotFit)
{
	ASSERT_EQ(m_World.Problems(), 0);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "actor");
	CBaseEntity *blocked = Make("info_target", "mark");
	blocked->SetAbsoluteOrigin(Vector(200, 0, 0));
	CBaseEntity *open = Make("info_target", "mark");
	open->SetAbsoluteOrigin(Vector(0, 200, 0));

	CSceneFindMarkFilter filter;
	filter.SetActor(npc);
	EXPECT_EQ(npc->ResolveSceneTargetName("mark", &filter), open);
	EXPECT_EQ(filter.FirstMarkSeen(), blocked);

	// No mark fits: nothing resolves, and the first mark examined remains
	// for the caller to fall back on.
	open->SetAbsoluteOrigin(Vector(205, 0, 0));
	CSceneFindMarkFilter none;
	none.SetActor(npc);
	EXPECT_EQ(npc->ResolveSceneTargetName("mark", &none), nullptr);
	EXPECT_EQ(none.FirstMarkSeen(), blocked);

	// Without an actor every mark is accepted.
	CSceneFindMarkFilter any;
	EXPECT_TRUE(any.AcceptMark(blocked));
}
} // namespace
