// The player's think around the movement (drowning, trains, the HUD
// messages), its spawn points, scores and the outside text it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/movement/imovehelper.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/entity/takedamageinfo.h"
#include "nullphysicsobject.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "server/game/team.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/player/gameplayermanager.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testmodels.h"
#include "testpaths.h"
#include "tier1/bitbuf.h"

namespace
{
// A train the player drives: directional use, a speed and a top speed; it
// records the uses it is sent.
class CTestTrain : public CBaseEntity
{
public:
	int GetCapabilityFlags() override { return FCAP_DIRECTIONAL_USE; }
	bool IsControlledBy(CBaseEntity *) override { return true; }
	// With 400 as the top speed, the speed of 100 set in the train test falls in class 2.
	float TrainMaxSpeed() override { return 400.0f; }
	void ReceiveUse(CBaseEntity *, CBaseEntity *, int useType, float value) override
	{
		// The values are kept in order of arrival, so a use that is sent twice shows as a second
		// entry.
		m_Uses.push_back(value);
		m_iLastUseType = useType;
	}
	std::vector<float> m_Uses;
	int m_iLastUseType = -1;
};

// Records the damage the player takes.
class CRecordingPlayer : public CBasePlayer
{
public:
	// Notes the amount and type before the base class handles them, so the lists hold what reached
	// this call and not what came off the health.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Damage.push_back(info.GetDamage());
		m_DamageTypes.push_back(info.GetDamageType());
		return BaseClass::ApplyDamage(info);
	}
	// Replaces the base behaviour instead of extending it: standing on an object only leaves an
	// entry in the list.
	void StandOnPhysicsObject(CBaseEntity *ground) override { m_StoodOn.push_back(ground); }
	std::vector<float> m_Damage;
	std::vector<int> m_DamageTypes;
	std::vector<CBaseEntity *> m_StoodOn;
};

// A physics object with the game flags the test gives it.
class CFlaggedObject final : public CNullPhysicsObject
{
public:
	uint16 GetGameFlags() const override { return m_nFlags; }
	uint16 m_nFlags = 0;
};

// Gives each test a fake clock, a message registry of its own and game rules, so messages and
// times can be compared exactly. Time moves only when a test changes it.
class PlayerLifecycleTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Starting well above zero lets a test put a time in the past, such as air that ended at
		// 99 or 50. It is also the base of the expected 112, which is 100 plus 12 seconds of air.
		m_Engine.Globals().m_flCurTime = 100.0f;
		m_Engine.Globals().m_nMaxClients = 8;
		m_pSavedRegistry = g_pUserMessageRegistry;
		// The game's messages and "Battery", which only some games register.
		g_pUserMessageRegistry = &m_Registry;
		// Takes no registry argument and fills the one the global pointer names, so the pointer
		// has to be switched first.
		RegisterUserMessages();
		// Two bytes, the size of the one short that the armour test reads back.
		m_Registry.Register("Battery", 2);
	}
	void TearDown() override
	{
		// The base teardown comes first, while the global pointer still names this fixture's
		// registry.
		EntityTest::TearDown();
		g_pUserMessageRegistry = m_pSavedRegistry;
		// The last spawn point is static and would outlive the test, leaving the next one with an
		// entity of a level that is gone.
		CBasePlayer::ForgetLastSpawnPoint();
	}
	// Reserving the slot before the entity is made gives the player that slot as its entity index.
	// The player starts with 100 health and can be damaged, and each player in a test needs a
	// different slot.
	CRecordingPlayer *Player(int slot, const Vector &origin = Vector(0, 0, 0))
	{
		m_Context.ReserveEdict(slot);
		CRecordingPlayer *player = Make<CRecordingPlayer>("player");
		player->SetAbsoluteOrigin(origin);
		player->StoreHealth(100);
		player->StoreTakeDamageMode(2);
		return player;
	}
	std::vector<CFakeEngine::SentMessage> Sent(const char *name)
	{
		// Looks the index up in the fixture's registry rather than through the global pointer, so
		// the name must be registered there.
		return m_Engine.SentUserMessagesOfType(m_Registry.FindUserMessageIndex(name));
	}
	static CBitReader Reader(const CFakeEngine::SentMessage &message)
	{
		// The reader works on the message's own bytes, so the message has to stay alive while it
		// is read.
		return CBitReader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
	}
	void Advance(float seconds) { m_Engine.Globals().m_flCurTime += seconds; }
	// Runs one command's steps without moving the clock; the caller advances it between commands.
	static void Command(CBasePlayer *player)
	{
		player->CheckTimeBasedDamage();
		player->UpdateSuitSpeech();
		player->WaterStep();
	}

	CUserMessages m_Registry;
	CUserMessages *m_pSavedRegistry = nullptr;
	CTestGameRules m_Rules;
};

