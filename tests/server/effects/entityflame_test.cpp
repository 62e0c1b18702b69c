// The entity flame: its size from the target's box, burning and going out
// with its sounds, what happens when its victim goes or dies, and the
// igniter's "Ignite" (which leaves players alone).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ailevel.h"
#include "entitytest.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/effects/entityflame.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/effects/soundent.h"
#include "server/player/baseplayer.h"
#include "recordingtempents.h"

namespace
{
// A crate that records the damage it takes.
class CBurningCrate : public CBaseEntity
{
public:
	// Does not call the base class, so a hit takes no health here and the crate outlasts any burn.
	// Hits are kept one by one in order, while their types are merged into one mask.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Damage.push_back(info.GetDamage());
		m_nTypes |= info.GetDamageType();
		return 1;
	}
	std::vector<float> m_Damage;
	int m_nTypes = 0;
};

class EntityFlameTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
		m_Engine.Globals().m_nMaxClients = 2;
		// Must follow the interval above, because SetTick multiplies by it: tick 1000 puts the
		// clock at 15 s.
		SetTick(1000);
		GetSoundEmitterSystem()->InitSystem();
		// Each script gets a wave of its own, so the wave names that Sounds() returns tell which
		// script was played.
		m_Engine.AddSoundScript("General.BurningObject", {"ambient/fire/fire_small1.wav"});
		m_Engine.AddSoundScript("General.BurningFlesh", {"ambient/fire/fire_small2.wav"});
		m_Engine.AddSoundScript("General.StopBurning", {"ambient/fire/fire_stop.wav"});
	}
	void TearDown() override
	{
		// Entities go while the sound system is still up, since a flame can emit its stop sound as
		// it goes. The leftovers check comes last, when both are gone.
		m_Context.RemoveListedEntities();
		GetSoundEmitterSystem()->ShutdownSystem();
		ExpectNoLeftovers();
	}

	// Time is worked out from the tick count instead of being added up, so the two cannot drift
	// apart over a long run.
	void SetTick(int tick)
	{
		m_Engine.Globals().m_nTickCount = tick;
		m_Engine.Globals().m_flCurTime = tick * m_Engine.Globals().m_flIntervalPerTick;
	}
	float Now() { return m_Engine.Globals().m_flCurTime; }

	// Rounds to the nearest whole tick: 0.15 s is 10 ticks, 0.5 s is 33 (0.495 s) and 1 s is 67
	// (1.005 s). Checks on times have to allow for that.
	void RunFor(float seconds)
	{
		const int ticks = static_cast<int>(seconds / m_Engine.Globals().m_flIntervalPerTick + 0.5f);
		for (int i = 0; i < ticks; ++i)
		{
			SetTick(m_Engine.Globals().m_nTickCount + 1);
			for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			{
				// An entity marked earlier in this tick stays in the list until the clean-up
				// below, but must not think any more.
				if (!entity->IsMarkedForDeletion())
					PhysicsRunDueThinks(entity, THINK_RUN_ALL);
			}
			// Waits until the walk is over, because deleting inside the loop could free the entity
			// from which EntityAfter goes on.
			gEntList.CleanupDeleteList();
		}
	}

	// The sound names emitted since the last call.
	std::vector<std::string> Sounds()
	{
		std::vector<std::string> names;
		for (size_t i = m_nSoundsSeen; i < m_Engine.SoundsEmitted().size(); ++i)
			names.push_back(m_Engine.SoundsEmitted()[i].wave);
		// Reading moves the mark, so a second call straight after returns nothing. Calls inside a
		// condition use up sounds too.
		m_nSoundsSeen = m_Engine.SoundsEmitted().size();
		return names;
	}

	CBurningCrate *Crate(const char *name, const Vector &mins, const Vector &maxs)
	{
		CBurningCrate *crate = Make<CBurningCrate>("prop_physics", name);
		crate->SetCollisionBounds(mins, maxs);
		crate->m_takedamage = 2;
		return crate;
	}

	// Index into the engine's list of emitted sounds, which is not cleared here, of the first one
	// not yet returned by Sounds().
	size_t m_nSoundsSeen = 0;
};
} // namespace

