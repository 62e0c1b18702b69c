// The player's damage and death: armour, hit groups, refusals, the
// "player_hurt" event, the think while dead up to the respawn, suicide, the
// "SetHealth" input, time-based recovery and the suit's speech queue.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/ienginetrace.h"
#include "entitytest.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "recordinggameevents.h"
#include "savedlevelbuffer.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/entityoutput.h"
#include "server/core/io/variant.h"
#include "server/mapents/commentarysystem.h"
#include "server/nav/navarea.h"
#include "server/player/baseplayer.h"
#include "testcvar.h"
#include "testgamerules.h"

extern ConVar player_old_armor;

namespace
{
// Runs players against recorded events and adjustable rules, with the clock at 100. The engine's
// deathmatch flag and the rules' multiplayer flag are separate switches: the first decides between
// respawning and reloading the level, the second affects blast armour and suit speech. Tests set
// whichever they need.
class PlayerDamageTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 100.0f;
		m_Engine.Globals().m_nMaxClients = 8;
		m_Engine.Globals().m_bDeathmatch = true;
		m_pSavedRegistry = g_pUserMessageRegistry;
		// The global is redirected before the messages are registered, so that they land in this
		// fixture's registry and not in the one that was there before.
		g_pUserMessageRegistry = &m_Registry;
		RegisterUserMessages();
	}
	// The base tears down first, while the fixture's registry is still installed. The global must
	// then be put back, because m_Registry dies with the fixture and the pointer would dangle. The
	// deathmatch flag and the last spawn point are reset so that they do not carry over into a
	// later test.
	void TearDown() override
	{
		EntityTest::TearDown();
		g_pUserMessageRegistry = m_pSavedRegistry;
		m_Engine.Globals().m_bDeathmatch = false;
		CBasePlayer::ForgetLastSpawnPoint();
	}
	// Makes a damageable player in the given slot. The edict is reserved before the entity is made
	// so that the player takes it. User ids are 10 + slot, so slot 1 reports 11 and slot 2 reports
	// 12 in events. Use a fresh slot for each player within a test.
	CBasePlayer *Player(int slot, int health = 100, int armor = 0)
	{
		m_Context.ReserveEdict(slot);
		m_Engine.SetUserId(slot, 10 + slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->StoreHealth(health);
		player->StoreTakeDamageMode(2);
		player->SetArmorValue(armor);
		return player;
	}
	void Advance(float seconds) { m_Engine.Globals().m_flCurTime += seconds; }

	CUserMessages m_Registry;
	CUserMessages *m_pSavedRegistry = nullptr;
	CTestGameRules m_Rules;
	CRecordingEvents m_Events;
	// Must stay declared after m_Events: members are built in declaration order and destroyed in
	// reverse, so the recorder exists for as long as it is installed.
	CScopedGameEvents m_InstalledEvents{m_Events};
};

// Armour takes 80% of a hit and pays one point for each point absorbed. A bullet of 100 costs 80
// armour and 20 health. With 10 armour, only 10 is absorbed and 90 gets through. A multiplayer
// blast of 50 absorbs 40 but pays 80. For a hit of 1, the 0.8 share is raised to a whole point and
// the remaining 0.2 costs no health.
TEST_F(PlayerDamageTest, ArmourAbsorbsByKind)
{
	struct Case
	{
		const char *what;
		float damage;
		int type;
		int armor;
		bool multiplayer;
		int armorAfter, healthAfter;
	} cases[] = {
		{"bullet on full armour", 100, DMG_BULLET, 100, false, 20, 80},
		{"more than the armour pays for", 100, DMG_BULLET, 10, false, 0, 10},
		{"fall ignores armour", 30, 0x20, 100, false, 100, 70},
		{"blast in multiplayer costs double", 50, DMG_BLAST, 100, true, 20, 90},
		{"a scratch still costs one point", 1, DMG_BULLET, 5, false, 4, 100},
	};
	int slot = 1;
	for (const Case &c : cases)
	{
		m_Rules.m_bMultiplayer = c.multiplayer;
		CBasePlayer *player = Player(slot++, 100, c.armor);
		CBaseEntity *attacker = Make("info_target");
		player->TakeDamage(CTakeDamageInfo(attacker, attacker, c.damage, c.type));
		EXPECT_EQ(player->m_ArmorValue, c.armorAfter) << c.what;
		EXPECT_EQ(player->m_iHealth, c.healthAfter) << c.what;
	}
}

