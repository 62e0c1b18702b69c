// The base game rules: the collision rule between groups, the view vectors,
// the rules pointer, the end-of-frame check for unapplied multi-damage, the
// skill level, making rules by name with the "GameRulesCreation" table, and
// the rules proxy; name changes, the voice commands, ammunition damage, the
// player manager and radius damage.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "entitytest.h"
#include "recordinggameevents.h"
#include "engine/edict.h"
#include "game_shared/entity/multidamage.h"
#include "server/core/level/globalstate.h"
#include "server/core/net/serverclass.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/player/ammodef.h"
#include "server/game/gamerules.h"
#include "server/game/voicemanager.h"
#include "server/player/baseplayer.h"
#include "server/game/zyrgamerules.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "testgamerules.h"
#include "tier1/convar.h"

TEST(GameRules, CollisionGroupRule)
{
	CTestGameRules rules;
	struct Case
	{
		int a, b;
		bool collide;
	};
	// Each row is checked in both orders below, so a pair needs listing once. Equal groups are no
	// special case of their own: 5 with 5 collides, 6 with 6 does not.
	const Case cases[] = {
		{17, 1, true},  {17, 5, false}, {17, 8, false}, {10, 0, false}, {10, 9, false}, {0, 10, false},
		{12, 7, true},  {12, 0, false}, {16, 0, true},  {16, 3, false}, {1, 0, true},   {1, 2, false},
		{14, 9, true},  {14, 5, false}, {5, 15, false}, {3, 5, false},  {6, 6, false},  {4, 0, true},
		{3, 4, false},  {4, 5, true},   {13, 11, false}, {11, 9, false}, {11, 0, true},  {0, 0, true},   {5, 5, true},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(rules.CollisionGroupsCollide(c.a, c.b), c.collide) << c.a << " " << c.b;
		EXPECT_EQ(rules.CollisionGroupsCollide(c.b, c.a), c.collide) << c.b << " " << c.a;
	}
}

TEST(GameRules, PointerFollowsTheObjectAndBaseAnswers)
{
	// The pointer is global, so this also requires that earlier tests in the same process deleted
	// their rules.
	ASSERT_EQ(g_pGameRules, nullptr);
	{
		CTestGameRules rules;
		EXPECT_EQ(g_pGameRules, &rules);
		EXPECT_STREQ(rules.GetDeclaredClassName(), "CGameRules");
		// The class name in front calls the base version directly, whatever the test's own rules
		// may override.
		EXPECT_FALSE(rules.CGameRules::IsTeamGame());
		EXPECT_FLOAT_EQ(rules.ScaleDamageDealtByPlayer(12.5f), 12.5f);
		const CViewVectors *view = rules.PlayerViewVectors();
		EXPECT_EQ(view->m_vView, Vector(0, 0, 64));
		EXPECT_EQ(view->m_vHullMin, Vector(-16, -16, 0));
		EXPECT_EQ(view->m_vHullMax, Vector(16, 16, 72));
		EXPECT_EQ(view->m_vDeadViewHeight, Vector(0, 0, 14));
	}
	// The inner block has ended and the destructor with it, and that is what clears the pointer.
	EXPECT_EQ(g_pGameRules, nullptr);
}

namespace
{
// Stands in for a victim: it notes the amount of each hit and takes nothing from its health, so
// the same target can be hit repeatedly and never dies.
class CDamageCounter : public CBaseEntity
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Damage.push_back(info.GetDamage());
		return 1;
	}
	std::vector<float> m_Damage;
};
} // namespace

class GameRulesFrameTest : public EntityTest<>
{
protected:
	void TearDown() override
	{
		// The collected damage is global and refers to this test's entities, so it is dropped
		// before they are removed and cannot reach the next test.
		ResetMultiDamage();
		EntityTest::TearDown();
	}
	CTestGameRules m_Rules;
};