TEST_F(EntityFlameTest, TheFlameIsHalfTheTargetsWidthsAndAtLeastSixteen)
{
	// The expected size is half the sum of the two horizontal widths. The first box gives (10 +
	// 10) / 2 = 10, raised to 16; the second gives (40 + 60) / 2 = 50. The height plays no part.
	struct
	{
		Vector mins, maxs;
		float size;
	} cases[] = {
		{Vector(-5, -5, 0), Vector(5, 5, 10), 16.0f},
		{Vector(-20, -30, 0), Vector(20, 30, 10), 50.0f},
	};
	for (const auto &c : cases)
	{
		CBurningCrate *crate = Crate(nullptr, c.mins, c.maxs);
		CEntityFlame *flame = CEntityFlame::CreateOnEntity(crate);
		ASSERT_NE(flame, nullptr);
		EXPECT_EQ(flame->m_flSize, c.size);
		EXPECT_TRUE(flame->m_bUseHitboxes);
		EXPECT_EQ(flame->MoveParentEntity(), crate);
		EXPECT_EQ(flame->m_hEntAttached.Get(), crate);
	}
}

TEST_F(EntityFlameTest, AFlameBurnsItsVictimGoesOutAtTwoSecondsAndIsRemovedHalfASecondLater)
{
	CBurningCrate *crate = Crate("crate1", Vector(-10, -10, 0), Vector(10, 10, 20));
	CEntityFlame *flame = CEntityFlame::CreateOnEntity(crate);
	ASSERT_NE(flame, nullptr);
	// The raw pointer dangles once the flame is deleted. The handle turns null instead, which is
	// what the last loop waits for.
	CHandle<CBaseEntity> handle(flame);
	// This also uses up the start sound, so the checks below see later sounds alone.
	EXPECT_EQ(Sounds(), std::vector<std::string>{"ambient/fire/fire_small1.wav"});
	const float created = Now();
	RunFor(1.0f);
	ASSERT_FALSE(crate->m_Damage.empty());
	EXPECT_EQ(crate->m_Damage[0], 1.0f);
	// The mask is merged over the hits so far, so equality also rules out a stray type on any one
	// of them.
	EXPECT_EQ(crate->m_nTypes, 0x10000008);
	// The thinks fall at about 0.1, 0.3, 0.5, 0.7 and 0.9 s; the sixth, near 1.1 s, is past the
	// end of this run.
	EXPECT_EQ(crate->m_Damage.size(), 5u) << "every 0.2 s from 0.1 s";
	EXPECT_TRUE(Sounds().empty());
	// Steps one tick at a time until a sound comes, and the condition itself takes that sound off
	// the list. The 5 s bound ends the loop if none is emitted, and the upper limit below then
	// fails.
	while (Sounds().empty() && Now() < created + 5.0f)
		RunFor(0.015f);
	// The first think after 2 s (thinks come 0.2 s apart, in whole ticks).
	EXPECT_GT(Now() - created, 2.0f);
	// The limit is 2 s, plus one gap of 0.2 s between thinks, plus a little over one tick of 0.015
	// s for rounding.
	EXPECT_LT(Now() - created, 2.22f);
	// Going out and being removed are separate steps: here the flame is silent but still exists,
	// so reading its members is valid.
	ASSERT_NE(handle.Get(), nullptr);
	EXPECT_FALSE(flame->m_bSoundPlaying);
	const float out = Now();
	while (handle.Get() && Now() < out + 5.0f)
		RunFor(0.015f);
	// Half a second is 33.3 ticks, so the tolerance is a little more than one tick. A flame that
	// stayed would end the loop at 5 s and fail here.
	EXPECT_NEAR(Now() - out, 0.5f, 0.02f);
	EXPECT_TRUE(Sounds().empty()) << "the stop sound played once";
}