TEST_F(PlayerDamageTest, HeadHitsDoubleTheDamageBeforeArmour)
{
	CBasePlayer *player = Player(1, 100, 100);
	CBaseEntity *attacker = Make("info_target");
	CTraceResult trace{};
	trace.m_nHitGroup = 1;
	trace.m_vecEnd = Vector(0, 0, 40);
	// Traced hits are gathered first and delivered later: the reset drops anything pending,
	// TakeTracedHit adds the scaled hit, and health and armour change when the pending damage is
	// applied.
	ResetMultiDamage();
	player->TakeTracedHit(CTakeDamageInfo(attacker, attacker, 50, DMG_BULLET), Vector(1, 0, 0), &trace);
	ApplyPendingMultiDamage();
	// 100 after the head's scale: armour 100 -> 20, health -20.
	EXPECT_EQ(player->m_ArmorValue, 20);
	EXPECT_EQ(player->m_iHealth, 80);
}

// Tries three refusals one at a time: by the rules, by a player flag and by a zero amount. Each
// condition is undone before the next, so that no refusal hides another.
TEST_F(PlayerDamageTest, RefusedDamageChangesNothing)
{
	CBasePlayer *player = Player(1, 100, 50);
	CBaseEntity *attacker = Make("info_target");
	m_Rules.m_pUnhurtingAttacker = attacker;
	EXPECT_EQ(player->TakeDamage(CTakeDamageInfo(attacker, attacker, 40, DMG_BULLET)), 0);

	m_Rules.m_pUnhurtingAttacker = nullptr;
	player->m_fFlags |= 0x4000;
	EXPECT_EQ(player->TakeDamage(CTakeDamageInfo(attacker, attacker, 40, DMG_BULLET)), 0);
	player->m_fFlags &= ~0x4000;
	EXPECT_EQ(player->TakeDamage(CTakeDamageInfo(attacker, attacker, 0, DMG_BULLET)), 0);
	EXPECT_EQ(player->m_ArmorValue, 50);
	EXPECT_EQ(player->m_iHealth, 100);
	EXPECT_TRUE(m_Events.Named("player_hurt").empty());

	// Buddha keeps one point of health.
	player->m_debugOverlays |= 0x2000000;
	// Without armour the whole 500 reaches health. The call still returns 0 although health falls
	// from 100 to 1, so a return of 0 does not prove that nothing changed.
	player->SetArmorValue(0);
	EXPECT_EQ(player->TakeDamage(CTakeDamageInfo(attacker, attacker, 500, DMG_BULLET)), 0);
	EXPECT_EQ(player->m_iHealth, 1);
	EXPECT_EQ(player->m_lifeState, 0);
}