TEST_F(PlayerLifecycleTest, DrowningDamageGrowsToFiveOncePerSecond)
{
	// Air that ended at 99 is already gone at 100, so the first step hurts at once. The 50 steps
	// cover 100.0 to about 104.9, which makes five hits: 3, 4, and then 5 three times, as the
	// amount stops growing there. Their sum, 22, is what m_idrowndmg keeps for the later recovery.
	CRecordingPlayer *player = Player(1);
	player->SetWaterLevelTo(3);
	player->m_AirFinished = 99.0f;
	// Ten commands a second: damage only once a second.
	for (int step = 0; step < 50; ++step)
	{
		player->WaterStep();
		Advance(0.1f);
	}
	EXPECT_EQ(player->m_Damage, std::vector<float>({3, 4, 5, 5, 5}));
	EXPECT_EQ(player->m_DamageTypes[0], 0x4000);
	EXPECT_EQ(player->m_idrowndmg, 22);

	// Surfacing after drowning damage starts the recovery.
	player->SetWaterLevelTo(0);
	player->WaterStep();
	EXPECT_EQ(player->m_bitsDamageType & 0x80000, 0x80000);
	EXPECT_EQ(player->m_nDrownDmgRate, 2);
	// Out of the water the air is filled up to 12 seconds from the present moment, here about 105,
	// and not from the start of the test.
	EXPECT_FLOAT_EQ(player->m_AirFinished, m_Engine.Globals().m_flCurTime + 12.0f);
}

TEST_F(PlayerLifecycleTest, NoclipAndGodModeNeverDrown)
{
	CRecordingPlayer *player = Player(1);
	player->SetWaterLevelTo(3);
	player->m_AirFinished = 50.0f;
	player->StoreMoveType(MOVETYPE_NOCLIP);
	player->WaterStep();
	// In noclip the water step refills the air even at water level 3, giving 100 + 12.
	EXPECT_FLOAT_EQ(player->m_AirFinished, 112.0f);

	player->StoreMoveType(MOVETYPE_WALK);
	// The noclip step has just refilled the air, so it must be used up again or the second half
	// would pass without testing the flag.
	player->m_AirFinished = 50.0f;
	player->m_fFlags |= 0x4000;
	// The steps fall at 100, 101 and 102, so damage limited to once a second would have had three
	// chances to appear.
	for (int step = 0; step < 3; ++step)
	{
		player->WaterStep();
		Advance(1.0f);
	}
	EXPECT_TRUE(player->m_Damage.empty());
}

TEST_F(PlayerLifecycleTest, LandingOnAHeldPhysicsObjectIsReportedToThePlayer)
{
	// A report needs both conditions, the physics move type and the 0x0004 game flag; the second
	// and third rows each take one of them away.
	const struct
	{
		int moveType;
		uint16 gameFlags;
		bool reported;
	} cases[] = {
		{MOVETYPE_VPHYSICS, 0x0004, true},
		{MOVETYPE_VPHYSICS, 0x0001, false},  // not held
		{MOVETYPE_NONE, 0x0004, false},      // not moved by physics
	};
	CRecordingPlayer *player = Player(1);
	for (const auto &c : cases)
	{
		CBaseEntity *crate = Make("info_target");
		CFlaggedObject object;
		object.m_nFlags = c.gameFlags;
		crate->StoreMoveType(static_cast<uint8>(c.moveType));
		// The physics object lives on the stack of this round, so the pointer is cleared again
		// before the crate is removed.
		crate->m_pPhysicsObject = &object;
		player->m_StoodOn.clear();
		player->AssignGroundEntity(crate);
		EXPECT_EQ(player->m_StoodOn, c.reported ? std::vector<CBaseEntity *>{crate} : std::vector<CBaseEntity *>{})
			<< c.moveType << " " << c.gameFlags;
		// The player steps off before the crate goes, so no ground entity is carried into the next
		// round.
		player->AssignGroundEntity(nullptr);
		crate->m_pPhysicsObject = nullptr;
		UTIL_RemoveEntity(crate);
	}
}

TEST_F(PlayerLifecycleTest, ForwardOnATrainSetsItsSpeedClassAndSendsItOnce)
{
	CRecordingPlayer *player = Player(1);
	CTestTrain *train = Make<CTestTrain>("info_target");
	// 100 of 400 is a quarter of the top speed, which gives the class 2 seen in the low bits
	// below.
	train->m_flSpeed = 100.0f;
	player->AssignGroundEntity(train);
	player->m_fFlags |= FL_ONGROUND;
	// This flag stands for the player's hold on the train; strafing clears it at the end of the
	// test.
	player->m_afPhysicsFlags |= PFLAG_DIROVERRIDE;
	player->m_nButtons = 0x8;
	player->m_afButtonPressed = 0x8;

	player->UpdateTrainState();
	// The low bits carry the speed class, 2, and the 0xC0 bits mark a state not yet sent. Sending
	// clears those bits, which leaves 0x02 and makes the second SendTrainStatus call do nothing.
	EXPECT_EQ(player->m_iTrain, 0xC2);
	EXPECT_EQ(train->m_Uses, std::vector<float>({1.0f}));
	EXPECT_EQ(train->m_iLastUseType, USE_SET);
	EXPECT_TRUE(player->m_fFlags & FL_ONTRAIN);

	player->SendTrainStatus();
	player->SendTrainStatus();
	std::vector<CFakeEngine::SentMessage> sent = Sent("Train");
	ASSERT_EQ(sent.size(), 1u);
	CBitReader reader = Reader(sent[0]);
	EXPECT_EQ(reader.ReadByte(), 2);
	EXPECT_TRUE(sent[0].reliable);
	EXPECT_EQ(sent[0].recipients, std::vector<int>({1}));
	EXPECT_EQ(player->m_iTrain, 0x02);

	// Strafing lets go of the train.
	player->m_nButtons = 0x200;
	player->m_afButtonPressed = 0;
	player->UpdateTrainState();
	// The class drops to 0, and the 0xC0 bits are set again because this is a new state to send.
	EXPECT_EQ(player->m_iTrain, 0xC0);
	EXPECT_FALSE(player->m_afPhysicsFlags & PFLAG_DIROVERRIDE);
}