TEST_F(EntityFlameTest, AFlameGoesWithItsVictimAndADyingCharacterPutsItOut)
{
	CBurningCrate *crate = Crate(nullptr, Vector(-10, -10, 0), Vector(10, 10, 20));
	CHandle<CBaseEntity> first(CEntityFlame::CreateOnEntity(crate));
	// The test removes this crate itself, so the context has to let go of it first or it would
	// keep hold of an entity that is gone.
	m_Context.Forget(crate);
	UTIL_RemoveEntity(crate);
	RunFor(0.15f);
	EXPECT_EQ(first.Get(), nullptr);
	// Nothing has read the sounds before, so the list still begins with the start sound; for that
	// reason just the last entry is checked.
	const std::vector<std::string> sounds = Sounds();
	EXPECT_EQ(sounds.back(), "ambient/fire/fire_stop.wav") << "its stop sound plays as it goes";

	CAILevel level;
	CAI_BaseNPC *npc = Make<CAI_BaseNPC>("npc_test");
	npc->SetCollisionBounds(Vector(-13, -13, 0), Vector(13, 13, 72));
	npc->m_lifeState = 0;
	npc->SetOnFire(10.0f, true, 0.0f, true);
	ASSERT_TRUE(npc->IsOnFire());
	CHandle<CBaseEntity> flame(npc->m_hEffectEntity.Get());
	ASSERT_NE(flame.Get(), nullptr);
	// m_flLifetime is an end time on the clock, not a length. The clock stands at 15.15 s after
	// the run above, so 10 s of fire gives 25.15.
	EXPECT_EQ(dynamic_cast<CEntityFlame *>(flame.Get())->m_flLifetime, Now() + 10.0f);
	// The NPC is not removed, it merely changes its life state, so this covers another way out
	// than the crate's removal above. The 10 s are far from over.
	npc->m_lifeState = 2;
	RunFor(0.15f);
	EXPECT_EQ(flame.Get(), nullptr);
	EXPECT_FALSE(npc->IsOnFire());
}

TEST_F(EntityFlameTest, TheIgniterBurnsItsTargetsForItsLifetimeButLeavesPlayersAlone)
{
	CEntityFlame *igniter = Make<CEntityFlame>("env_entity_igniter", "igniter");
	igniter->ApplyKeyValue("lifetime", "4");
	variant_t none;
	igniter->ReceiveInput("Ignite", nullptr, nullptr, none, 0);
	EXPECT_TRUE(Sounds().empty()) << "no target name: nothing";

	CBurningCrate *crate = Crate("crate1", Vector(-10, -10, 0), Vector(10, 10, 20));
	// The igniter and the crate are made before the player, so edict 1 is set aside to give the
	// player a client slot.
	m_Context.ReserveEdict(1);
	// Shares the crate's name, so a single "Ignite" finds both and the difference must come from
	// what they are.
	CBasePlayer *player = Make<CBasePlayer>("player", "crate1");
	igniter->ApplyKeyValue("target", "crate1");
	igniter->ReceiveInput("Ignite", nullptr, nullptr, none, 0);
	// A crate has no burning state to ask about, so its flame is looked up as its move child.
	auto *flame = dynamic_cast<CEntityFlame *>(crate->FirstMoveChild());
	ASSERT_NE(flame, nullptr);
	// The "lifetime" key is a length of 4 s, turned into an end time at the moment of ignition; no
	// tick has run since, so Now() is still that moment.
	EXPECT_FLOAT_EQ(flame->m_flLifetime, Now() + 4.0f);
	EXPECT_EQ(player->FirstMoveChild(), nullptr) << "a player is a combat character but no AI character";
	EXPECT_FALSE(player->m_fFlags & FL_ONFIRE);
}

// An NPC that agrees to burn when the game sets it on fire.
class CFlammableNpc : public CAI_BaseNPC
{
public:
	// This answer is the one difference from the base NPC, and the igniter goes by it. The
	// override keyword makes the build fail if the base hook changes its name or signature.
	bool ReservedHook350() override { return true; }
};

