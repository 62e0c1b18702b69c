// The game's player taking hits and dying under the game's rules: hit
// locations and class factors, friendly-fire feedback, the death notice and
// kill scoring with its kicks, gore, the VIP's death, the ragdoll, and what
// a dying player lets fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "recordingtempents.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/game/team.h"
#include "game_shared/player/zyrghost.h"
#include "server/game/zyrplayer.h"
#include "server/game/zyrragdoll.h"
#include "game_shared/player/zyrweaponbase.h"
#include "zyrgamerulestest.h"

namespace
{
// Keeps every damage record that reaches the player's damage step (before
// its class factor).
class CRecordingZyrPlayer : public CZYRPlayer
{
public:
	// The copy is stored before the base class runs, so a hit that kills is on record too, with
	// its damage as it stood before the class factor.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Arrived.push_back(info);
		return CZYRPlayer::ApplyDamage(info);
	}
	int LastHitGroup() const { return m_LastHitGroup; }
	// Records are kept by value in order of arrival. A reference into the vector is good only
	// until the next hit on this player, as push_back may move the elements.
	std::vector<CTakeDamageInfo> m_Arrived;
};

// A game weapon whose answers the test sets; it counts its throws.
class CTestZyrWeapon : public CWeaponZYRBase
{
public:
	bool IsGrenade() override { return m_bGrenade; }
	bool IsGrenadeArmed() override { return m_bArmed; }
	void ThrowGrenade() override { ++m_nThrows; }
	bool IsRegularWeapon() override { return m_bRegular; }
	bool m_bGrenade = false;
	bool m_bArmed = false;
	// The defaults describe an ordinary gun; a test that needs a grenade or a weapon that is not
	// regular changes the flags before the weapon is used.
	bool m_bRegular = true;
	int m_nThrows = 0;
};

// Players from Active record the damage that reaches them, Hit sends one traced hit through the
// multi-damage path, and TakeGibs and Kicks collect what a death or a kill left behind. Effects
// and server commands pile up over a test, so the tests compare counts rather than expect a fresh
// list.
class ZyrPlayerDamageTest : public ZyrGameRulesTest
{
protected:
	void SetUp() override
	{
		ZyrGameRulesTest::SetUp();
	}
	void TearDown() override
	{
		// Pending damage and leftover gibs refer to entities, so both go before the base class
		// tears the entities down.
		ResetMultiDamage();
		TakeGibs();
		ZyrGameRulesTest::TearDown();
	}
	// The models of the gibs thrown since the last call (in the order
	// made), each owned by the victim where one is given; they go.
	std::vector<std::string> TakeGibs(CBaseEntity *victim = nullptr)
	{
		std::vector<std::string> models;
		// The search resumes from the gib the body has just removed. That works because removal
		// leaves the entity in the list until CleanupDeleteList below; deleting it inside the loop
		// would break the walk.
		for (CBaseEntity *gib = gEntList.FindEntityOfClass(nullptr, "gib"); gib;
			 gib = gEntList.FindEntityOfClass(gib, "gib"))
		{
			// A gib without a model name is listed as an empty string, so it still counts in the
			// comparison.
			models.push_back(gib->m_ModelName ? static_cast<const char *>(gib->m_ModelName) : "");
			if (victim)
			{
				EXPECT_EQ(gib->OwnerEntity(), victim) << models.back();
			}
			UTIL_RemoveEntity(gib);
		}
		gEntList.CleanupDeleteList();
		return models;
	}

	// A player in play on the team with the class: through the menus to
	// STATE_ACTIVE, alive with full health; its user id is 100 + its slot.
	CRecordingZyrPlayer *Active(int team, int classType)
	{
		// Holds back the console text of the joining steps while the player is set up.
		CSpewCapture quiet;
		const int slot = ++m_iNextSlot;
		m_Context.ReserveEdict(slot);
		m_Engine.SetUserId(slot, 100 + slot);
		CRecordingZyrPlayer *player = Make<CRecordingZyrPlayer>("player");
		player->SpawnEntity();
		player->SwitchPlayerState(STATE_PICKINGTEAM);
		player->HandleJoinTeam(team);
		// The class is set directly instead of being picked in a menu. The team has to be joined
		// first; the two confirmations and MakeActive then take the player the rest of the way
		// into play.
		player->m_iNextClass = classType;
		player->ConfirmSelection();
		player->ConfirmSelection();
		player->MakeActive();
		// Forgets whatever arrived while joining, so that m_Arrived[0] is the first hit the test
		// itself deals.
		player->m_Arrived.clear();
		return player;
	}
	// A traced hit in the hit group, applied at once.
	static void Hit(CZYRPlayer *victim, CBaseEntity *attacker, float damage, int hitGroup, int type = DMG_BULLET)
	{
		// Everything in the trace but the group and the entity stays zero, including the end
		// position.
		CTraceResult trace{};
		trace.m_nHitGroup = hitGroup;
		trace.m_pEnt = victim;
		// Damage still pending from earlier would be delivered together with this hit, so the
		// accumulator is emptied first. TakeTracedHit scales the damage by hit group and adds it;
		// ApplyPendingMultiDamage then hands it to the victim's ApplyDamage.
		ResetMultiDamage();
		victim->TakeTracedHit(CTakeDamageInfo(attacker, attacker, damage, type), Vector(1, 0, 0), &trace);
		ApplyPendingMultiDamage();
	}
	// The round running for this many seconds.
	void RoundRunningFor(float seconds)
	{
		m_pRules->m_iGameState = ZYR_GAMESTATE_RUNNING;
		// The start time less the time left gives the seconds played: for 31 seconds, 60 - (60 -
		// 31) = 31. A start time other than 0 also marks that a first round has begun.
		m_pRules->m_flRoundStartTime = 60.0f;
		m_pRules->m_fRoundTimeLeft = 60.0f - seconds;
	}
	// The server commands that kick someone.
	std::vector<std::string> Kicks() const
	{
		std::vector<std::string> kicks;
		for (const std::string &command : m_Engine.ServerCommands())
		{
			// Compares the first four characters, so "kickid 101" matches and a shorter command
			// does not.
			if (command.compare(0, 4, "kick") == 0)
				kicks.push_back(command);
		}
		return kicks;
	}
	// Records effects for the whole test; a later death's spray comes after the earlier ones in
	// the list.
	CRecordingTempEnts m_TempEnts;
};