// The victim goes 100 - 30 = 70, then 70 - 85 = -15. The field keeps the -15 while the event
// reports 0.
TEST_F(PlayerDamageTest, PlayerHurtReportsNoHealthBelowZeroAndThePlayerAttacker)
{
	CBasePlayer *victim = Player(1, 100);
	CBasePlayer *shooter = Player(2, 100);
	victim->TakeDamage(CTakeDamageInfo(shooter, shooter, 30, DMG_BULLET));
	victim->TakeDamage(CTakeDamageInfo(shooter, shooter, 85, DMG_BULLET));
	const std::vector<CRecordedEvent> hurt = m_Events.Named("player_hurt");
	ASSERT_EQ(hurt.size(), 2u);
	EXPECT_EQ(hurt[0].GetInt("health", -1), 70);
	EXPECT_EQ(hurt[1].GetInt("health", -1), 0);
	EXPECT_EQ(victim->m_iHealth, -15);
	// The fallback of -1 matches none of the expected values, so a key missing from the event
	// fails the check.
	EXPECT_EQ(hurt[1].GetInt("userid", -1), 11);
	EXPECT_EQ(hurt[1].GetInt("attacker", -1), 12);
	EXPECT_EQ(hurt[1].GetInt("priority", -1), 5);
	EXPECT_EQ(m_Rules.m_nPlayersKilled, 1);
	EXPECT_EQ(victim->m_lifeState, 1);
	EXPECT_TRUE(victim->GetPlayerState()->deadflag);
	EXPECT_FLOAT_EQ(victim->m_flDeathTime, 100.0f);
}

// Follows the life state through a whole death: 1 is dying, 2 is dead, 3 is ready to respawn and 0
// is alive. Leaving 2 needs the buttons up and the rules' consent; leaving 3 needs a press.
TEST_F(PlayerDamageTest, HeldButtonsDelayTheRespawnUntilReleased)
{
	m_Rules.m_bMultiplayer = true;
	CBasePlayer *player = Player(1);
	CBaseEntity *attacker = Make("info_target");
	player->TakeDamage(CTakeDamageInfo(attacker, attacker, 200, DMG_BULLET));
	ASSERT_EQ(player->m_lifeState, 1);

	// No model: the first dead think ends the dying at once.
	player->m_nButtons = 0x1;
	Advance(0.1f);
	player->DeathThink();
	EXPECT_EQ(player->m_lifeState, 2);
	Advance(0.1f);
	player->DeathThink();
	EXPECT_EQ(player->m_lifeState, 2) << "a held button keeps the player dead";

	// The score button does not count; the rules may still refuse.
	player->m_nButtons = 0x10000;
	m_Rules.m_bPlayerRespawn = false;
	player->DeathThink();
	EXPECT_EQ(player->m_lifeState, 2);
	m_Rules.m_bPlayerRespawn = true;
	player->DeathThink();
	EXPECT_EQ(player->m_lifeState, 3);

	// A press respawns.
	player->m_nButtons = 0x1;
	player->DeathThink();
	EXPECT_EQ(player->m_lifeState, 0);
	EXPECT_EQ(player->m_iHealth, 100);
	// The respawn clears the buttons, so the press that caused it does not carry into the new
	// life.
	EXPECT_EQ(player->m_nButtons, 0);
}

TEST_F(PlayerDamageTest, MultiplayerObservesAfterThreeSecondsAndForcesTheRespawnAfterFive)
{
	m_Rules.m_bMultiplayer = true;
	ConVar forceRespawn("mp_forcerespawn", "1");
	CTestCvar cvars;
	cvars.Add(&forceRespawn);
	CCvarScope scope(&cvars);
	CBasePlayer *player = Player(1);
	player->TakeDamage(CTakeDamageInfo(player, player, 200, DMG_BULLET));
	ASSERT_EQ(player->m_lifeState, 1);
	player->DeathThink();
	player->DeathThink();
	ASSERT_EQ(player->m_lifeState, 3);
	Advance(3.5f);
	player->DeathThink();
	EXPECT_TRUE(player->m_afPhysicsFlags & PFLAG_OBSERVER);
	// Observing makes the player dead again; the next think lets it respawn.
	EXPECT_EQ(player->m_lifeState, 2);
	Advance(1.0f);
	player->DeathThink();
	EXPECT_EQ(player->m_lifeState, 3);
	player->DeathThink();
	EXPECT_EQ(player->m_lifeState, 3) << "not yet five seconds";
	Advance(1.0f);
	player->DeathThink();
	EXPECT_EQ(player->m_lifeState, 0);

	// Outside deathmatch and co-operative play the level restarts instead.
	m_Engine.Globals().m_bDeathmatch = false;
	player->TakeDamage(CTakeDamageInfo(player, player, 200, DMG_BULLET));
	player->DeathThink();
	// The press comes after a think with the buttons up, since a button held while dead would keep
	// the player from becoming ready.
	player->m_nButtons = 0x1;
	player->DeathThink();
	player->DeathThink();
	ASSERT_FALSE(m_Engine.ServerCommands().empty());
	EXPECT_EQ(m_Engine.ServerCommands().back(), "reload\n");
}