TEST_F(PlayerLifecycleTest, TrainSpeedClasses)
{
	// The class rises to 3 by 132, which is 0.33 of 400, stays there at 263 and becomes 4 at 264,
	// which is 0.66. Moving backward is 5 and standing still is 1. A top speed of 0 with the train
	// moving gives 4, so that input has a defined result too.
	struct Case
	{
		float speed, maximum;
		int expected;
	} cases[] = {{-10, 400, 5}, {0, 400, 1}, {100, 400, 2}, {132, 400, 3}, {263, 400, 3}, {264, 400, 4},
		{400, 400, 4}, {50, 0, 4}};
	for (const Case &c : cases)
		EXPECT_EQ(CBasePlayer::TrainSpeedClass(c.speed, c.maximum), c.expected) << c.speed << " of " << c.maximum;
}

TEST_F(PlayerLifecycleTest, ArmourChangesSendOneBatteryAndTheFirstUpdateResetsTheHud)
{
	CRecordingPlayer *player = Player(1);
	// Asks the next UpdateClientData for a HUD reset. The update uses the request up, so the
	// second call sends no further ResetHUD.
	player->m_fInitHUD = true;
	// This is the armour value the client was last told. It equals the armour at the start, so
	// there is no change to send.
	player->m_iClientBattery = 0;
	player->UpdateClientData();
	player->UpdateClientData();
	EXPECT_EQ(Sent("ResetHUD").size(), 1u);
	EXPECT_TRUE(Sent("Battery").empty()) << "unchanged armour sends nothing";

	player->SetArmorValue(50);
	player->UpdateClientData();
	player->UpdateClientData();
	std::vector<CFakeEngine::SentMessage> sent = Sent("Battery");
	ASSERT_EQ(sent.size(), 1u);
	CBitReader reader = Reader(sent[0]);
	EXPECT_EQ(reader.ReadShort(), 50);

	// Where "Battery" is not registered nothing is sent.
	CUserMessages gameOnly;
	// The pointer has to change before the registration, or the messages would go into the
	// fixture's registry, which has "Battery".
	g_pUserMessageRegistry = &gameOnly;
	RegisterUserMessages();
	player->SetArmorValue(75);
	player->UpdateClientData();
	// The local registry ends with this test, so the pointer goes back before that. Sent looks in
	// the fixture's registry in either case.
	g_pUserMessageRegistry = &m_Registry;
	EXPECT_EQ(Sent("Battery").size(), 1u);
	// The new value is recorded even though no message went out, so the change is not taken up
	// again at every update.
	EXPECT_EQ(player->m_iClientBattery, 75);
}

// The inputs the queue holds, in order, each with whether the player is its
// activator and caller; the queue is emptied.
std::vector<std::string> TakeQueuedInputs(CBaseEntity *player)
{
	std::vector<std::string> inputs;
	for (EventQueuePrioritizedEvent_t *event = g_EntityEventQueue.FirstEvent(); event; event = event->m_pNext)
	{
		// Both handles have to resolve to the player; if either differs, the input gets a suffix
		// that makes the comparison fail with a readable text.
		const bool fromPlayer = event->m_pActivator.Get() == player && event->m_pCaller.Get() == player;
		inputs.push_back(std::string(event->m_iTargetInput) + (fromPlayer ? "" : " (not from the player)"));
	}
	// The names were copied into strings above, so the result does not depend on the events that
	// are dropped here.
	g_EntityEventQueue.Clear();
	return inputs;
}

TEST_F(PlayerLifecycleTest, PlayerManagersHearOfTheFirstJoinInMultiplayerAndOfEverySpawn)
{
	for (bool multiplayer : {true, false})
	{
		m_Rules.m_bMultiplayer = multiplayer;
		CGamePlayerManager *managers[2];
		for (CGamePlayerManager *&manager : managers)
		{
			manager = Make<CGamePlayerManager>("game_player_manager");
			// No entity called "counter" is made: the test reads the queued events and never runs
			// them, so the target need not exist.
			manager->m_OnPlayerJoin.AddConnectionText("counter,Join");
			manager->m_OnPlayerSpawn.AddConnectionText("counter,Spawn");
		}
		// The player of the first round is still there in the second, so the second one takes
		// another slot.
		CRecordingPlayer *player = Player(multiplayer ? 1 : 2);
		player->m_fInitHUD = true;
		player->UpdateClientData();
		player->UpdateClientData();  // no HUD reset: nothing
		const std::vector<std::string> joined = multiplayer
			? std::vector<std::string>{"Join", "Join", "Spawn", "Spawn"}
			: std::vector<std::string>{"Spawn", "Spawn"};
		// With two managers both joins are queued before both spawns: one pass over the managers
		// for the join, then another for the spawn.
		EXPECT_EQ(TakeQueuedInputs(player), joined) << multiplayer;
		player->m_fInitHUD = true;  // a respawn
		player->UpdateClientData();
		// The join belongs to the first HUD reset only; a later reset fires the spawn output
		// alone, in multiplayer too.
		EXPECT_EQ(TakeQueuedInputs(player), (std::vector<std::string>{"Spawn", "Spawn"})) << multiplayer;
		for (CGamePlayerManager *manager : managers)
			UTIL_RemoveEntity(manager);
		// Removal only marks the managers. Without this cleanup the next round's player could
		// still find the old pair and queue more inputs than expected.
		gEntList.CleanupDeleteList();
	}
}