TEST_F(ZyrPlayerDamageTest, ClassFactorsScaleTheDamageAndFractionsCarryOver)
{
	CRecordingZyrPlayer *recon = Active(2, ZYR_CLASS_RECON);
	ASSERT_EQ(recon->PlayerState(), STATE_ACTIVE);
	ASSERT_EQ(recon->m_iHealth, 100);
	// TakeDamage skips the hit-group step, so the class factor is the only scaling here.
	recon->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 10.0f, DMG_GENERIC));
	// 10 x 2.97 = 29.7: 29 now, 0.7 carried to the next hit.
	EXPECT_EQ(recon->m_iHealth, 71);
	EXPECT_NEAR(recon->DamageAccumulator(), 0.7f, 1e-4f);
	recon->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 1.0f, DMG_GENERIC));
	EXPECT_EQ(recon->m_iHealth, 68) << "2.97 and the 0.7 carried: 3 now, 0.67 carried";

	CRecordingZyrPlayer *support = Active(3, ZYR_CLASS_SUPPORT);
	support->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 10.0f, DMG_GENERIC));
	// 13 whole points of the scaled 10 are taken; as for the recon, a fraction would be carried
	// and not show in the health.
	EXPECT_EQ(support->m_iHealth, 87);

	// Without a class record nothing hurts.
	CRecordingZyrPlayer *classless = Active(2, ZYR_CLASS_RECON);
	// The record is freed by hand and the pointer cleared, so the player neither leaks it nor
	// keeps a dangling pointer. With the record in place, 50 x 2.97 = 148.5 would have killed a
	// recon.
	delete classless->m_pClassParams;
	classless->m_pClassParams = nullptr;
	classless->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 50.0f, DMG_GENERIC));
	EXPECT_EQ(classless->m_iHealth, 100);
}

TEST_F(ZyrPlayerDamageTest, HitGroupsScaleTheHitAndNameItsLocation)
{
	// The shooter is on the other team from the victims, so no friendly-fire feedback gets into
	// the results.
	CZYRPlayer *shooter = Active(3, ZYR_CLASS_ASSAULT);
	const struct
	{
		int classType;
		bool vip;
		int hitGroup;
		// The part of the damage left after the hit group. For a VIP the stomach and limb shares
		// shrink to a twentieth, 0.5 x 0.05 = 0.025 and 0.75 x 0.05 = 0.0375, while a head hit
		// keeps its full share.
		float share;
		// Not the hit group itself: groups 4 to 7 become 9 less the group (4 gives 5, 7 gives 2),
		// group 1 stays 1, and the other groups in the table give 0.
		int location;
		bool headHit;
	} cases[] = {
		{ZYR_CLASS_SUPPORT, false, 1, 0.51f, 1, true},
		{ZYR_CLASS_ASSAULT, false, 1, 1.0f, 1, true},
		{ZYR_CLASS_RECON, false, 0, 1.0f, 0, false},
		{ZYR_CLASS_RECON, false, 2, 1.0f, 0, false},
		{ZYR_CLASS_RECON, false, 3, 0.75f, 0, false},
		{ZYR_CLASS_RECON, false, 4, 0.5f, 5, false},
		{ZYR_CLASS_RECON, false, 5, 0.5f, 4, false},
		{ZYR_CLASS_RECON, false, 6, 0.5f, 3, false},
		{ZYR_CLASS_RECON, false, 7, 0.5f, 2, false},
		{ZYR_CLASS_RECON, false, 9, 0.5f, 0, false},
		{ZYR_CLASS_RECON, true, 5, 0.025f, 4, false},
		{ZYR_CLASS_RECON, true, 3, 0.0375f, 0, false},
		{ZYR_CLASS_RECON, true, 1, 1.0f, 1, true},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "class " << c.classType << " vip " << c.vip << " group " << c.hitGroup);
		// A new victim for each row keeps the record at one hit and the health full. The hardest
		// row costs a recon 29 points, so nobody dies on the way.
		CRecordingZyrPlayer *victim = Active(2, c.classType);
		victim->m_bIsVIP = c.vip;
		Hit(victim, shooter, 10.0f, c.hitGroup);
		ASSERT_EQ(victim->m_Arrived.size(), 1u);
		const CTakeDamageInfo &arrived = victim->m_Arrived[0];
		// Measured before the class factor: group 4 on a recon arrives as 10 x 0.5 = 5, although
		// his health then drops by 5 x 2.97.
		EXPECT_NEAR(arrived.GetDamage(), 10.0f * c.share, 1e-4f);
		EXPECT_EQ(arrived.m_iHitLocation, c.location);
		EXPECT_EQ(arrived.m_bHeadHit, c.headHit);
		// The hit's own type survives and a fixed set of bits is added to it, so a test for
		// equality with DMG_BULLET would fail on a traced hit.
		EXPECT_EQ(arrived.GetDamageType(), DMG_BULLET | 0x1BFC829);
		// The player remembers the group as traced, not the location derived from it.
		EXPECT_EQ(victim->LastHitGroup(), c.hitGroup);
	}

	// A player that takes no damage ignores the hit.
	CRecordingZyrPlayer *untouchable = Active(2, ZYR_CLASS_RECON);
	// The hit is turned away before ApplyDamage, so nothing is recorded at all.
	untouchable->m_takedamage = 0;
	Hit(untouchable, shooter, 10.0f, 1);
	EXPECT_TRUE(untouchable->m_Arrived.empty());
}