TEST_F(GameRulesFrameTest, FinishFrameAppliesDamageLeftOver)
{
	CDamageCounter *target = m_Context.Make<CDamageCounter>("npc_target");
	CBaseEntity *gun = Make("weapon_gun");
	target->StoreTakeDamageMode(2);
	target->m_iHealth = 100;
	ResetMultiDamage();
	// No attacker is given, only the gun as inflictor; the report below names the gun as both.
	AddMultiDamage(CTakeDamageInfo(gun, nullptr, Vector(1, 0, 0), Vector(1, 1, 1), 7.5f, 0x1000), target);

	CSpewCapture spew;
	m_Rules.FinishFrame();
	EXPECT_EQ(spew.Text(), "Unapplied multidamage left in the system:\nTarget: npc_target\nInflictor: weapon_gun\n"
						   "Attacker: weapon_gun\nDamage: 7.50\n");
	// The warning does not replace the damage: what was left over still reaches its target.
	EXPECT_EQ(target->m_Damage, std::vector<float>{7.5f});

	// Nothing pending: nothing said, nothing applied.
	spew.Clear();
	// A second frame shows that the first one emptied the store; otherwise the 7.5 would be
	// applied and reported again.
	m_Rules.FinishFrame();
	EXPECT_EQ(spew.Text(), "");
	EXPECT_EQ(target->m_Damage.size(), 1u);
}

namespace
{
// Records each notice of a new skill level, so a test can tell a level that was set again from one
// that changed.
class CSkillRecordingRules : public CTestGameRules
{
public:
	void SkillLevelChanged(int newLevel) override { m_Changes.push_back(newLevel); }
	std::vector<int> m_Changes;
};

class GameRulesLevelTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_pSkill = static_cast<ConVar *>(ConVar_FindCommandBase("skill"));
		ASSERT_NE(m_pSkill, nullptr);
		// The skill file's global state is level state: none left from an
		// earlier level.
		GlobalState_Reset();
	}
	void TearDown() override
	{
		// The "skill" variable is the registered one, shared by the whole process, so it and the
		// level are put back for the tests that follow.
		m_pSkill->SetStringValue("0");
		m_Rules.ChangeSkillLevel(1);
		GlobalState_Reset();
		EntityTest::TearDown();
	}
	ConVar *m_pSkill = nullptr;
	CSkillRecordingRules m_Rules;
};

// No rules object of the test's own: InitGameRules makes and deletes them.
class GameRulesCreationTest : public EntityTest<>
{
protected:
	void TearDown() override
	{
		// A test may already have deleted its rules. The destructor clears the pointer, and
		// deleting null does nothing, so nothing is freed twice.
		delete g_pGameRules;
		EntityTest::TearDown();
	}
};
} // namespace

TEST_F(GameRulesLevelTest, SkillLevelFollowsSkillClampedAndNotesOnlyChanges)
{
	// Fixes the starting level, whatever ran before, and then forgets the notice this may have
	// caused, so that the list holds the loop's changes alone.
	m_Rules.ChangeSkillLevel(1);
	m_Rules.m_Changes.clear();
	struct Case
	{
		const char *skill;
		int level;
	};
	for (const Case &c : {Case{"0", 1}, Case{"7", 3}, Case{"2", 2}, Case{"-4", 1}})
	{
		m_pSkill->SetStringValue(c.skill);
		// Think reads the variable again each time and clamps it to 1 to 3: "7" becomes 3, "0" and
		// "-4" become 1.
		m_Rules.Think();
		EXPECT_EQ(m_Rules.CurrentSkillLevel(), c.level) << c.skill;
		EXPECT_TRUE(m_Rules.SkillLevelEquals(c.level));
	}
	// "0" left it at 1 (no change); 3, 2, 1 were changes.
	EXPECT_EQ(m_Rules.m_Changes, (std::vector<int>{3, 2, 1}));
}

TEST_F(GameRulesLevelTest, SkillSettingsLoadOncePerLevelUnlessForced)
{
	CTestCvar cvars;
	CCvarScope scope(&cvars);
	// The lookup inside this scope goes to the test's own list, which knows a variable only if it
	// is added here.
	cvars.Add(m_pSkill);
	m_pSkill->SetStringValue("3");
	m_Rules.ReloadSkillSettings(false);
	m_Rules.ReloadSkillSettings(false);
	// One command for two calls: the first leaves "skill.cfg" switched on in the global state, and
	// the second finds it there and does nothing.
	EXPECT_EQ(m_Engine.ServerCommands(), std::vector<std::string>{"exec skill3.cfg\n"});
	EXPECT_EQ(m_Engine.ServerExecutes(), 1);
	EXPECT_GE(GlobalState_IndexOf("skill.cfg"), 0);
	EXPECT_EQ(GlobalState_StateAt(GlobalState_IndexOf("skill.cfg")), GLOBAL_ON);

	// Forced, and without a "skill" variable: level 1.
	CTestCvar empty;
	// Nested in the first scope and destroyed before it, so the lists are put back in the reverse
	// order. Forcing passes over the "skill.cfg" mark, and the missing variable gives level 1
	// although "skill" itself still says 3.
	CCvarScope none(&empty);
	m_Rules.ReloadSkillSettings(true);
	EXPECT_EQ(m_Engine.ServerCommands().back(), "exec skill1.cfg\n");
	EXPECT_EQ(m_Engine.ServerExecutes(), 2);
}

