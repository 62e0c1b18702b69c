// The objective entities and what the game's rules do with them: the map's
// game type, the markers and control points, the zones' keys and radius
// test, the ghost's placement at round start, the capture, the ghost ping,
// the VIP's escape, and the lists that forget removed points.
#include <gtest/gtest.h>

#include <string>

#include "engine/checktransmitinfo.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "server/game/team.h"
#include "game_shared/player/zyrghost.h"
#include "server/game/zyrobjectives.h"
#include "spewcapture.h"
#include "testworld.h"
#include "zyrgamerulestest.h"

namespace
{
class ZyrObjectivesTest : public ZyrGameRulesTest
{
protected:
	// Map text of the entities, made and activated as at a level start.
	void Load(const std::string &text) { MapEntity_ParseAllEntities(text.c_str(), nullptr, true); }

	template <class T> T *First(const char *classname)
	{
		return dynamic_cast<T *>(gEntList.FindEntityOfClass(nullptr, classname));
	}

	// A living player of the team at the place, with a life in the round.
	CZYRPlayer *Alive(int team, const Vector &place)
	{
		CZYRPlayer *player = Player(team);
		player->m_lifeState = 0;
		player->SetLivesValue(1);
		player->SetAbsoluteOrigin(place);
		player->CollisionProp()->SetSolidKind(SOLID_BBOX);
		UTIL_SetEntitySize(player, Vector(-16, -16, 0), Vector(16, 16, 72));
		return player;
	}

	// The control points look again, with the partition up to date.
	void UpdateOwners()
	{
		g_DirtySpatialPartitionEntityList.ProcessDirtyEntries();
		m_pRules->RoundUpdate();
	}

	// Thinks until the first round runs (15 s after the first think).
	void StartFirstRound()
	{
		ThinkAfter(0.0f);
		ThinkAfter(15.0f);
		ASSERT_EQ(m_pRules->GameState(), ZYR_GAMESTATE_RUNNING);
	}

	// The first round of a loaded CTG map under way: an enemy 900 units
	// east of a ghost carrier (the ghost in hand) and a team-mate beside
	// him, each with a life; ghost null if the carrier could not take it.
	struct GhostScene
	{
		CZYRPlayer *enemy, *carrier, *mate;
		CWeaponGhost *ghost;
	};
	GhostScene CarrierWithMateAndEnemy()
	{
		GhostScene scene{};
		scene.enemy = Alive(2, Vector(900, 0, 0));
		scene.carrier = Alive(3, Vector(0, 0, 0));
		scene.mate = Alive(3, Vector(100, 0, 0));
		StartFirstRound();
		for (CZYRPlayer *player : {scene.enemy, scene.carrier, scene.mate})
		{
			player->m_lifeState = 0;
			player->SetLivesValue(1);
		}
		CWeaponGhost *ghost = g_Ghosts[0];
		if (scene.carrier->EquipWeapon(ghost))
		{
			scene.carrier->SetActiveWeapon(ghost);
			scene.ghost = ghost;
		}
		return scene;
	}

	// A "CTG" map: the configuration, a ghost spawn point at (100, 0, 8)
	// and the two retrieval points.
	static constexpr const char *kCTGMap = "{\n\"classname\" \"zyr_game_config\"\n\"gametype\" \"1\"\n}\n"
										   "{\n\"classname\" \"zyr_ghostspawnpoint\"\n\"origin\" \"100 0 8\"\n}\n"
										   "{\n\"classname\" \"zyr_ghost_retrieval_point\"\n\"origin\" \"1000 0 0\"\n"
										   "\"team\" \"0\"\n\"radius\" \"128\"\n}\n"
										   "{\n\"classname\" \"zyr_ghost_retrieval_point\"\n\"origin\" \"-1000 0 0\"\n"
										   "\"team\" \"1\"\n\"radius\" \"128\"\n}\n";