TEST_F(ZyrPlayerDamageTest, ATeamMatesHitCostsTheShooterAQuarter)
{
	CRecordingZyrPlayer *shooter = Active(2, ZYR_CLASS_RECON);
	CRecordingZyrPlayer *mate = Active(2, ZYR_CLASS_ASSAULT);
	// Group 2 has a share of 1, so the mate gets the full 40 and 40 x 0.25 = 10 goes back to the
	// shooter.
	Hit(mate, shooter, 40.0f, 2);
	ASSERT_EQ(shooter->m_Arrived.size(), 1u);
	const CTakeDamageInfo &feedback = shooter->m_Arrived[0];
	EXPECT_FLOAT_EQ(feedback.GetDamage(), 10.0f);
	// The feedback names the mate as inflictor and the shooter as his own attacker. It has no
	// damage type and no force, so it hurts without pushing.
	EXPECT_EQ(feedback.InflictorEntity(), mate);
	EXPECT_EQ(feedback.AttackerEntity(), shooter);
	EXPECT_EQ(feedback.GetDamageType(), 0);
	EXPECT_EQ(feedback.GetDamageForce(), Vector(0, 0, 0));
	// The shooter's own class factor then applies: 10 x 2.97.
	EXPECT_EQ(shooter->m_iHealth, 71);
	// The team-mate is hurt all the same (friendly fire stays on).
	ASSERT_EQ(mate->m_Arrived.size(), 1u);
	EXPECT_FLOAT_EQ(mate->m_Arrived[0].GetDamage(), 40.0f);

	// An enemy's hit, a developer's hit and a player's own blast cost the
	// shooter nothing.
	CRecordingZyrPlayer *enemy = Active(3, ZYR_CLASS_RECON);
	Hit(enemy, shooter, 40.0f, 2);
	shooter->m_bDeveloper = true;
	Hit(mate, shooter, 40.0f, 2);
	// Cleared again before the self-inflicted blast, so that case is judged without the
	// developer's exemption.
	shooter->m_bDeveloper = false;
	Hit(shooter, shooter, 5.0f, 2, DMG_BLAST);
	// One feedback and one blast. The count is what proves that the blast brought no feedback,
	// since feedback from a hit on himself would name the shooter as inflictor as well.
	ASSERT_EQ(shooter->m_Arrived.size(), 2u);
	EXPECT_EQ(shooter->m_Arrived[1].InflictorEntity(), shooter);
}