TEST_F(PlayerLifecycleTest, PoisonShowsWhileItsDamageIsOwedAndTheHealthBelowAHundred)
{
	// The first row meets all three conditions: the 0x20000 bit, less restored than damaged (3 of
	// 5), and health below 100. Each later row breaks exactly one of them. The same player is used
	// throughout, so the rows also show that the flag is taken back.
	struct Case
	{
		int bits, restored, damage, health;
		bool poisoned;
	} cases[] = {
		{0x20000, 3, 5, 99, true},
		{0x20000, 3, 5, 100, false},
		{0x20000, 5, 5, 50, false},
		{0, 3, 5, 50, false},
	};
	CRecordingPlayer *player = Player(1);
	for (const Case &c : cases)
	{
		player->m_bitsDamageType = c.bits;
		player->m_nPoisonRestored = c.restored;
		player->m_nPoisonDmg = c.damage;
		player->StoreHealth(c.health);
		player->UpdateClientData();
		EXPECT_EQ(player->m_Local.m_bPoisoned, c.poisoned) << c.restored << " of " << c.damage << " at " << c.health;
	}
}

TEST_F(PlayerLifecycleTest, ThePlayerNeverCrossesATransitionAsAMoveableEntity)
{
	CRecordingPlayer *player = Player(1);
	EXPECT_EQ(player->GetCapabilityFlags() & FCAP_ACROSS_TRANSITION, 0);
}

// The time-based damage check, the suit's play-out and the water step, in
// the order the game's pre-think runs them each command.
TEST_F(PlayerLifecycleTest, DrowningDamageComesBackEveryTwoSecondsAndTheGeigerCounterIsSent)
{
	CRecordingPlayer *player = Player(1);
	player->PutOnSuit();
	// 80 health plus the 20 owed comes to exactly the maximum, so a cap at the maximum cuts
	// nothing off the recovery.
	player->m_iMaxHealth = 100;
	player->StoreHealth(80);
	player->m_idrowndmg = 20;
	// A last check far in the past makes the first portion due at once, without a two-second wait.
	player->m_tbdPrev = 0.0f;
	player->SetWaterLevelTo(0);
	// Ten commands a second for seven seconds out of the water, the health
	// read in the middle of each second.
	std::vector<int> health;
	for (int step = 0; step < 70; ++step)
	{
		Command(player);
		if (step % 10 == 5)
			health.push_back(player->m_iHealth);
		Advance(0.1f);
	}
	// The readings come about half a second into each second. The first 10 points are back by the
	// first reading and the next 10 by the third, two seconds later. After that the 20 owed are
	// paid and the health stays at 100.
	EXPECT_EQ(health, std::vector<int>({90, 90, 100, 100, 100, 100, 100}));
	EXPECT_EQ(player->m_idrownrestored, 20);
	// The recovery's counter runs out and lets its bit go.
	for (int step = 0; step < 60; ++step)
	{
		Command(player);
		Advance(0.1f);
	}
	EXPECT_EQ(player->m_bitsDamageType & 0x80000, 0);
	EXPECT_EQ(player->m_iHealth, 100);
	EXPECT_FALSE(Sent("Geiger").empty());
}

TEST_F(PlayerLifecycleTest, AllOccupiedDeathmatchPointsGiveTheFirstCandidateAndMakeRoom)
{
	m_Rules.m_bMultiplayer = true;
	std::vector<CBaseEntity *> points;
	std::vector<CRecordingPlayer *> standing;
	// The points lie 1000 units apart, each with a player 50 units beside it, so making room at
	// one point cannot reach the player at another.
	for (int i = 0; i < 5; ++i)
	{
		const Vector origin(1000.0f * (i + 1), 0.0f, 0.0f);
		CBaseEntity *point = Make("info_player_deathmatch");
		point->SetAbsoluteOrigin(origin);
		points.push_back(point);
		standing.push_back(Player(i + 1, origin + Vector(50, 0, 0)));
	}
	// 200 units from the first point is far enough to be spared even if that point is the one
	// chosen.
	CRecordingPlayer *bystander = Player(6, Vector(1000, 200, 0));
	CRecordingPlayer *newcomer = Player(7, Vector(0, 0, -500));

	CBaseEntity *spot = newcomer->PickSpawnPoint();
	ASSERT_NE(spot, nullptr);
	EXPECT_EQ(CBasePlayer::LastSpawnPoint(), spot);
	int hurt = 0;
	for (size_t i = 0; i < points.size(); ++i)
	{
		// The test does not depend on which of the five points is picked, only on the player
		// beside that one being hit.
		if (points[i] == spot)
		{
			EXPECT_EQ(standing[i]->m_Damage, std::vector<float>({300.0f}));
			++hurt;
		}
		else
		{
			EXPECT_TRUE(standing[i]->m_Damage.empty());
		}
	}
	// Exactly one hit also proves that the returned spot is one of the five points and not some
	// other entity.
	EXPECT_EQ(hurt, 1);
	EXPECT_TRUE(bystander->m_Damage.empty());
	EXPECT_TRUE(newcomer->m_Damage.empty());
}