TEST_F(GameRulesCreationTest, InitGameRulesMakesTheClassByNameAndPublishesIt)
{
	// The table has to exist before InitGameRules, which writes the chosen class name into it.
	CreateGameRulesCreationTable();
	auto *table = static_cast<CFakeStringTable *>(GameRulesCreationTable());
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(table->m_nMaxEntries, 1);

	InitGameRules("czyrgamerules");
	ASSERT_NE(g_pGameRules, nullptr);
	EXPECT_STREQ(g_pGameRules->GetDeclaredClassName(), "CZYRGameRules");
	ASSERT_EQ(table->m_Strings, std::vector<std::string>{"classname"});
	// The stored data includes the terminating zero: 13 letters and 1 make the 14 bytes of sizeof.
	EXPECT_EQ(table->m_UserData[0], std::string("czyrgamerules", sizeof("czyrgamerules")));
	delete g_pGameRules;
	EXPECT_EQ(g_pGameRules, nullptr);
	// The game's rules made their teams and proxy: they go with the level.
	m_Context.RemoveListedEntities();
}

TEST_F(GameRulesCreationTest, OneProxyAlwaysSentAndNeverCarriedAcrossLevels)
{
	EXPECT_EQ(g_pGameRulesProxy, nullptr);
	CGameRulesProxy::NotifyStateChanged();   // no proxy: nothing happens

	m_Context.ReserveEdict(5);
	auto *proxy = m_Context.Make<CGameRulesProxy>("zyr_gamerules");
	EXPECT_EQ(g_pGameRulesProxy, proxy);
	EXPECT_EQ(proxy->GetCapabilityFlags() & FCAP_ACROSS_TRANSITION, 0);
	EXPECT_EQ(proxy->RecomputeTransmitState() & FL_EDICT_ALWAYS, FL_EDICT_ALWAYS);
	CGameRulesProxy::NotifyStateChanged();
	// The change may show in either of two places, as a full change pending on the entity or as
	// the flag on its edict; one of them is enough.
	EXPECT_TRUE(proxy->NetworkProp()->IsFullChangePending() || (proxy->GetEdict()->GetStateFlags() & FL_EDICT_CHANGED) != 0);
	EXPECT_STREQ(proxy->GetNetworkClass()->GetName(), "CGameRulesProxy");

	m_Context.RemoveEntities();
	// The proxy clears the global itself when it is removed, so the next level cannot find a
	// pointer to a freed entity.
	EXPECT_EQ(g_pGameRulesProxy, nullptr);
}

// ---------------------------------------------------------------------------
// Connections, commands, radius damage and the level's core entities.

namespace
{
class GameRulesPlayerTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 2;
		m_Context.ReserveEdict(1);
		m_pPlayer = m_Context.Make<CBasePlayer>("player");
		m_Engine.SetUserId(1, 7);
	}
	CTestGameRules m_Rules;
	CRecordingEvents m_Events;
	// Declared after m_Events because members are destroyed in reverse: the recorder is taken out
	// of use while it still exists.
	CScopedGameEvents m_InstalledEvents{m_Events};
	CBasePlayer *m_pPlayer = nullptr;
};
} // namespace