TEST_F(ZyrPlayerDamageTest, AHeadShotKillIsAnnouncedWithTheHeadIconAndTheWeaponsShortName)
{
	CRecordingZyrPlayer *alice = Active(2, ZYR_CLASS_ASSAULT);
	CRecordingZyrPlayer *bob = Active(3, ZYR_CLASS_RECON);
	CTestZyrWeapon *mx = Make<CTestZyrWeapon>("weapon_mx");
	alice->EquipWeapon(mx);
	// Hit names alice as the inflictor, so the notice has to take the weapon's name from what she
	// holds; unarmed, the same kind of kill reads "world", as the next test shows.
	alice->SetActiveWeapon(mx);

	// 100 x 1.0 for the head x 2.97 for the recon is 297, well over his 100 health.
	Hit(bob, alice, 100.0f, 1);
	EXPECT_EQ(bob->PlayerState(), STATE_PLAYDEATH);
	const std::vector<CRecordedEvent> deaths = m_Events.Named("player_death");
	ASSERT_EQ(deaths.size(), 1u);
	// The event identifies players by user id, not by entity index.
	EXPECT_EQ(deaths[0].GetInt("userid", 0), bob->UserId());
	EXPECT_EQ(deaths[0].GetInt("attacker", 0), alice->UserId());
	EXPECT_STREQ(deaths[0].GetString("weapon", ""), "mx");
	EXPECT_EQ(deaths[0].GetInt("icon", 0), 2);
	EXPECT_EQ(deaths[0].GetInt("priority", 0), 7);
	EXPECT_EQ(alice->FragCount(), 1);
	EXPECT_EQ(bob->DeathCount(), 1);
}