TEST_F(PlayerLifecycleTest, FreePointsAreTakenAndTheOriginOnlyAsTheFallback)
{
	m_Rules.m_bMultiplayer = true;
	CBaseEntity *atOrigin = Make("info_player_deathmatch");
	atOrigin->SetAbsoluteOrigin(Vector(0, 0, 0));
	CBaseEntity *free = Make("info_player_deathmatch");
	free->SetAbsoluteOrigin(Vector(500, 0, 0));
	// The player waits far below both points, so it does not occupy either of them itself.
	CRecordingPlayer *player = Player(1, Vector(0, 0, -900));
	for (int attempt = 0; attempt < 10; ++attempt)
	{
		// Each attempt starts without a remembered point, so the result cannot come from going on
		// after the previous pick.
		CBasePlayer::ForgetLastSpawnPoint();
		EXPECT_EQ(player->PickSpawnPoint(), free);
	}

	// Placement: 1 unit above, standing still, the spot's angles.
	free->AssignLocalAngles(QAngle(0, 90, 0));
	// Velocity and view punch start away from zero so that their reset by the placement can be
	// seen.
	player->SetAbsoluteVelocity(Vector(10, 0, 0));
	player->m_Local.m_vecPunchAngle = QAngle(5, 0, 0);
	EXPECT_EQ(m_Rules.PlacePlayerAtSpawnPoint(player), free);
	EXPECT_EQ(player->CurrentAbsOrigin(), Vector(500, 0, 1));
	EXPECT_EQ(player->CurrentAbsVelocity(), Vector(0, 0, 0));
	EXPECT_EQ(player->pl.v_angle, QAngle(0, 90, 0));
	EXPECT_EQ(player->m_Local.m_vecPunchAngle, QAngle(0, 0, 0));
}

TEST_F(PlayerLifecycleTest, SinglePlayerTakesTheMasterStartAndWarnsWithoutOne)
{
	CRecordingPlayer *player = Player(1);
	{
		CSpewCapture spew;
		player->PickSpawnPoint();
		// With no start in the level the pick still returns, and the exact warning is checked.
		EXPECT_EQ(spew.Text(), "PutClientInServer: no info_player_start on level\n");
	}
	CBaseEntity *plain = Make("info_player_start");
	EXPECT_EQ(player->PickSpawnPoint(), plain);
	CBaseEntity *master = Make("info_player_start");
	// Spawn flag 1 marks the master. It is made after the plain start, so it wins by its flag and
	// not by being found first.
	master->m_spawnflags = 1;
	EXPECT_EQ(player->PickSpawnPoint(), master);
}

TEST_F(PlayerLifecycleTest, PointsNeverPushACountBelowZeroUnlessAllowed)
{
	// Without permission a loss stops at zero, so 2 - 5 gives 0, but a count already at -2 stays
	// there instead of being raised. With permission 2 - 5 gives -3. In the last rows a plain int
	// sum such as -1 + INT_MIN would overflow, so the result is held at the end of the range.
	struct Case
	{
		int start, amount;
		bool allowNegative;
		int expected;
	} cases[] = {{5, 3, false, 8}, {5, -3, false, 2}, {2, -5, false, 0}, {-2, -5, false, -2}, {2, -5, true, -3},
		{-2, 4, false, 2},
		// A map's "points" may be any int: the counts stay in the int range.
		{5, INT_MIN, false, 0}, {0, INT_MIN, false, 0}, {-1, INT_MIN, true, INT_MIN}, {INT_MAX, 1, false, INT_MAX}};
	CRecordingPlayer *player = Player(1);
	for (const Case &c : cases)
	{
		player->ResetFragCount();
		// AddFrags takes a negative start as it is, which is how a row can begin at -2.
		player->AddFrags(c.start);
		player->AddPoints(c.amount, c.allowNegative);
		EXPECT_EQ(player->FragCount(), c.expected) << c.start << " + " << c.amount;
		// The networked player state has to follow the count, as it is a second copy of the same
		// number.
		EXPECT_EQ(player->pl.frags, c.expected);
	}
	player->AddDeaths(1);
	player->AddDeaths(1);
	EXPECT_EQ(player->pl.deaths, 2);
	player->ResetDeathCount();
	EXPECT_EQ(player->DeathCount(), 0);

	// Team score goes to the player's team, if any.
	player->AddPointsToTeam(3);
	CTeam *team = Make<CTeam>("team_manager");
	// Each team's number equals its place in g_Teams, red 0 and blue 1, so ChangeTeam(1) means
	// blue.
	team->Init("red", 0);
	g_Teams.AddToTail(team);
	CTeam *blue = Make<CTeam>("team_manager");
	blue->Init("blue", 1);
	g_Teams.AddToTail(blue);
	player->ChangeTeam(1);
	player->AddPointsToTeam(3);
	EXPECT_EQ(blue->GetScore(), 3);
	EXPECT_EQ(team->GetScore(), 0);
	EXPECT_EQ(blue->GetNumPlayers(), 1);

	// A player that goes leaves its team.
	UTIL_RemoveEntity(player);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(blue->GetNumPlayers(), 0);
}