// The five seconds run from the last suicide that took effect. The first is at 100, the try at 102
// is ignored, and the one at 105.5 works although it comes only 3.5 s after the ignored try: a
// refused attempt does not restart the wait.
TEST_F(PlayerDamageTest, TwoSuicidesWithinFiveSecondsKillOnce)
{
	CBasePlayer *player = Player(1);
	player->KillSelf();
	EXPECT_EQ(player->m_lifeState, 1);
	EXPECT_EQ(player->m_iHealth, 0);
	player->SpawnEntity();
	Advance(2.0f);
	player->KillSelf();
	EXPECT_EQ(player->m_lifeState, 0);
	EXPECT_EQ(m_Rules.m_nPlayersKilled, 1);
	Advance(3.5f);
	player->KillSelf();
	EXPECT_EQ(m_Rules.m_nPlayersKilled, 2);
}

// Going from 90 to 30 is done as 60 points of damage. With 80 armour in play most of that would be
// absorbed, so the armour still reading 80 shows that it was put aside and given back.
TEST_F(PlayerDamageTest, SetHealthHealsOrHurtsWithTheArmourSetAside)
{
	CBasePlayer *player = Player(1, 50, 80);
	player->m_iMaxHealth = 100;
	player->m_bitsDamageType = 0x2 | 0x20000;
	player->SetHealthTo(90);
	EXPECT_EQ(player->m_iHealth, 90);
	EXPECT_EQ(player->m_bitsDamageType, 0x2 | 0x20000) << "a heal of no kind clears nothing";
	player->SetHealthTo(30);
	EXPECT_EQ(player->m_iHealth, 30);
	EXPECT_EQ(player->m_ArmorValue, 80);

	// A heal clears the damage kinds it names, here 0x2, except the time-based ones, so 0x20000
	// stays although it is named too.
	player->GainHealth(5, 0x2 | 0x20000);
	EXPECT_EQ(player->m_bitsDamageType, 0x20000) << "time-based kinds survive a heal";
}

TEST_F(PlayerDamageTest, SetHUDVisibilityShowsOnlyForTrue)
{
	CBasePlayer *player = Player(1, 100);
	// An unrelated bit is set beforehand to show that the input touches bit 0x4 and leaves the
	// rest of the mask alone.
	player->m_Local.m_iHideHUD = 0x100;
	inputdata_t data = {};
	data.value.AssignInt(1); // not a bool: hides
	player->InputSetHUDVisibility(data);
	EXPECT_EQ(player->m_Local.m_iHideHUD, 0x104);
	data.value.AssignBool(true);
	player->InputSetHUDVisibility(data);
	EXPECT_EQ(player->m_Local.m_iHideHUD, 0x100);
	data.value.AssignBool(false);
	player->InputSetHUDVisibility(data);
	EXPECT_EQ(player->m_Local.m_iHideHUD, 0x104);
}

// The 25 points lost come back as 10, 10 and then the 5 that remain: 75, 85, 95, 100. The last two
// steps give nothing, because the amount restored has caught up with the amount of poison.
TEST_F(PlayerDamageTest, PoisonIsGivenBackTenAtATimeEveryTwoSeconds)
{
	CBasePlayer *player = Player(1, 100);
	player->m_iMaxHealth = 100;
	CBaseEntity *attacker = Make("info_target");
	player->TakeDamage(CTakeDamageInfo(attacker, attacker, 25, 0x20000));
	ASSERT_EQ(player->m_iHealth, 75);
	EXPECT_EQ(player->m_nPoisonDmg, 25);

	std::vector<int> health;
	for (int step = 0; step < 5; ++step)
	{
		Advance(2.0f);
		player->CheckTimeBasedDamage();
		health.push_back(player->m_iHealth);
	}
	EXPECT_EQ(health, std::vector<int>({85, 95, 100, 100, 100}));
	EXPECT_EQ(player->m_nPoisonRestored, 25);
}