TEST_F(ZyrPlayerDamageTest, DeathNoticesNameWhatKilled)
{
	CRecordingZyrPlayer *alice = Active(2, ZYR_CLASS_ASSAULT);
	// Unarmed: her loadout's guns are taken away.
	alice->RemoveAllWeapons();
	CTestZyrWeapon *grenade = Make<CTestZyrWeapon>("weapon_grenade");
	CBaseEntity *door = Make<CBaseEntity>("func_door");
	struct Case
	{
		const char *what;
		CBaseEntity *inflictor;
		CBaseEntity *attacker;
		int type;
		bool headHit;
		// The class name without its prefix: "weapon_grenade" gives "grenade" and "func_door"
		// gives "door". With no inflictor, or a player without a weapon, it is "world".
		const char *weapon;
		bool byAlice;
		// A head hit outranks the grenade: the same grenade shows 4 normally and 2 to the head.
		// The remaining causes here show 1.
		int icon;
	} cases[] = {
		{"a thrown grenade", grenade, alice, DMG_BLAST, false, "grenade", true, 4},
		{"a grenade to the head", grenade, alice, DMG_BLAST, true, "grenade", true, 2},
		{"the world", nullptr, nullptr, DMG_GENERIC, false, "world", false, 1},
		{"a door", door, door, DMG_GENERIC, false, "door", false, 1},
		{"her own hand, unarmed", alice, alice, DMG_GENERIC, false, "world", true, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		m_Events.m_Fired.clear();
		CRecordingZyrPlayer *victim = Active(3, ZYR_CLASS_RECON);
		CTakeDamageInfo info(c.inflictor, c.attacker, 1.0f, c.type);
		info.m_bHeadHit = c.headHit;
		// The notice is asked for directly, so the victim stays alive and the damage of 1 plays no
		// part. The head flag is set by hand because there is no trace to set it.
		m_pRules->AnnounceDeath(victim, info);
		const std::vector<CRecordedEvent> deaths = m_Events.Named("player_death");
		ASSERT_EQ(deaths.size(), 1u);
		EXPECT_STREQ(deaths[0].GetString("weapon", "?"), c.weapon);
		// A killer that is not a player is reported as 0; the default of -1 makes a missing field
		// fail instead of passing as one.
		EXPECT_EQ(deaths[0].GetInt("attacker", -1), c.byAlice ? alice->UserId() : 0);
		EXPECT_EQ(deaths[0].GetInt("icon", 0), c.icon);
	}
}

TEST_F(ZyrPlayerDamageTest, TeamKillsScoreMinusOneAndKickByUserId)
{
	CRecordingZyrPlayer *killer = Active(2, ZYR_CLASS_RECON);
	CRecordingZyrPlayer *mate = Active(2, ZYR_CLASS_RECON);
	CRecordingZyrPlayer *enemy = Active(3, ZYR_CLASS_RECON);
	// The name holds a quote, a semicolon and a newline, which would end or split a console
	// command. The expected kick text is built from the user id alone.
	killer->SetPlayerName("x\";quit;\n");
	const std::string kick = "kickid " + std::to_string(killer->UserId()) + "\n";

	RoundRunningFor(30.0f);
	EXPECT_EQ(m_pRules->PointsForKill(killer, mate), -1);
	EXPECT_EQ(Kicks(), std::vector<std::string>{kick}) << "early in the round";

	// Later in the round, kills two to four keep him; the fifth kicks.
	RoundRunningFor(31.0f);
	for (int kill = 2; kill <= 4; ++kill)
		EXPECT_EQ(m_pRules->PointsForKill(killer, mate), -1);
	EXPECT_EQ(Kicks().size(), 1u);
	// The clock still stands at 31 seconds, past the early limit, so this kick comes from the
	// fifth team kill. It also shows that the count applies outside a running round.
	m_pRules->m_iGameState = ZYR_GAMESTATE_OVER;
	EXPECT_EQ(m_pRules->PointsForKill(killer, mate), -1);
	EXPECT_EQ(Kicks(), (std::vector<std::string>{kick, kick}));
	// The first kick did not reset the count: the early kill is one of the five.
	EXPECT_EQ(killer->m_iTeamKills, 5);

	// Enemies and himself score 1; nothing without a victim.
	EXPECT_EQ(m_pRules->PointsForKill(killer, enemy), 1);
	// Killing himself is not a team kill, although killer and victim share a team.
	EXPECT_EQ(m_pRules->PointsForKill(killer, killer), 1);
	EXPECT_EQ(m_pRules->PointsForKill(nullptr, enemy), 1);
	EXPECT_EQ(m_pRules->PointsForKill(killer, nullptr), 0);
	EXPECT_EQ(Kicks().size(), 2u);

	// A spectator credited with a kill is kicked, and the kill scores 1.
	enemy->ChangeTeam(1);
	// Team 1 is the spectators. This killer has no team kills, so being a spectator is enough for
	// the kick.
	EXPECT_EQ(m_pRules->PointsForKill(enemy, killer), 1);
	EXPECT_EQ(Kicks().back(), "kickid " + std::to_string(enemy->UserId()) + "\n");
}

TEST_F(ZyrPlayerDamageTest, FirstTeamKillKicksInTheFirstWaitAndEarlyInARound)
{
	CRecordingZyrPlayer *mate = Active(2, ZYR_CLASS_RECON);
	// The round start time stays 0 until the first round starts.
	struct Case
	{
		const char *what;
		int state;
		// In the rows that kick, start time less time left is at most 30: 0 - 15 = -15, 0 - 0 = 0
		// and 60 - 30 = 30. In the others it is 31, 45 and 45.
		float startTime;
		float timeLeft;
		bool kicks;
	} cases[] = {
		{"the wait before the first round", ZYR_GAMESTATE_WAITING, 0.0f, 15.0f, true},
		{"the end of that wait", ZYR_GAMESTATE_WAITING, 0.0f, 0.0f, true},
		{"30 s into a round", ZYR_GAMESTATE_RUNNING, 60.0f, 30.0f, true},
		{"31 s into a round", ZYR_GAMESTATE_RUNNING, 60.0f, 29.0f, false},
		{"after a round", ZYR_GAMESTATE_OVER, 60.0f, 15.0f, false},
		{"a delayed start after a round", ZYR_GAMESTATE_WAITING, 60.0f, 15.0f, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// A new killer each time keeps his count at one, so the rule of the fifth team kill cannot
		// cause a kick here.
		CRecordingZyrPlayer *killer = Active(2, ZYR_CLASS_RECON);
		m_pRules->m_iGameState = c.state;
		m_pRules->m_flRoundStartTime = c.startTime;
		m_pRules->m_fRoundTimeLeft = c.timeLeft;
		// Commands from earlier rows stay in the list, so a kick shows as growth by one.
		const size_t before = Kicks().size();
		EXPECT_EQ(m_pRules->PointsForKill(killer, mate), -1);
		if (c.kicks)
		{
			ASSERT_EQ(Kicks().size(), before + 1);
			EXPECT_EQ(Kicks().back(), "kickid " + std::to_string(killer->UserId()) + "\n");
		}
		else
		{
			EXPECT_EQ(Kicks().size(), before);
		}
	}
}

TEST_F(ZyrPlayerDamageTest, RulesAnswersForFallsChatTeamsAndCollisions)
{
	CRecordingZyrPlayer *vodadi = Active(2, ZYR_CLASS_RECON);
	CRecordingZyrPlayer *diz = Active(3, ZYR_CLASS_RECON);

	vodadi->m_Local.m_flFallVelocity = 1024.0f;
	EXPECT_FLOAT_EQ(m_pRules->FallDamageAmount(vodadi), 25.0f);
	// The call also changes the player: it takes 580 off the stored fall speed, 1024 - 580 = 444.
	// The speed must therefore be set again before the next question; at exactly 580 nothing is
	// left to hurt.
	EXPECT_FLOAT_EQ(vodadi->m_Local.m_flFallVelocity, 444.0f);
	vodadi->m_Local.m_flFallVelocity = 580.0f;
	EXPECT_LE(m_pRules->FallDamageAmount(vodadi), 0.0f);

	// The prefix follows the team the player is on at the time of the call, which is why diz
	// changes teams between the checks.
	EXPECT_STREQ(m_pRules->ChatPrefix(true, vodadi), "[Vodadi]");
	EXPECT_STREQ(m_pRules->ChatPrefix(false, diz), "[DIZ]");
	diz->ChangeTeam(1);
	EXPECT_STREQ(m_pRules->ChatPrefix(false, diz), "[Spectator]");
	diz->ChangeTeam(0);
	EXPECT_STREQ(m_pRules->ChatPrefix(true, diz), "[G33K]");

	CRecordingZyrPlayer *mate = Active(2, ZYR_CLASS_SUPPORT);
	EXPECT_EQ(m_pRules->RelationBetweenPlayers(vodadi, mate), 1);
	// diz is on team 0 by now, so this compares players of different teams, not the two sides of a
	// round.
	EXPECT_EQ(m_pRules->RelationBetweenPlayers(vodadi, diz), 0);
	EXPECT_EQ(m_pRules->RelationBetweenPlayers(vodadi, nullptr), 0);
	EXPECT_TRUE(m_pRules->CanPlayerBeHurtBy(vodadi, mate));

	// Both orders of each pair are asked, since the answer must not depend on which group comes
	// first.
	for (int a : {5, 8, 11})
	{
		for (int b : {5, 8, 11})
		{
			if (a != b)
			{
				EXPECT_FALSE(m_pRules->CollisionGroupsCollide(a, b)) << a << " " << b;
			}
		}
	}
	EXPECT_TRUE(m_pRules->CollisionGroupsCollide(5, 0));
	// For a group against itself the base rules decide, so their answer is the expected value
	// rather than a fixed one.
	EXPECT_EQ(m_pRules->CollisionGroupsCollide(5, 5), m_pRules->CTeamplayRules::CollisionGroupsCollide(5, 5));

	// Taken off first, so that the suit found afterwards must come from EquipSpawnedPlayer.
	vodadi->m_Local.m_bWearingSuit = false;
	m_pRules->EquipSpawnedPlayer(vodadi);
	EXPECT_TRUE(vodadi->IsSuitEquipped());
	EXPECT_FLOAT_EQ(ZyrFriendlyFireFeedback(), 0.25f);
	EXPECT_FLOAT_EQ(ZyrFriendlyFireScale(), 0.25f);
}

TEST_F(ZyrPlayerDamageTest, TheBodyShowsWhatWasHitAndGoreFollows)
{
	// Both body models are registered before anyone dies, so the dead player's model index has
	// something to match.
	const int headModel = m_Engine.AddModel("models/player/msf_dead_head.mdl", MODEL_TYPE_STUDIO);
	const int allModel = m_Engine.AddModel("models/player/msf_dead_all.mdl", MODEL_TYPE_STUDIO);
	CZYRPlayer *shooter = Active(3, ZYR_CLASS_ASSAULT);

	CRecordingZyrPlayer *headShot = Active(2, ZYR_CLASS_RECON);
	Hit(headShot, shooter, 500.0f, 1);
	EXPECT_EQ(headShot->m_nModelIndex, headModel);
	EXPECT_EQ(TakeGibs(headShot), std::vector<std::string>{"models/player/playergib/msf_head_gib.mdl"});
	std::vector<CRecordingTempEnts::SentEffect> sprays = m_TempEnts.Named("bloodspray");
	ASSERT_EQ(sprays.size(), 1u);
	EXPECT_EQ(sprays[0].params.m_fFlags, 3);
	EXPECT_EQ(sprays[0].params.m_nColor, 247);
	EXPECT_FLOAT_EQ(sprays[0].params.m_flScale, 10.0f);

	CRecordingZyrPlayer *blown = Active(2, ZYR_CLASS_RECON);
	// A blast without a traced hit group takes the whole body apart: the model without any limbs,
	// and five gibs in a fixed order.
	blown->TakeDamage(CTakeDamageInfo(shooter, shooter, 500.0f, DMG_BLAST));
	EXPECT_EQ(blown->m_nModelIndex, allModel);
	EXPECT_EQ(TakeGibs(blown),
		(std::vector<std::string>{"models/player/playergib/msf_head_gib.mdl",
			"models/player/playergib/msf_leftarm_gib.mdl", "models/player/playergib/msf_rightarm_gib.mdl",
			"models/player/playergib/msf_leftleg_gib.mdl", "models/player/playergib/msf_rightleg_gib.mdl"}));
	sprays = m_TempEnts.Named("bloodspray");
	// The head shot's spray is still in the recorder, so the blast's spray is the second entry.
	ASSERT_EQ(sprays.size(), 2u);
	EXPECT_EQ(sprays[1].params.m_fFlags, 255);

	// A torso death: no gore.
	CRecordingZyrPlayer *torso = Active(2, ZYR_CLASS_RECON);
	Hit(torso, shooter, 500.0f, 2);
	EXPECT_EQ(torso->PlayerState(), STATE_PLAYDEATH);
	// Called without a victim, this looks for a gib from anyone; the earlier deaths' gibs were
	// taken above.
	EXPECT_TRUE(TakeGibs().empty());
	EXPECT_EQ(m_TempEnts.Named("bloodspray").size(), 2u);
}

TEST_F(ZyrPlayerDamageTest, TheVIPsDeathCreditsTheEnemyOrShamesTheTeamMate)
{
	m_pRules->m_iAttackingTeam = 2;
	CRecordingZyrPlayer *vip = Active(3, ZYR_CLASS_RECON);
	vip->SetVIP(true);
	CRecordingZyrPlayer *enemy = Active(2, ZYR_CLASS_RECON);
	Hit(vip, enemy, 500.0f, 1);
	EXPECT_EQ(m_pRules->m_iMVP, enemy->EntityIndex());
	EXPECT_TRUE(m_pRules->m_bVIPKilled);
	EXPECT_EQ(enemy->FragCount(), 3) << "1 for the kill and 2 for the VIP";
	// The head shot's piece, then the VIP's three.
	const std::vector<std::string> gibs = TakeGibs();
	// Pieces from the head shot may come first, so only the last three are compared, and there
	// must be at least three for end() - 3 to be valid.
	ASSERT_GE(gibs.size(), 3u);
	EXPECT_EQ(std::vector<std::string>(gibs.end() - 3, gibs.end()),
		(std::vector<std::string>{"models/zk/vip_gib01.mdl", "models/zk/vip_gib02.mdl", "models/zk/vip_gib03.mdl"}));

	// Cleared so that the flag seen below must come from the second VIP's death.
	m_pRules->m_bVIPKilled = false;
	CRecordingZyrPlayer *vip2 = Active(3, ZYR_CLASS_RECON);
	vip2->SetVIP(true);
	vip2->SetRankValue(2);
	CRecordingZyrPlayer *mate = Active(3, ZYR_CLASS_RECON);
	mate->SetPlayerName("carol");
	Hit(vip2, mate, 500.0f, 1);
	// The credit given to the enemy above is withdrawn, not left standing. The rank that drops
	// from 2 to 1 is the dead VIP's own.
	EXPECT_EQ(m_pRules->m_iMVP, -1);
	EXPECT_TRUE(m_pRules->m_bVIPKilled);
	EXPECT_EQ(vip2->m_iRank, 1);
	EXPECT_EQ(Printed(HUD_PRINTCENTER), std::vector<std::string>{"%s1 fucked up!|carol"});
}

TEST_F(ZyrPlayerDamageTest, DeathLeavesARagdollThatTheNextDeathOrRemovalTakes)
{
	CZYRPlayer *shooter = Active(3, ZYR_CLASS_ASSAULT);
	CRecordingZyrPlayer *victim = Active(2, ZYR_CLASS_RECON);
	// Position and velocity are set before the fatal hit because the ragdoll takes its values from
	// the player at death.
	victim->SetAbsoluteOrigin(Vector(10, 20, 30));
	victim->SetAbsoluteVelocity(Vector(0, 50, 0));
	CTakeDamageInfo hit(shooter, shooter, Vector(160, 0, 0), Vector(10, 20, 60), 500.0f, DMG_BULLET);
	victim->TakeDamage(hit);

	// An empty handle or an entity of another class gives a null pointer here, which the next line
	// stops on.
	CZYRRagdoll *ragdoll = dynamic_cast<CZYRRagdoll *>(victim->m_hRagdoll.Get());
	ASSERT_NE(ragdoll, nullptr);
	EXPECT_STREQ(ragdoll->GetClassname(), "zyr_ragdoll");
	EXPECT_EQ(ragdoll->m_hPlayer.Get(), victim);
	EXPECT_EQ(ragdoll->m_vecRagdollOrigin, Vector(10, 20, 30));
	EXPECT_EQ(ragdoll->m_vecRagdollVelocity, Vector(0, 50, 0));
	EXPECT_EQ(ragdoll->m_vecForce, Vector(10, 0, 0)) << "a sixteenth of the force";
	EXPECT_EQ(ragdoll->m_nModelIndex, victim->m_nModelIndex);
	EXPECT_EQ(ragdoll->RecomputeTransmitState() & FL_EDICT_ALWAYS, FL_EDICT_ALWAYS);

	// The command's force is forgotten after the command.
	victim->PostThink();
	EXPECT_EQ(victim->m_vecAccumulatedDamageForce, Vector(0, 0, 0));

	// Another ragdoll replaces it at once; the player's removal takes it.
	const CHandle<CBaseEntity> first = victim->m_hRagdoll;
	victim->CreateRagdoll();
	EXPECT_EQ(first.Get(), nullptr);
	const CHandle<CBaseEntity> second = victim->m_hRagdoll;
	ASSERT_NE(second.Get(), nullptr);
	victim->PrepareForRemoval();
	EXPECT_EQ(second.Get(), nullptr);
	EXPECT_EQ(victim->m_hRagdoll.Get(), nullptr);

	// Its table carries exactly the body's values, in order.
	const char *const names[] = {"m_vecRagdollOrigin", "m_hPlayer", "m_nModelIndex", "m_nForceBone", "m_vecForce",
		"m_vecRagdollVelocity"};
	// An ASSERT, because the loop and the bit checks below index the table and must not run past
	// its end.
	ASSERT_EQ(DT_ZYRRagdoll.GetNumProps(), 6);
	for (int i = 0; i < 6; ++i)
		EXPECT_STREQ(DT_ZYRRagdoll.GetProp(i)->GetName(), names[i]);
	EXPECT_EQ(DT_ZYRRagdoll.GetProp(2)->GetNumBits(), 11);
	EXPECT_EQ(DT_ZYRRagdoll.GetProp(3)->GetNumBits(), 8);
}

TEST_F(ZyrPlayerDamageTest, ADyingHandThrowsArmedGrenadesAndDropsItsWeapons)
{
	CRecordingZyrPlayer *player = Active(2, ZYR_CLASS_ASSAULT);
	player->m_bIsVIP = false;
	CTestZyrWeapon *armed = Make<CTestZyrWeapon>("weapon_grenade");
	armed->m_bGrenade = armed->m_bArmed = true;
	CTestZyrWeapon *rifle = Make<CTestZyrWeapon>("weapon_mx");
	CWeaponGhost *ghost = Make<CWeaponGhost>("weapon_ghost");
	CTestZyrWeapon *irregular = Make<CTestZyrWeapon>("weapon_irregular");
	irregular->m_bRegular = false;
	for (CBaseCombatWeapon *weapon : std::initializer_list<CBaseCombatWeapon *>{armed, rifle, ghost, irregular})
		ASSERT_TRUE(player->EquipWeapon(weapon));
	player->m_iVision = 3;

	// Death is entered by the state change alone, with no damage, so the throwing and dropping
	// belong to the state and not to the hit.
	player->SwitchPlayerState(STATE_PLAYDEATH);
	EXPECT_EQ(armed->m_nThrows, 1);
	// The rifle and the ghost fall ahead of the body; the rest goes.
	for (CBaseCombatWeapon *dropped : std::initializer_list<CBaseCombatWeapon *>{rifle, ghost})
	{
		// Without an owner but not marked for deletion: the weapon lies in the world, while one
		// that was merely removed would be marked.
		EXPECT_EQ(dropped->OwnerCharacter(), nullptr) << dropped->GetClassname();
		EXPECT_FALSE(dropped->IsMarkedForDeletion()) << dropped->GetClassname();
	}
	EXPECT_EQ(irregular->OwnerCharacter(), player) << "not dropped: removed with the rest";
	EXPECT_FALSE(player->CarriesAnyWeapon());
	EXPECT_FALSE(player->IsSuitEquipped());
	EXPECT_EQ(player->m_iVision, 0) << "the flashlight and the vision go off";
	EXPECT_EQ(player->m_lifeState, ZYR_LIFE_DEAD);
}
} // namespace

namespace
{
// The game's own explosion damage (no part of the server calls it): a
// straight line of sight, damage falling off with the distance to the spot.
TEST_F(ZyrPlayerDamageTest, ExplosionDamageFallsOffWithDistanceAndNeedsALineOfSight)
{
	CRecordingZyrPlayer *near = Active(2, ZYR_CLASS_RECON);
	CRecordingZyrPlayer *far = Active(3, ZYR_CLASS_RECON);
	near->SetAbsoluteOrigin(Vector(100, 0, 0));
	far->SetAbsoluteOrigin(Vector(1000, 0, 0));
	const Vector source(0, 0, 0);
	// Small enough to survive twice: at 100 units it is 20 - 100 x 20 / 250 = 12, or 35.64 after
	// the recon's factor, and two such blasts stay under 100 health.
	CTakeDamageInfo blast(nullptr, nullptr, 20.0f, DMG_BLAST);
	// The blast starts a unit above the source.
	const Vector raised(0, 0, 1);
	// Measured to the body's aim point and not to the origin at its feet, as the expected damage
	// depends on this distance.
	const float distance = (near->GetAimPointBody(raised, false) - raised).Length();

	m_pRules->ApplyExplosionDamage(blast, source, 250.0f, 0);
	ASSERT_EQ(near->m_Arrived.size(), 1u);
	EXPECT_TRUE(far->m_Arrived.empty()) << "outside the radius";

	// The loss is linear, from the full 20 at the centre to 0 at the radius of 250.
	EXPECT_NEAR(near->m_Arrived[0].GetDamage(), 20.0f - distance * 20.0f / 250.0f, 1e-3f);
	ASSERT_EQ(near->m_lifeState, ZYR_LIFE_ALIVE) << "the later blasts find it able to take damage";
	EXPECT_NE(near->m_Arrived[0].GetDamageForce(), Vector(0, 0, 0)) << "a blast push along the line";
	EXPECT_EQ(m_Engine.TraceCalls().back().mask, 0x400Bu);

	// Players do not shield one another; a wall does.
	m_Engine.SetTraceResult(0.5f, far);
	m_pRules->ApplyExplosionDamage(blast, source, 250.0f, 0);
	EXPECT_EQ(near->m_Arrived.size(), 2u);
	// The brush model has to be registered before the wall is given it by name.
	m_Engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-8, -8, -8), Vector(8, 8, 8));
	CBaseEntity *wall = Make<CBaseEntity>("func_wall");
	wall->AssignModel("*1");
	wall->CollisionProp()->SetSolidKind(SOLID_BSP);
	m_Engine.SetTraceResult(0.5f, wall);
	m_pRules->ApplyExplosionDamage(blast, source, 250.0f, 0);
	// Still two: the same halfway stop now comes from a wall, and the third blast does not reach
	// the player.
	EXPECT_EQ(near->m_Arrived.size(), 2u);
	EXPECT_TRUE(far->m_Arrived.empty());
}
} // namespace