	// The partition the control points' sphere query asks.
	CTestWorld m_World{"box -2048 -2048 -64 2048 2048 0\n"};
};

TEST_F(ZyrObjectivesTest, TheMapsConfigurationNamesTheGameType)
{
	struct Case
	{
		const char *keys;
		int type;
	} cases[] = {
		{"\"gametype\" \"1\"", 1},
		{"\"gametype\" \"2\"", 2},
		{"\"gametype\" \"7\"", 0},
		{"\"gametype\" \"-1\"", 0},
		{"\"GameType\" \"2\" \"targetname\" \"config\"", 2},
	};
	for (const Case &c : cases)
	{
		Load(std::string("{\n\"classname\" \"zyr_game_config\"\n") + c.keys + "\n}\n");
		ASSERT_NE(g_pZyrGameConfig, nullptr) << c.keys;
		EXPECT_EQ(g_pZyrGameConfig->m_GameType, c.type) << c.keys;
		EXPECT_STREQ(g_pZyrGameConfig->GetEntityName(), "") << "other keys are ignored: " << c.keys;
		m_pRules->DetermineGametype();
		EXPECT_EQ(m_pRules->GameType(), c.type) << c.keys;
		UTIL_RemoveEntity(g_pZyrGameConfig);
		gEntList.CleanupDeleteList();
	}
	EXPECT_EQ(g_pZyrGameConfig, nullptr);
	m_pRules->DetermineGametype();
	EXPECT_EQ(m_pRules->GameType(), 0) << "no configuration: plain rounds";

	// The last one made is read; removing the first leaves the second.
	CZyrGameConfig *first = Make<CZyrGameConfig>("zyr_game_config");
	CZyrGameConfig *second = Make<CZyrGameConfig>("zyr_game_config");
	EXPECT_EQ(g_pZyrGameConfig, second);
	UTIL_RemoveEntity(first);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(g_pZyrGameConfig, second);
}

TEST_F(ZyrObjectivesTest, MarkersClampTheirIconAndKeepTheirRadius)
{
	Load("{\n\"classname\" \"zyr_controlpoint\"\n\"origin\" \"10 20 30\"\n\"Name\" \"alpha\"\n\"ID\" \"4\"\n"
		 "\"Icon\" \"12\"\n\"Radius\" \"5000\"\n}\n"
		 "{\n\"classname\" \"zyr_datapoint\"\n\"origin\" \"1 2 3\"\n\"name\" \"beta\"\n\"icon\" \"11\"\n"
		 "\"radius\" \"1\"\n}\n");
	CZyrControlPoint *point = First<CZyrControlPoint>("zyr_controlpoint");
	CZyrDataAccessPoint *data = First<CZyrDataAccessPoint>("zyr_datapoint");
	ASSERT_TRUE(point && data);
	EXPECT_STREQ(point->m_Name, "alpha");
	EXPECT_EQ(point->m_ID, 4);
	EXPECT_EQ(point->m_Icon, 0) << "12 is out of range";
	EXPECT_EQ(point->m_Radius, 5000);
	EXPECT_EQ(point->m_Position, Vector(10, 20, 30));
	EXPECT_EQ(point->m_Owner, 0);
	EXPECT_STREQ(data->m_Name, "beta");
	EXPECT_EQ(data->m_Icon, 11);
	EXPECT_EQ(data->m_Radius, 1);
	EXPECT_EQ(data->m_Position, Vector(1, 2, 3));
	ASSERT_EQ(m_pRules->ControlPoints().Count(), 1);
	EXPECT_EQ(m_pRules->ControlPoints()[0], point);

	// The clients keep the position of the activation.
	point->SetAbsoluteOrigin(Vector(500, 0, 0));
	EXPECT_EQ(point->m_Position, Vector(10, 20, 30));

	const std::string listed = RunCommand({"sv_listcontrolpoints"});
	EXPECT_NE(listed.find("Server list of control points:\nCP 0 alpha 500.000000/0.000000/0.000000 \n"),
		std::string::npos)
		<< listed;
}

TEST_F(ZyrObjectivesTest, AControlPointBelongsToTheFirstLivingPlayerInside)
{
	Load("{\n\"classname\" \"zyr_controlpoint\"\n\"origin\" \"0 0 0\"\n\"Radius\" \"100\"\n}\n");
	CZyrControlPoint *point = First<CZyrControlPoint>("zyr_controlpoint");
	ASSERT_NE(point, nullptr);

	CZYRPlayer *dead = Alive(3, Vector(10, 0, 0));
	dead->m_lifeState = 2;
	Alive(3, Vector(300, 0, 0));
	UpdateOwners();
	EXPECT_EQ(point->m_Owner, 0) << "nobody living inside";

	CZYRPlayer *a = Alive(2, Vector(20, 0, 0));
	CZYRPlayer *b = Alive(3, Vector(-20, 0, 0));
	UpdateOwners();
	CEntitiesInSphereQuery query(Vector(0, 0, 0), 100.0f, 0);
	while (query.Current() && (!query.Current()->IsPlayerClass() || query.Current()->m_lifeState != 0))
		query.Next();
	ASSERT_TRUE(query.Current() == a || query.Current() == b);
	EXPECT_EQ(point->m_Owner, query.Current()->TeamNumber()) << "the first player the query lists";

	// Everybody leaves: the owner stays.
	const int owner = point->m_Owner;
	a->SetAbsoluteOrigin(Vector(900, 0, 0));
	b->SetAbsoluteOrigin(Vector(900, 50, 0));
	UpdateOwners();
	EXPECT_EQ(point->m_Owner, owner);
}

TEST_F(ZyrObjectivesTest, ZonesBoundTheirRadiusAndTeamKey)
{
	struct Case
	{
		const char *radius;
		int expected;
	} cases[] = {{"47", 128}, {"48", 48}, {"256", 256}, {"257", 128}, {"x", 128}};
	for (const Case &c : cases)
	{
		Load(std::string("{\n\"classname\" \"zyr_ghost_retrieval_point\"\n\"team\" \"2\"\n\"Radius\" \"") + c.radius +
			"\"\n}\n{\n\"classname\" \"zyr_escape_point\"\n\"radius\" \"" + c.radius + "\"\n}\n");
		ASSERT_EQ(g_GhostRetrievalPoints.Count(), 1);
		ASSERT_EQ(g_EscapePoints.Count(), 1);
		EXPECT_EQ(g_GhostRetrievalPoints[0]->m_Radius, c.expected) << c.radius;
		EXPECT_EQ(g_EscapePoints[0]->m_Radius, c.expected) << c.radius;
		EXPECT_EQ(g_GhostRetrievalPoints[0]->m_iTeamKey, 0) << "team 2 is no key: the attackers' point";
		UTIL_RemoveEntity(g_GhostRetrievalPoints[0]);
		UTIL_RemoveEntity(g_EscapePoints[0]);
		gEntList.CleanupDeleteList();
	}
	EXPECT_EQ(g_GhostRetrievalPoints.Count(), 0);
	EXPECT_EQ(g_EscapePoints.Count(), 0);

	// The distance is cut to whole units before it meets the radius.
	Load("{\n\"classname\" \"zyr_ghost_retrieval_point\"\n\"origin\" \"0 0 0\"\n\"radius\" \"128\"\n}\n");
	CZyrGhostRetrievalPoint *zone = g_GhostRetrievalPoints[0];
	EXPECT_EQ(zone->CollisionProp()->SolidKind(), SOLID_NONE);
	EXPECT_TRUE(zone->Contains(Vector(128.9f, 0, 0)));
	EXPECT_FALSE(zone->Contains(Vector(129.0f, 0, 0)));
}

TEST_F(ZyrObjectivesTest, RemovedPointsLeaveTheRulesLists)
{
	Load("{\n\"classname\" \"zyr_ghostspawnpoint\"\n\"origin\" \"0 0 0\"\n}\n"
		 "{\n\"classname\" \"zyr_ghostspawnpoint\"\n\"origin\" \"500 0 0\"\n}\n"
		 "{\n\"classname\" \"zyr_controlpoint\"\n}\n");
	ASSERT_EQ(m_pRules->GhostSpawnPoints().Count(), 2);
	ASSERT_EQ(m_pRules->ControlPoints().Count(), 1);
	CZyrGhostSpawnPoint *kept = m_pRules->GhostSpawnPoints()[1];
	m_pRules->m_iNextGhostSpawn = 1;
	UTIL_RemoveEntity(m_pRules->GhostSpawnPoints()[0]);
	UTIL_RemoveEntity(m_pRules->ControlPoints()[0]);
	gEntList.CleanupDeleteList();
	ASSERT_EQ(m_pRules->GhostSpawnPoints().Count(), 1);
	EXPECT_EQ(m_pRules->m_iNextGhostSpawn, 0) << "the cursor follows its point";
	EXPECT_EQ(m_pRules->ControlPoints().Count(), 0);
	EXPECT_EQ(m_pRules->PickGhostSpawnPoint(), kept);
	m_pRules->RoundUpdate();

	// The level's end forgets the control points too.
	Load("{\n\"classname\" \"zyr_controlpoint\"\n}\n");
	m_pRules->LevelShutdown();
	EXPECT_EQ(m_pRules->ControlPoints().Count(), 0);
}

TEST_F(ZyrObjectivesTest, ACTGRoundStartsWithTheGhostAboveItsSpawnPoint)
{
	Load(kCTGMap);
	Alive(2, Vector(-500, 0, 0));
	Alive(3, Vector(500, 0, 0));
	StartFirstRound();
	EXPECT_EQ(m_pRules->GameType(), ZYR_GAMETYPE_CTG);
	EXPECT_EQ(Printed(HUD_PRINTCENTER).back(), "- CTG ROUND %s1 STARTED -|1");
	ASSERT_EQ(g_Ghosts.Count(), 1);
	CWeaponGhost *ghost = g_Ghosts[0];
	EXPECT_EQ(ghost->CurrentAbsOrigin(), Vector(100, 0, 40));
	EXPECT_TRUE(ghost->m_spawnflags & SF_WEAPON_NO_RESPAWN);
	EXPECT_EQ(ghost->GetCarrierTeam(), -1);

	// Round 1 attackers are team 3: the key-0 point is theirs.
	EXPECT_EQ(m_pRules->AttackingTeam(), 3);
	EXPECT_EQ(g_GhostRetrievalPoints[0]->m_OwningTeamNumber, 3);
	EXPECT_EQ(g_GhostRetrievalPoints[1]->m_OwningTeamNumber, 2);

	// The next round moves the same unowned ghost back; no second one.
	ghost->SetAbsoluteOrigin(Vector(0, 300, 0));
	m_pRules->StartNewRound();
	ASSERT_EQ(g_Ghosts.Count(), 1);
	EXPECT_EQ(g_Ghosts[0], ghost);
	EXPECT_EQ(ghost->CurrentAbsOrigin(), Vector(100, 0, 40));
	EXPECT_EQ(g_GhostRetrievalPoints[0]->m_OwningTeamNumber, 2) << "the attackers swapped";

	// A carried ghost stays with its carrier: a new one is made.
	CZYRPlayer *carrier = Alive(2, Vector(-300, 0, 0));
	ASSERT_TRUE(carrier->EquipWeapon(ghost));
	m_pRules->StartNewRound();
	ASSERT_EQ(g_Ghosts.Count(), 2);
	EXPECT_EQ(ghost->OwnerCharacter(), carrier);
	EXPECT_EQ(g_Ghosts[1]->CurrentAbsOrigin(), Vector(100, 0, 40));
	EXPECT_EQ(g_Ghosts[1]->OwnerCharacter(), nullptr);
}

TEST_F(ZyrObjectivesTest, ACTGMapWithoutGhostSpawnPointsSaysSo)
{
	Load("{\n\"classname\" \"zyr_game_config\"\n\"gametype\" \"1\"\n}\n");
	Alive(2, Vector(-500, 0, 0));
	Alive(3, Vector(500, 0, 0));
	CSpewCapture spew;
	StartFirstRound();
	EXPECT_TRUE(spew.Contains("Game type is CTG yet there are no valid ghost spawn points!\n"));
	EXPECT_EQ(g_Ghosts.Count(), 0);
}

TEST_F(ZyrObjectivesTest, CarryingTheGhostIntoTheTeamsPointWinsTheRound)
{
	Load(kCTGMap);
	CZYRPlayer *defender = Alive(2, Vector(-500, 0, 0));
	CZYRPlayer *carrier = Alive(3, Vector(500, 0, 0));
	CZYRPlayer *mate = Alive(3, Vector(500, 100, 0));
	CZYRPlayer *fallen = Alive(3, Vector(500, 200, 0));
	StartFirstRound();
	for (CZYRPlayer *player : {defender, carrier, mate, fallen})
	{
		player->m_lifeState = 0;
		player->SetLivesValue(1);
	}
	fallen->SetLivesValue(0);
	mate->m_iRank = 1;
	carrier->m_iRank = 4;
	const int fallenFrags = fallen->FragCount();
	ASSERT_EQ(g_Ghosts.Count(), 1);
	CWeaponGhost *ghost = g_Ghosts[0];
	ASSERT_TRUE(carrier->EquipWeapon(ghost));
	EXPECT_EQ(ghost->GetCarrierTeam(), 3);
	EXPECT_TRUE(carrier->CarriesGhost());

	// In the other team's point: nothing.
	carrier->SetAbsoluteOrigin(Vector(-1000, 0, 0));
	ghost->SetAbsoluteOrigin(Vector(-1000, 0, 0));
	ThinkAfter(0.1f);
	EXPECT_EQ(m_pRules->GameState(), ZYR_GAMESTATE_RUNNING);

	// At the edge of its own (team 3 attacks in round 1: the key-0 point).
	carrier->SetAbsoluteOrigin(Vector(1128.5f, 0, 0));
	ghost->SetAbsoluteOrigin(Vector(1128.5f, 0, 0));
	ThinkAfter(0.1f);
	EXPECT_EQ(m_pRules->GameState(), ZYR_GAMESTATE_OVER);
	EXPECT_EQ(m_pRules->m_iGameHud, ZYR_HUD_TEAM3_WON);
	EXPECT_EQ(TeamByIndex(3)->GetScore(), 1);
	EXPECT_EQ(TeamByIndex(2)->GetScore(), 0);
	EXPECT_EQ(m_pRules->m_iMVP, carrier->EntityIndex());
	EXPECT_FLOAT_EQ(m_pRules->m_fRoundTimeLeft, 15.0f);
	EXPECT_EQ(mate->m_iRank, 2);
	EXPECT_EQ(carrier->m_iRank, 4) << "rank 4 is the top";
	EXPECT_EQ(fallen->FragCount(), fallenFrags + 1) << "no life left: one frag instead";
	EXPECT_EQ(defender->m_iRank, 1);
}

TEST_F(ZyrObjectivesTest, TheGhostPingsNearEnemiesAtMostEveryFewSeconds)
{
	Load(kCTGMap);
	m_Engine.AddSoundScript("ZyrPlayer.GhostPing", {"ui/ghost_ping.wav"});
	const GhostScene scene = CarrierWithMateAndEnemy();
	ASSERT_TRUE(scene.ghost);
	CZYRPlayer *enemy = scene.enemy, *carrier = scene.carrier, *mate = scene.mate;
	CWeaponGhost *ghost = scene.ghost;
	ghost->SetAbsoluteOrigin(Vector(0, 0, 40));

	// The carrier's transmission shows him the enemy and tells the rules
	// the distance; a team-mate is not reported.
	CCheckTransmitInfo info{};
	info.m_pClientEnt = carrier->GetEdict();
	EXPECT_FALSE(mate->ShownToGhostCarrier(carrier));
	EXPECT_EQ(enemy->DecideTransmit(&info), FL_EDICT_ALWAYS);
	EXPECT_FLOAT_EQ(m_pRules->m_flNearestGhostEnemy, 900.0f);

	// 900 units: every 5 s at (1 - 0.5) x 0.75.
	int pings = 0;
	float firstPing = -1.0f;
	const float start = m_Engine.Globals().m_flCurTime;
	for (int step = 0; step < 100; ++step)
	{
		enemy->ShownToGhostCarrier(carrier);
		const size_t before = m_Engine.AmbientSounds().size();
		ThinkAfter(0.1f);
		EXPECT_FLOAT_EQ(m_pRules->m_flNearestGhostEnemy, 3600.0f) << "forgotten after every check";
		if (m_Engine.AmbientSounds().size() > before)
		{
			++pings;
			if (firstPing < 0.0f)
				firstPing = m_Engine.Globals().m_flCurTime;
		}
	}
	EXPECT_EQ(pings, 2) << "10 s with a 5 s interval";
	ASSERT_GE(firstPing, start);
	const auto &sound = m_Engine.AmbientSounds().back();
	EXPECT_EQ(sound.sample, "ui/ghost_ping.wav");
	EXPECT_FLOAT_EQ(sound.volume, 0.375f);
	EXPECT_EQ(sound.entityIndex, ghost->EntityIndex());
	EXPECT_EQ(sound.origin, Vector(0, 0, 40));

	// Beyond 1800 units neither shown nor pinged.
	enemy->SetAbsoluteOrigin(Vector(1801, 0, 0));
	EXPECT_FALSE(enemy->ShownToGhostCarrier(carrier));
	const size_t before = m_Engine.AmbientSounds().size();
	ThinkAfter(20.0f);
	EXPECT_EQ(m_Engine.AmbientSounds().size(), before);
}

// Each client's transmit selection senses enemies for its own player only,
// and sees the player's ghost as it is at that selection.
TEST_F(ZyrObjectivesTest, EachSelectionAsksWhetherItsOwnPlayerHoldsTheGhost)
{
	Load(kCTGMap);
	const GhostScene scene = CarrierWithMateAndEnemy();
	ASSERT_TRUE(scene.ghost);
	CZYRPlayer *enemy = scene.enemy, *carrier = scene.carrier, *mate = scene.mate;

	// An empty visible set: the enemy is sent only when sensed. One record
	// serves every selection, as the engine's does.
	uint8 visibleSet[32] = {};
	CEdictBitSet transmit;
	CCheckTransmitInfo info{};
	info.m_PVS = visibleSet;
	info.m_nPVSSize = static_cast<int32>(sizeof(visibleSet));
	info.m_pTransmitEdict = &transmit;
	const uint16 index = static_cast<uint16>(enemy->EntityIndex());
	const auto sentTo = [&](CZYRPlayer *receiver) {
		info.m_pClientEnt = receiver->GetEdict();
		transmit.ClearAll();
		g_ServerGameEnts.SelectTransmitEntities(&info, &index, 1);
		return transmit.IsBitSet(index);
	};
	EXPECT_TRUE(sentTo(carrier));
	EXPECT_FALSE(sentTo(mate));
	EXPECT_TRUE(sentTo(carrier));
	carrier->SetActiveWeapon(nullptr);
	EXPECT_FALSE(sentTo(carrier)) << "the ghost no longer in hand";
}

TEST_F(ZyrObjectivesTest, TheVIPEscapesAtTheRadius)
{
	Load("{\n\"classname\" \"zyr_game_config\"\n\"gametype\" \"2\"\n}\n"
		 "{\n\"classname\" \"zyr_escape_point\"\n\"origin\" \"0 0 0\"\n\"radius\" \"64\"\n}\n");
	Alive(3, Vector(-500, 0, 0));
	CZYRPlayer *vip = Alive(2, Vector(500, 0, 0));
	StartFirstRound();
	vip->m_lifeState = 0;
	vip->SetLivesValue(1);
	ASSERT_TRUE(vip->m_bIsVIP) << "the only defender";
	const int frags = vip->FragCount();
	vip->SetAbsoluteOrigin(Vector(64.9f, 0, 0));
	ThinkAfter(0.1f);
	EXPECT_EQ(m_pRules->GameState(), ZYR_GAMESTATE_OVER);
	EXPECT_EQ(m_pRules->m_iGameHud, ZYR_HUD_TEAM2_WON);
	EXPECT_EQ(TeamByIndex(2)->GetScore(), 1);
	EXPECT_EQ(vip->FragCount(), frags + 3);
	EXPECT_EQ(m_pRules->m_iMVP, vip->EntityIndex());
}
} // namespace