// Converting a float outside the int range to int is undefined in C++, so amounts have to be
// clamped first. The sum needs the same care: 2,000,000,000 + 500,000,000 would pass INT_MAX,
// 2,147,483,647, and is held there, while the last damage keeps its own 500,000,000.
TEST_F(PlayerDamageTest, DamageBeyondTheIntRangeIsHeldToIt)
{
	struct Case
	{
		const char *what;
		float damage;
		int type;
		int armor;
		bool oldArmor;
		int poisonBefore;
		int lastDamage, armorAfter, poisonAfter;
		bool dies;
	} cases[] = {
		{"a huge bullet", 1e10f, DMG_BULLET, 0, false, 0, INT_MAX, 0, 0, true},
		{"a huge bullet on armour", 1e10f, DMG_BULLET, 50, false, 0, INT_MAX, 0, 0, true},
		{"a huge negative hit", -1e30f, DMG_BULLET, 0, false, 0, INT_MIN, 0, 0, false},
		{"a huge negative hit on old armour pays it back", -1e30f, DMG_BULLET, 50, true, 0, INT_MIN, INT_MAX, 0,
			false},
		{"a huge poison", 1e10f, 0x20000, 0, false, 0, INT_MAX, 0, INT_MAX, true},
		{"poison on top of poison", 5e8f, 0x20000, 0, false, 2000000000, 500000000, 0, INT_MAX, true},
		{"an infinite hit", HUGE_VALF, DMG_BULLET, 0, false, 0, INT_MAX, 0, 0, true},
	};
	int slot = 1;
	for (const Case &c : cases)
	{
		// The setting is global, so it is written for every case and put back to 0 after the loop;
		// otherwise old armour would stay on for later tests.
		player_old_armor.SetIntValue(c.oldArmor ? 1 : 0);
		CBasePlayer *player = Player(slot++, 100, c.armor);
		player->m_nPoisonDmg = c.poisonBefore;
		CBaseEntity *attacker = Make("info_target");
		player->TakeDamage(CTakeDamageInfo(attacker, attacker, c.damage, c.type));
		EXPECT_EQ(player->m_lastDamageAmount, c.lastDamage) << c.what;
		EXPECT_EQ(player->m_ArmorValue, c.armorAfter) << c.what;
		EXPECT_EQ(player->m_nPoisonDmg, c.poisonAfter) << c.what;
		// These huge hits leave health at exactly 0, unlike the -15 kept after a moderate
		// overkill. Negative damage does not heal: health stays at 100.
		EXPECT_EQ(player->m_iHealth, c.dies ? 0 : 100) << c.what;
	}
	player_old_armor.SetIntValue(0);
}

// Queueing at 100 sets the first update for 100.1. The update at 100.2 speaks the sentence; the
// one at 103.8 finds an empty queue and sets the timer to 0. Had the repeat been accepted, that
// second update would have spoken again and logged two sounds.
TEST_F(PlayerDamageTest, SuitSpeechOnlyOutsideMultiplayerAndNotRepeatedTooSoon)
{
	m_Engine.AddSentence("HEV_DMG4");
	m_Engine.AddSentence("HEV_DMG6");
	CBasePlayer *player = Player(1, 100);
	player->PutOnSuit();
	player->QueueSuitSentence("!HEV_DMG6", false, 30.0f);
	player->QueueSuitSentence("!HEV_DMG6", false, 30.0f);
	EXPECT_FLOAT_EQ(player->m_flSuitUpdate, 100.1f);
	Advance(0.2f);
	player->UpdateSuitSpeech();
	Advance(3.6f);
	player->UpdateSuitSpeech();
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u) << "the repeat within 30 s was dropped";
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "!HEV_DMG6");
	EXPECT_FLOAT_EQ(player->m_flSuitUpdate, 0.0f);

	m_Rules.m_bMultiplayer = true;
	player->QueueSuitSentence("!HEV_DMG4", false, 0.0f);
	// The timer staying at 0 shows that in multiplayer the sentence was not queued at all, even
	// with no repeat delay.
	EXPECT_FLOAT_EQ(player->m_flSuitUpdate, 0.0f);
}
} // namespace