TEST_F(PlayerLifecycleTest, NamesAndNetworkIdsAreBounded)
{
	const std::string longName(200, 'n');
	const std::string longId(300, 'i');
	struct Case
	{
		// A name keeps 31 characters, which with the terminator makes 32; the row of exactly 32
		// characters is the first to lose one. Network ids keep 63 in the same way.
		std::string text;
		size_t kept;
	} names[] = {{"", 0}, {"kim", 3}, {std::string(31, 'a'), 31}, {std::string(32, 'b'), 31}, {longName, 31}};
	CRecordingPlayer *player = Player(1);
	for (const Case &c : names)
	{
		player->SetPlayerName(c.text.c_str());
		EXPECT_EQ(std::string(player->GetPlayerName()), c.text.substr(0, c.kept));
	}
	struct IdCase
	{
		std::string text;
		size_t kept;
	} ids[] = {{"", 0}, {"STEAM_1:0:42", 12}, {std::string(63, 'x'), 63}, {longId, 63}};
	for (const IdCase &c : ids)
	{
		// The id is changed in the engine under the same player, so NetworkIdText has to give the
		// present text and not one kept from an earlier call.
		m_Engine.SetUserId(1, 7, c.text);
		EXPECT_EQ(std::string(player->NetworkIdText()), c.text.substr(0, c.kept));
	}
}

TEST_F(PlayerLifecycleTest, LockedPlayersStayLockedAcrossASpawn)
{
	CRecordingPlayer *player = Player(1);
	player->LockInPlace();
	EXPECT_EQ(player->m_fFlags & 0x4020, 0x4020);
	EXPECT_EQ(player->m_MoveType, MOVETYPE_NONE);
	player->SpawnEntity();
	EXPECT_TRUE(player->IsLockedInPlace());
	// The spawn must leave both lock bits set, or a respawn would set a locked player free.
	EXPECT_EQ(player->m_fFlags & 0x4020, 0x4020);
	EXPECT_FLOAT_EQ(player->m_AirFinished, 112.0f);
	EXPECT_EQ(player->m_fFlags & FL_CLIENT, FL_CLIENT);
	// A spawned player is an aim target once the level's list is built.
	player->ActivateOnLevelStart();
	CBaseEntity *targets[8];
	const int count = AimTargetList_Copy(targets, 8);
	// Only the first count entries are filled, so the search ends there; a result equal to that
	// end means the player is not in the list.
	EXPECT_NE(std::find(targets, targets + count, player), targets + count);
	player->UnlockFromPlace();
	EXPECT_EQ(player->m_fFlags & 0x4020, 0);
	EXPECT_EQ(player->m_MoveType, MOVETYPE_WALK);
}

TEST_F(PlayerLifecycleTest, ObservingAndViewportPanels)
{
	CRecordingPlayer *player = Player(1);
	EXPECT_TRUE(player->StartObserving(OBS_MODE_ROAMING));
	EXPECT_EQ(player->m_iObserverMode, OBS_MODE_ROAMING);
	EXPECT_EQ(player->m_MoveType, 10);
	EXPECT_EQ(player->m_lifeState, 2);
	// The observer is marked dead through m_lifeState and deadflag, while the health stays at 1
	// and not at zero.
	EXPECT_EQ(player->m_iHealth, 1);
	EXPECT_TRUE(player->pl.deadflag);
	std::vector<CFakeEngine::SentMessage> panels = Sent("VGUIMenu");
	ASSERT_EQ(panels.size(), 1u);
	CBitReader reader = Reader(panels[0]);
	char name[32];
	// The fields have to be read in the order they were written: the panel's name first, then the
	// two bytes.
	reader.ReadText(name, sizeof(name));
	EXPECT_STREQ(name, "specgui");
	EXPECT_EQ(reader.ReadByte(), 1);
	EXPECT_EQ(reader.ReadByte(), 0);

	// A refused mode leaves no trace: the last mode recorded below is still the roaming one.
	EXPECT_FALSE(player->SetObserverModeTo(6));
	player->StopObserving();
	EXPECT_EQ(player->m_iObserverMode, OBS_MODE_NONE);
	EXPECT_EQ(player->m_iObserverLastMode, OBS_MODE_ROAMING);
	// The count covers the whole test: one message from the start of observing and three more from
	// the calls after it.
	EXPECT_EQ(Sent("VGUIMenu").size(), 4u);
}

// A player looks along its view angles, not its body's (which never
// pitches); on a move parent they turn with the parent.
TEST_F(PlayerLifecycleTest, TheEyesFollowTheViewAnglesTurnedByTheMoveParent)
{
	CRecordingPlayer *player = Player(1);
	// The body's yaw of 10 differs from the view's 45, so an answer taken from the body would be
	// noticed.
	player->AssignLocalAngles(QAngle(0, 10, 0));
	player->pl.v_angle = QAngle(-60, 45, 0);
	EXPECT_EQ(player->GetEyeOrientation(), QAngle(-60, 45, 0));
	EXPECT_EQ(player->GetLocalEyeOrientation(), QAngle(-60, 45, 0));

	CBaseEntity *train = Make("info_target");
	train->SetAbsoluteAngles(QAngle(0, 90, 0));
	player->AttachToParent(train, -1);
	const QAngle eyes = player->GetEyeOrientation();
	EXPECT_NEAR(eyes.x, -60.0f, 1e-3f);
	// The parent's yaw of 90 is added to the view's 45. The world angles are compared with a
	// tolerance because turning them by the parent can round.
	EXPECT_NEAR(eyes.y, 135.0f, 1e-3f);
	EXPECT_NEAR(eyes.z, 0.0f, 1e-3f);
	EXPECT_EQ(player->GetLocalEyeOrientation(), QAngle(-60, 45, 0));
}