TEST_F(GameRulesPlayerTest, NameChangesAreAnnouncedFiredAndStoredOnlyWhenReal)
{
	struct Case
	{
		const char *oldName, *newName;
		bool changes;
		const char *stored;
	};
	const Case cases[] = {
		{"", "bob", false, "bob"},          // no name yet (a restored player): takes it, announces nothing
		{"al", "al", false, "al"},          // the same name: nothing
		{"al", "bob", true, "bob"},
		{"al", "%s%n%d", true, "%s%n%d"},   // a name is never a format
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.newName);
		// The stored name is the old one and the client's setting the new one; the rules compare
		// the two to decide whether anything changed.
		m_pPlayer->SetPlayerName(c.oldName);
		m_Engine.SetClientSetting(1, "name", c.newName);
		// Setting up a case must not count: events and messages are emptied right before the call
		// that is being tested.
		m_Events.m_Fired.clear();
		m_Engine.ClearSentMessages();
		m_Rules.OnClientSettingsChanged(m_pPlayer);
		EXPECT_STREQ(m_pPlayer->GetPlayerName(), c.stored);
		const std::vector<CRecordedEvent> fired = m_Events.Named("player_changename");
		ASSERT_EQ(fired.size(), c.changes ? 1u : 0u);
		if (c.changes)
		{
			EXPECT_EQ(fired[0].GetInt("userid", -1), 7);
			const std::vector<std::vector<std::string>> printed = m_Engine.PrintedMessages(3);
			ASSERT_EQ(printed.size(), 1u);
			EXPECT_EQ(printed[0][0], "%s1") << "the line is a parameter, not the client's format";
			EXPECT_EQ(printed[0][1], std::string("al changed name to ") + c.newName + "\n");
		}
		else
		{
			EXPECT_TRUE(m_Engine.PrintedMessages(3).empty());
		}
	}
	// A long setting is cut to what a player's name holds.
	m_Engine.SetClientSetting(1, "name", std::string(100, 'x'));
	m_Rules.OnClientSettingsChanged(m_pPlayer);
	// One byte of the name's room is kept for the terminator, hence the - 1.
	EXPECT_EQ(std::string(m_pPlayer->GetPlayerName()), std::string(MAX_PLAYER_NAME_LENGTH - 1, 'x'));
}

TEST_F(GameRulesPlayerTest, VoiceCommandsAreTheBaseClientCommands)
{
	struct Case
	{
		std::vector<std::string> words;
		bool taken;
	};
	const Case cases[] = {
		{{"vban", "5"}, true},
		{{"vban"}, false},             // no argument: not taken
		{{"VModEnable", "1"}, true},
		{{"menuselect", "1"}, false},  // the team-play rules take it, not the base
		{{"jointeam", "2"}, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.words[0]);
		// The rules receive the command word alone and take the arguments from the engine, so the
		// words must be set there before the call.
		m_Engine.SetCommand(c.words);
		EXPECT_EQ(m_Rules.HandleClientCommand(c.words[0].c_str(), m_pPlayer), c.taken);
	}
	m_Engine.SetCommand({});
	// The argument is a bit mask with one bit for each client: 5 = 1 + 4, bits 0 and 2. The player
	// is entity 1, so the mask is filed under client 0.
	EXPECT_EQ(GetVoiceGameMgr()->BanMask(0), 5u) << "clients 0 and 2 banned";
	EXPECT_TRUE(GetVoiceGameMgr()->IsModEnabled(0));
	// Only a player's commands reach the voice manager.
	m_Engine.SetCommand({"vban", "3"});
	EXPECT_FALSE(m_Rules.HandleClientCommand("vban", Make("info_target")));
	m_Engine.SetCommand({});
}

TEST_F(GameRulesPlayerTest, AmmunitionDamageFollowsTheShooterNotTheEntityHit)
{
	CAmmoDef *ammo = AmmoDefinitions();
	// The ammunition list is shared and outlives the test, so the type is added once and found
	// again if the test is repeated.
	if (ammo->FindAmmoIndex("zr_rules_ammo") < 0)
		ammo->AddAmmoTypeByValues("zr_rules_ammo", 2, 0, 30, 12, 100, 1.0f, 0, 4, 8);
	const int type = ammo->FindAmmoIndex("zr_rules_ammo");
	CBaseEntity *crate = Make("info_target");
	EXPECT_FLOAT_EQ(m_Rules.AmmoTypeDamage(m_pPlayer, crate, type), 30.0f);
	// 30 is what a player's shot does and 12 what anything else's does. Shooter and target are
	// swapped here to show that hitting a player does not matter, and having no shooter counts as
	// not being a player.
	EXPECT_FLOAT_EQ(m_Rules.AmmoTypeDamage(crate, m_pPlayer, type), 12.0f);
	EXPECT_FLOAT_EQ(m_Rules.AmmoTypeDamage(nullptr, m_pPlayer, type), 12.0f);
}