// The player's saved fields come back with it, including the item slots,
// the times of swimming, ducking and the flash, the last eye height, the
// single-player ending and the hint counts.
TEST_F(PlayerDamageTest, ASavedPlayerComesBackWithItsFields)
{
	const float now = m_Engine.Globals().m_flCurTime;
	CBasePlayer *player = Player(1);
	player->m_rgItems[4] = 3;
	player->m_flSwimTime = now + 2.0f;
	player->m_flDuckTime = now + 0.5f;
	player->m_flFlashTime = now + 1.0f;
	player->m_flOldPlayerZ = 12.5f;
	player->m_flOldPlayerViewOffsetZ = 64.0f;
	player->m_bSinglePlayerGameEnding = true;
	player->m_nNumCrouches = 4;
	player->m_nNumCrateHudHints = 2;
	player->m_ArmorValue = 30;
	// This player is made with armour 0, so the 30 found later can only have come from the saved
	// data.
	CBasePlayer *copy = Player(2);
	ASSERT_TRUE(SaveAndRestoreEntity(player, copy));
	EXPECT_EQ(copy->m_rgItems[4], 3);
	EXPECT_FLOAT_EQ(copy->m_flSwimTime, now + 2.0f);
	EXPECT_FLOAT_EQ(copy->m_flDuckTime, now + 0.5f);
	EXPECT_FLOAT_EQ(copy->m_flFlashTime, now + 1.0f);
	EXPECT_FLOAT_EQ(copy->m_flOldPlayerZ, 12.5f);
	EXPECT_FLOAT_EQ(copy->m_flOldPlayerViewOffsetZ, 64.0f);
	EXPECT_TRUE(copy->m_bSinglePlayerGameEnding);
	EXPECT_EQ(copy->m_nNumCrouches, 4);
	EXPECT_EQ(copy->m_nNumCrateHudHints, 2);
	EXPECT_EQ(copy->m_ArmorValue, 30);
}

// A restored player faces where it faced: its view angles come back with its
// state block and become its angles; the list of soundscape triggers it
// stood in is saved too.
TEST_F(PlayerDamageTest, ARestoredPlayerKeepsItsViewAnglesAndSoundscapeTriggers)
{
	CBasePlayer *player = Player(1);
	CBaseEntity *soundscape = Make<CBaseEntity>("info_target");
	// Only the state block is given these angles, not the entity's own, so the matching local
	// angles on the copy show that the restore carries them over.
	player->pl.v_angle = QAngle(10.0f, 45.0f, 0.0f);
	player->pl.deadflag = true;
	player->m_hTriggerSoundscapeList.AddToTail(soundscape);
	CBasePlayer *copy = Player(2);
	ASSERT_TRUE(SaveAndRestoreEntity(player, copy));
	EXPECT_EQ(copy->pl.v_angle, QAngle(10.0f, 45.0f, 0.0f));
	EXPECT_TRUE(copy->pl.deadflag);
	EXPECT_EQ(copy->GetLocalAngles(), QAngle(10.0f, 45.0f, 0.0f));
	// A lone entity's save has no entity table to resolve handles through:
	// the list comes back with its length.
	EXPECT_EQ(copy->m_hTriggerSoundscapeList.Count(), 1);
}