TEST_F(EntityFlameTest, TheIgniterBurnsOnlyNpcsWhoseClassAgreesWhileTheDesignersIgniteBurnsAny)
{
	CAILevel level;
	CEntityFlame *igniter = Make<CEntityFlame>("env_entity_igniter", "igniter");
	igniter->ApplyKeyValue("lifetime", "4");
	// The wildcard matches both npc_plain and npc_flammable, so one input tries the two side by
	// side.
	igniter->ApplyKeyValue("target", "npc*");
	CAI_BaseNPC *plain = Make<CAI_BaseNPC>("npc_test", "npc_plain");
	CAI_BaseNPC *flammable = Make<CFlammableNpc>("npc_test", "npc_flammable");
	for (CAI_BaseNPC *npc : {plain, flammable})
	{
		npc->SetCollisionBounds(Vector(-13, -13, 0), Vector(13, 13, 72));
		npc->m_lifeState = 0;
	}
	variant_t none;
	igniter->ReceiveInput("Ignite", nullptr, nullptr, none, 0);
	EXPECT_FALSE(plain->IsOnFire()) << "the base NPC refuses the game's fire";
	// No flame was made at all, rather than one made and put out again.
	EXPECT_EQ(plain->m_hEffectEntity.Get(), nullptr);
	EXPECT_TRUE(flammable->IsOnFire());

	// Sent to the NPC itself and not through the igniter. Its class still refuses, and it burns
	// all the same.
	plain->ReceiveInput("Ignite", nullptr, nullptr, none, 0);
	EXPECT_TRUE(plain->IsOnFire()) << "the level designer's input burns any NPC";
	for (CAI_BaseNPC *npc : {plain, flammable})
		npc->m_lifeState = 2;  // their flames go out with them
	// Lets the flames think once more and go while the local CAILevel still exists; it is
	// destroyed at the end of this body, before TearDown runs.
	RunFor(0.15f);
}

TEST_F(EntityFlameTest, AFlameOnAnEntityInWaterBubblesEachThink)
{
	CRecordingTempEnts tempEnts;
	CBurningCrate *crate = Crate(nullptr, Vector(-10, -10, 0), Vector(10, 10, 20));
	crate->m_nWaterLevel = 1;
	ASSERT_NE(CEntityFlame::CreateOnEntity(crate), nullptr);
	RunFor(0.5f);
	// One call of 12 bubbles per think. The run rounds to 33 ticks, so the third think falls right
	// at its end.
	EXPECT_EQ(tempEnts.m_BubbleCounts, (std::vector<int>{12, 12, 12})) << "thinks at 0.1, 0.3 and 0.5 s";
	crate->m_nWaterLevel = 0;
	// Long enough for one more think, which adds nothing now that the crate is dry.
	RunFor(0.2f);
	EXPECT_EQ(tempEnts.m_BubbleCounts.size(), 3u);
}

TEST_F(EntityFlameTest, ABurningObjectIsHeardByCharactersOnlyWithTheEpisodicSwitch)
{
	ASSERT_TRUE(CSoundEnt::CreateGlobalInstance());
	m_Context.Track(CSoundEnt::GlobalInstance());
	for (const char *episodic : {"0", "1"})
	{
		zu2_episodic.SetStringValue(episodic);
		CBurningCrate *crate = Crate(nullptr, Vector(-10, -10, 0), Vector(10, 10, 20));
		// The list is set up afresh and counted before the flame is made, so the difference below
		// holds just what this pass added.
		CSoundEnt::GlobalInstance()->InitializeSoundList();
		const int before = CSoundEnt::CountSoundsInList(SOUNDLISTTYPE_ACTIVE);
		CEntityFlame *flame = CEntityFlame::CreateOnEntity(crate);
		ASSERT_NE(flame, nullptr);
		RunFor(0.15f);
		// The 0.15 s cover one think, at 0.1 s. With the switch on, two sounds are in the list by
		// then; with it off, none.
		EXPECT_EQ(CSoundEnt::CountSoundsInList(SOUNDLISTTYPE_ACTIVE) - before, episodic[0] == '1' ? 2 : 0)
			<< episodic;
		// The flame must be gone before the next pass, or with the switch on it would add its own
		// sounds to that count.
		UTIL_RemoveEntity(flame);
		gEntList.CleanupDeleteList();
	}
	// The switch is global and would stay at "1" for the tests that follow.
	zu2_episodic.Revert();
	CSoundEnt::ForgetGlobalInstance();
}