TEST_F(GameRulesPlayerTest, TheCoreEntitiesAreThePlayerManagerKeptThroughResets)
{
	m_Rules.CreateCoreEntities();
	ASSERT_NE(g_pPlayerResource, nullptr);
	// The rules created this entity themselves and not through m_Context, so the context has to be
	// told about it.
	m_Context.Track(g_pPlayerResource);
	EXPECT_STREQ(g_pPlayerResource->GetClassname(), "player_manager");
	EXPECT_NE(g_pPlayerResource->m_fFlags & 0x10, 0);
	EXPECT_EQ(g_pPlayerResource->CurrentAbsOrigin(), Vector(0, 0, 0));
}

TEST_F(GameRulesPlayerTest, RadiusDamageFallsOffWithDistanceSkipsTheIgnoredAndSurvivesRadiusZero)
{
	CDamageCounter *near = m_Context.Make<CDamageCounter>("npc_near");
	CDamageCounter *far = m_Context.Make<CDamageCounter>("npc_far");
	CDamageCounter *ignored = m_Context.Make<CDamageCounter>("npc_ignored");
	for (CDamageCounter *target : {near, far, ignored})
	{
		target->StoreTakeDamageMode(2);
		target->m_iHealth = 100;
	}
	// Centres 10 and 40 units from the blast, which counts from 1 unit up.
	near->SetAbsoluteOrigin(Vector(10, 0, 1));
	far->SetAbsoluteOrigin(Vector(40, 0, 1));
	ignored->SetAbsoluteOrigin(Vector(5, 0, 1));

	CTakeDamageInfo info(m_pPlayer, m_pPlayer, 100.0f, DMG_BLAST);
	// The blast counts from 0 0 1, the height of the targets, so the distances are exactly 10 and
	// 40: 100 - 10 * 2 = 80 and 100 - 40 * 2 = 20. The ignored one, at 5 units, would have taken
	// 90.
	m_Rules.ApplyRadiusDamage(info, Vector(0, 0, 0), 50.0f, 0, ignored);
	// Fall-off 100 / 50 = 2 per unit.
	EXPECT_EQ(near->m_Damage, std::vector<float>{80.0f});
	EXPECT_EQ(far->m_Damage, std::vector<float>{20.0f});
	EXPECT_TRUE(ignored->m_Damage.empty());

	// Radius 0: the fall-off is 1 per unit (no division by zero); only what
	// sits at the blast point is reached, with the whole damage.
	near->m_Damage.clear();
	near->SetAbsoluteOrigin(Vector(0, 0, 1));
	// The same info is used again: the full 100 below also shows that the first blast did not
	// change the caller's copy.
	m_Rules.ApplyRadiusDamage(info, Vector(0, 0, 0), 0.0f, 0, nullptr);
	EXPECT_EQ(near->m_Damage, std::vector<float>{100.0f});
}

TEST_F(GameRulesPlayerTest, CommandArgumentsAreFoundByTheNameBeforeThem)
{
	m_Engine.SetCommand({"bot_add", "team", "2", "Class", "4", "name"});
	// Names match whatever their case, in the command as well as in the search: "TEAM" finds
	// "team" and "class" finds "Class". The result is the word that follows.
	EXPECT_STREQ(FindCommandArgument("TEAM"), "2");
	EXPECT_STREQ(FindCommandArgument("class"), "4");
	EXPECT_STREQ(FindCommandArgument("name"), "") << "the last argument";
	EXPECT_EQ(FindCommandArgument("bot_add"), nullptr) << "the command word itself is not searched";
	EXPECT_EQ(FindCommandArgument("skill"), nullptr);
	EXPECT_EQ(CommandArgumentInt("class", 1), 4);
	EXPECT_EQ(CommandArgumentInt("skill", 3), 3);
	// The default applies when the name is absent, as for "skill" above. "name" is present with
	// nothing after it, so its empty text is converted and gives 0, not 3.
	EXPECT_EQ(CommandArgumentInt("name", 3), 0);
	m_Engine.SetCommand({});
}