// Setting the armour reports the change of the field, and only a change.
class CArmorWatchPlayer : public CBasePlayer
{
public:
	void ArmorChangedAt(const void *field) override
	{
		m_Notices.push_back(field);
		CBasePlayer::ArmorChangedAt(field);
	}
	std::vector<const void *> m_Notices;
};

TEST_F(PlayerDamageTest, SettingTheArmourNoticesOnlyAChange)
{
	m_Context.ReserveEdict(1);
	// Made directly and not through Player(), which would create a plain CBasePlayer and set the
	// armour itself before the test begins.
	CArmorWatchPlayer *player = Make<CArmorWatchPlayer>("player");
	player->SetArmorValue(30);
	player->SetArmorValue(30);
	ASSERT_EQ(player->m_Notices.size(), 1u);
	// Compares addresses, so the notice must name the player's own armour field and not a copy of
	// its value.
	EXPECT_EQ(player->m_Notices[0], &player->m_ArmorValue);
	player->SetArmorValue(0);
	EXPECT_EQ(player->m_Notices.size(), 2u);
	EXPECT_EQ(player->m_ArmorValue, 0);
}

// Each hit is 10 against no armour, so health ends at 90 or 100. The first two cases differ only
// in who attacks. The two crushing cases differ only in the attacker's move type, because crushing
// counts when the attacker moves.
TEST_F(PlayerDamageTest, DuringCommentaryOnlySelfUntypedCrushingFallBurnAndPlasmaDamageHurts)
{
	struct Case
	{
		const char *what;
		int type;
		bool fromSelf, movingAttacker, hurts;
	} cases[] = {
		{"a bullet", DMG_BULLET, false, false, false},
		{"the player's own bullet", DMG_BULLET, true, false, true},
		{"untyped damage", 0, false, false, true},
		{"crushed by a still thing", 0x1, false, false, false},
		{"crushed by a moving thing", 0x1, false, true, true},
		{"a fall", 0x20, false, false, true},
		{"a burn", 0x8, false, false, true},
		{"plasma", 0x1000000, false, false, true},
	};
	SetCommentaryMode(true);
	int slot = 1;
	for (const Case &c : cases)
	{
		CBasePlayer *player = Player(slot++);
		CBaseEntity *attacker = player;
		if (!c.fromSelf)
		{
			attacker = Make("info_target");
			attacker->StoreMoveType(c.movingAttacker ? MOVETYPE_PUSH : MOVETYPE_NONE);
		}
		player->TakeDamage(CTakeDamageInfo(attacker, attacker, 10, c.type));
		EXPECT_EQ(player->m_iHealth, c.hurts ? 90 : 100) << c.what;
	}
	// Commentary mode is global and has to be switched off for later tests. The bullet that
	// follows, refused in the first case, now hurts, which shows that the refusal came from the
	// mode.
	SetCommentaryMode(false);

	CBasePlayer *player = Player(slot);
	CBaseEntity *attacker = Make("info_target");
	player->TakeDamage(CTakeDamageInfo(attacker, attacker, 10, DMG_BULLET));
	EXPECT_EQ(player->m_iHealth, 90);
}

TEST_F(PlayerDamageTest, ADeadPlayerLeavesItsNavigationArea)
{
	CBasePlayer *player = Player(1);
	CNavArea area(Vector(0, 0, 0), Vector(100, 100, 0));
	const int team = player->TeamNumber();
	// Assigning m_lastNavArea does not count the player, so the area's count for the team is
	// raised by hand; the death then has a 1 to bring back to 0.
	area.AddPlayer(team);
	player->m_lastNavArea = &area;
	CBaseEntity *attacker = Make("info_target");
	player->TakeDamage(CTakeDamageInfo(attacker, attacker, 200, DMG_BULLET));
	EXPECT_EQ(player->m_lifeState, 1);
	EXPECT_EQ(area.PlayerCount(team), 0);
	// The area is a local that ends before the fixture's teardown, so a pointer left in the player
	// would dangle.
	EXPECT_EQ(player->m_lastNavArea, nullptr);
}