TEST_F(PlayerLifecycleTest, TheZoomOwnerKeepsTheFieldOfView)
{
	CRecordingPlayer *player = Player(1);
	CBaseEntity *scope = Make("info_target");
	CBaseEntity *other = Make("info_target");
	// A zoom needs an owner, so a null one is refused and the field of view stays free for the
	// scope.
	EXPECT_FALSE(player->SetFieldOfView(nullptr, 40, 0.0f));
	EXPECT_TRUE(player->SetFieldOfView(scope, 40, 0.2f));
	// The new value is reported at once, although the change was given 0.2 seconds to run.
	EXPECT_EQ(player->CurrentFOV(), 40);
	EXPECT_FALSE(player->SetFieldOfView(other, 20, 0.0f));
	// A value of 0 from the owner gives the zoom up and brings the default back; only then can the
	// other entity take it.
	EXPECT_TRUE(player->SetFieldOfView(scope, 0, 0.0f));
	EXPECT_EQ(player->CurrentFOV(), player->DefaultFieldOfView());
	EXPECT_TRUE(player->SetFieldOfView(other, 20, 0.0f));
}
TEST_F(PlayerLifecycleTest, IdlePlayersAimAndDeathsUseTheModelsActivities)
{
	// The shared activities are registered into an empty registry, so the numbers checked below do
	// not depend on tests that ran earlier.
	FreeActivityRegistry();
	RegisterSharedActivities();
	MdlModel model;
	std::string error;
	ASSERT_TRUE(testmodels::ModelFromTextFile(std::string(ZYR_SOURCE_DIR) + "/game/models/player.tmdl", model, error))
		<< error;
	CTestModels models(m_Engine);
	ASSERT_NE(models.Add(CBasePlayer::kModelPath, model, &error), 0) << error;
	CRecordingPlayer *player = Player(1);
	player->AssignModel(CBasePlayer::kModelPath);
	player->m_fFlags |= FL_ONGROUND;

	player->SetAnimation(PLAYER_IDLE);
	EXPECT_EQ(player->m_nSequence, player->FindSequenceByName("ref_aim_"));
	player->m_fFlags |= FL_DUCKING;
	// Ducking decides the sequence here: the same walk request picks the crouching label instead
	// of the standing one.
	player->SetAnimation(PLAYER_WALK);
	EXPECT_EQ(player->m_nSequence, player->FindSequenceByName("crouch_aim_"));
	player->m_fFlags &= ~FL_DUCKING;

	player->SetAnimation(PLAYER_JUMP);
	EXPECT_EQ(player->m_Activity, 30);
	EXPECT_EQ(player->m_nSequence, player->FindSequenceByName("jump"));
	// In the air a jump keeps playing.
	player->m_fFlags &= ~FL_ONGROUND;
	player->SetAnimation(PLAYER_WALK);
	EXPECT_EQ(player->m_Activity, 30);

	// A player dies by one of the eight death activities; the model has
	// sequences for the simple, forward and backward ones.
	for (int attempt = 0; attempt < 20; ++attempt)
	{
		// The activity is drawn anew at each call, so several draws are checked against the whole
		// set of eight.
		const int activity = player->ChooseDeathActivity();
		EXPECT_TRUE(activity == 20 || activity == 21 || activity == 22 || activity == 23 ||
			(activity >= 110 && activity <= 113))
			<< activity;
	}
	player->SetAnimation(PLAYER_DIE);
	EXPECT_GE(player->m_Activity, 20);
}
// The aim sequence follows the model and the animation extension as they
// change; a model without the label falls back to a weighted pick among the
// sequences whose activity has that name, drawn afresh at every choice.
TEST_F(PlayerLifecycleTest, TheAimSequenceFollowsModelAndExtension)
{
	FreeActivityRegistry();
	RegisterSharedActivities();
	std::string text;
	{
		std::ifstream in(std::string(ZYR_SOURCE_DIR) + "/game/models/player.tmdl", std::ios::binary);
		ASSERT_TRUE(in.good());
		text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	// Works on a copy and fails the test when the text is not found, so an edit to the model file
	// cannot quietly turn a variant into the original.
	auto replaced = [](std::string from, const std::string &what, const std::string &with) {
		const size_t at = from.find(what);
		EXPECT_NE(at, std::string::npos) << what;
		if (at != std::string::npos)
			from.replace(at, what.size(), with);
		return from;
	};
	// The same figure with "walk" and "ref_aim_" swapped, and one with no
	// "ref_aim_" label but two sequences of an activity of that name.
	std::string swapped = replaced(text, "sequence walk\n", "sequence @\n");
	swapped = replaced(swapped, "sequence ref_aim_\n", "sequence walk\n");
	// The "@" label keeps the old "walk" apart during the swap. Without it two sequences would
	// share the name after the second step and the third could rename the wrong one.
	swapped = replaced(swapped, "sequence @\n", "sequence ref_aim_\n");
	std::string byActivity = replaced(text, "sequence ref_aim_\n", "sequence aim_one\n  activity ref_aim_ 1\n");
	byActivity = replaced(byActivity, "sequence crouch_aim_\n", "sequence aim_two\n  activity ref_aim_ 1\n");
	CTestModels models(m_Engine);
	const char *const paths[] = {"models/aim_a.mdl", "models/aim_b.mdl", "models/aim_c.mdl"};
	const std::string *const texts[] = {&text, &swapped, &byActivity};
	for (int i = 0; i < 3; ++i)
	{
		const std::string file = testing::TempDir() + "aim_model_" + std::to_string(i) + ".tmdl";
		std::ofstream(file, std::ios::binary) << *texts[i];
		MdlModel model;
		std::string error;
		ASSERT_TRUE(testmodels::ModelFromTextFile(file, model, error)) << error;
		ASSERT_NE(models.Add(paths[i], model, &error), 0) << error;
	}
	CRecordingPlayer *player = Player(1);
	player->m_fFlags |= FL_ONGROUND;
	auto aim = [player] {
		player->SetAnimation(PLAYER_IDLE);
		return player->m_nSequence;
	};

	player->AssignModel(paths[0]);
	const int first = player->FindSequenceByName("ref_aim_");
	// Sequence 0 is what a missing label falls back to, so the label's own sequence must not be 0
	// or the checks could not tell the two apart.
	ASSERT_GT(first, 0);
	EXPECT_EQ(aim(), first);
	player->AssignModel(paths[1]);
	const int second = player->FindSequenceByName("ref_aim_");
	ASSERT_GT(second, 0);
	// If the label had the same number in both models, a sequence kept from the old model would go
	// unnoticed.
	ASSERT_NE(second, first);
	EXPECT_EQ(aim(), second);
	// An extension the model has no sequence for plays sequence 0; back
	// without it, the label's sequence again.
	player->StoreAnimationPrefix("rifle");
	EXPECT_EQ(aim(), 0);
	player->StoreAnimationPrefix("");
	EXPECT_EQ(aim(), second);
	player->AssignModel(paths[0]);
	EXPECT_EQ(aim(), first);

	player->AssignModel(paths[2]);
	// The pick by activity needs the model's activity names tied to registered activities first.
	IndexModelActivities(player->StudioHeader());
	const int one = player->FindSequenceByName("aim_one");
	const int two = player->FindSequenceByName("aim_two");
	ASSERT_GT(one, 0);
	ASSERT_GT(two, 0);
	bool sawOne = false, sawTwo = false;
	// Both sequences have weight 1, so 64 draws all giving the same one has a chance of 2 to the
	// power of -63. The loop ends as soon as both have been seen.
	for (int choice = 0; choice < 64 && !(sawOne && sawTwo); ++choice)
	{
		const int sequence = aim();
		EXPECT_TRUE(sequence == one || sequence == two) << sequence;
		sawOne = sawOne || sequence == one;
		sawTwo = sawTwo || sequence == two;
	}
	EXPECT_TRUE(sawOne && sawTwo);
}
// Spawn points come from the map's text: bad keys leave a usable point, and
// a point whose origin is bad or missing counts as the world's origin, which
// deathmatch takes only as the fallback.
TEST_F(PlayerLifecycleTest, SpawnPointKeysFromTheMapAreBounded)
{
	m_Rules.m_bMultiplayer = true;
	const std::string longText(5000, 'x');
	// The origins cover values that are not finite, 1e39, which is beyond the float range, one
	// component out of three, and a text of 5000 characters. The other keys get numbers out of
	// range and overlong text.
	struct Case
	{
		const char *key;
		std::string value;
	} cases[] = {
		{"origin", "nan nan nan"},
		{"origin", "1e39 -1e39 0"},
		{"origin", "12"},
		{"origin", longText},
		{"angles", "inf 90"},
		{"spawnflags", "-1"},
		{"spawnflags", "99999999999999999999"},
		{"master", longText},
		{"targetname", longText},
	};
	for (const Case &c : cases)
	{
		CBaseEntity *point = Make("info_player_deathmatch");
		point->ApplyKeyValue(c.key, c.value.c_str());
		const Vector origin = point->CurrentAbsOrigin();
		for (float component : {origin.x, origin.y, origin.z})
			EXPECT_TRUE(std::isfinite(component)) << c.key << " " << c.value.substr(0, 40);
	}
	CBaseEntity *good = Make("info_player_deathmatch");
	good->SetAbsoluteOrigin(Vector(300, 300, 0));
	CRecordingPlayer *player = Player(1, Vector(-3000, 0, 0));
	// The last point is not forgotten between these picks, so the search also goes on from earlier
	// results.
	for (int attempt = 0; attempt < 10; ++attempt)
	{
		CBaseEntity *spot = player->PickSpawnPoint();
		ASSERT_NE(spot, nullptr);
		if (spot != good)
		{
			// A point other than the good one is acceptable only if its key left it away from the
			// world's origin.
			EXPECT_NE(spot->CurrentAbsOrigin(), Vector(0, 0, 0));
		}
	}
}
} // namespace
