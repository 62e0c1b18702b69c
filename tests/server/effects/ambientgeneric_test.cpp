// ambient_generic over the fake engine's ambient-sound journal: its keys and
// presets, what it sends at level start, the fade and spin-up ramps and the
// cumulative spin-up.
#include <gtest/gtest.h>

#include <cmath>

#include "game_shared/sound/soundvocabulary.h"
#include "logictest.h"
#include "server/effects/ambientgeneric.h"
#include "game_shared/sound/soundemittersystem.h"

namespace
{
// Fixture that runs ambient_generic entities on the fake engine and checks both their fields and
// the sounds they send. The sound emitter system exists only between SetUp and TearDown, so
// entities have to be made inside a test body.
class AmbientGenericTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		GetSoundEmitterSystem()->InitSystem();
	}
	void TearDown() override
	{
		// Reverse order of SetUp: the emitter system goes down while the base fixture is still up.
		GetSoundEmitterSystem()->ShutdownSystem();
		LogicTest::TearDown();
	}
	CAmbientGeneric *Ambient(int spawnflags, std::vector<std::pair<const char *, const char *>> keys)
	{
		// The list is taken by value, so the caller's keys are untouched; the sound goes in front
		// of them.
		keys.insert(keys.begin(), {"message", "ambient/hum.wav"});
		CAmbientGeneric *ambient = MakeLogic<CAmbientGeneric>("ambient_generic", spawnflags, keys, "hum");
		return ambient;
	}
	// A reference to the live journal, not a snapshot: a test that compares counts must save
	// size() before the next step.
	const std::vector<CFakeEngine::AmbientSound> &Sent() const { return m_Engine.AmbientSounds(); }
};
} // namespace

TEST_F(AmbientGenericTest, KeysAndPresetsFillTheRampRecord)
{
	struct Case
	{
		std::vector<std::pair<const char *, const char *>> keys;
		int spawnflags;
		// A pointer to member lets one table check different fields of m_dpv.
		int32 dynpitchvol_t::*field;
		int32 expected;
	};
	// Volumes are stored as ten times the key and held to 0..100: health 7 gives 70, 15 gives 100.
	// Fade rates are in 1/256 volume units a step: 4 seconds is 20 steps of 0.2 s, so 100 / 20 = 5
	// units, or 1280. The cumulative row climbs from 75 to 255 in 5 parts: 75 + 180 / 5 = 111.
	const Case cases[] = {
		{{{"health", "7"}}, 0, &dynpitchvol_t::volrun, 70},
		{{{"health", "15"}}, 0, &dynpitchvol_t::volrun, 100},
		// Map text's health of any size: ten times it must not overflow.
		{{{"health", "2147483647"}}, 0, &dynpitchvol_t::volrun, 100},
		{{{"health", "-2147483647"}}, 0, &dynpitchvol_t::volrun, 0},
		{{{"preset", "4"}}, 0, &dynpitchvol_t::fadein, 704},
		{{{"preset", "4"}}, 0, &dynpitchvol_t::vol, 10},
		{{{"fadeinsecs", "4"}}, 0, &dynpitchvol_t::fadein, 1280},
		{{{"fadeout", "100"}}, 0, &dynpitchvol_t::fadeoutsav, 64},
		{{{"lfotype", "9"}}, 0, &dynpitchvol_t::lfotype, 2},
		{{{"lforate", "5000"}}, 0, &dynpitchvol_t::lforate, 1000 * 256},
		{{{"pitch", "300"}}, 0, &dynpitchvol_t::pitch, 255},
		{{{"cspinup", "5"}, {"pitchstart", "75"}, {"spinup", "50"}}, 0, &dynpitchvol_t::pitchrun, 111},
		// A pitch ramp that would start at 100 starts at 101.
		{{{"pitchstart", "100"}, {"pitch", "150"}, {"spinup", "50"}}, 0, &dynpitchvol_t::pitch, 101},
	};
	for (const Case &c : cases)
	{
		// Needs at least one key in each case, since front() of an empty vector is undefined.
		SCOPED_TRACE(c.keys.front().first);
		CAmbientGeneric *ambient = Make<CAmbientGeneric>("ambient_generic", "hum");
		ambient->m_spawnflags = c.spawnflags;
		ambient->ApplyKeyValue("message", "ambient/hum.wav");
		for (const auto &key : c.keys)
			ambient->ApplyKeyValue(key.first, key.second);
		// Flags and keys are all in place before the spawn, so the expected values are those left
		// after both.
		ambient->SpawnEntity();
		EXPECT_EQ(ambient->m_dpv.*c.field, c.expected);
	}
}

TEST_F(AmbientGenericTest, SoundLevelFollowsTheRadius)
{
	struct Case
	{
		const char *radius;
		int spawnflags;
		int level;
	};
	// A radius 100 times larger adds 40 to the level, 20 for each factor of ten. The everywhere
	// flag overrides the radius with level 0, which goes with a maximum radius of -1.
	for (const Case &c : {Case{"36", 0, 40}, Case{"3600", 0, 80}, Case{"36", SF_AMBIENT_SOUND_EVERYWHERE, 0}})
	{
		CAmbientGeneric *ambient = Ambient(c.spawnflags, {{"radius", c.radius}});
		EXPECT_EQ(ambient->m_iSoundLevel, c.level) << c.radius << " " << c.spawnflags;
		if (c.level == 0)
		{
			EXPECT_EQ(ambient->m_flMaxRadius, -1.0f);
		}
	}
}

TEST_F(AmbientGenericTest, AnAmbientWithoutASoundGoes)
{
	CSpewCapture spew;
	// Built without Ambient(), which would add a sound.
	CAmbientGeneric *ambient = MakeLogic<CAmbientGeneric>("ambient_generic", 0, {}, "quiet");
	// The entity is only marked here, so the pointer can still be read.
	EXPECT_TRUE(ambient->IsMarkedForDeletion());
	EXPECT_NE(spew.Text().find("Empty ambient_generic ("), std::string::npos);
	EXPECT_NE(spew.Text().find(") at 0.00, 0.00, 0.00\n"), std::string::npos);
}

TEST_F(AmbientGenericTest, StartsAtLevelStartAndFadesIn)
{
	CAmbientGeneric *ambient = Ambient(0, {{"radius", "36"}, {"preset", "4"}});
	ambient->ActivateOnLevelStart();
	ASSERT_EQ(Sent().size(), 1u);
	EXPECT_EQ(Sent()[0].sample, "ambient/hum.wav");
	EXPECT_EQ(Sent()[0].flags, SND_SPAWNING) << "a new level's start";
	EXPECT_NEAR(Sent()[0].volume, 0.1f, 1e-6f);
	EXPECT_EQ(Sent()[0].soundLevel, 40);
	EXPECT_EQ(Sent()[0].pitch, 100);

	// 704/256 a step: 2560 + 704 = 3264 is volume 12; the ramp sends the
	// normal pitch as 101.
	RunFor(0.1f);
	ASSERT_EQ(Sent().size(), 2u);
	EXPECT_EQ(Sent()[1].flags, SND_CHANGE_VOL);
	EXPECT_NEAR(Sent()[1].volume, 0.12f, 1e-6f);
	EXPECT_EQ(Sent()[1].pitch, 101);
	// From 10 to 100 in 33 steps, 0.2 s apart.
	RunFor(0.2f * 31);
	// 32 steps have run by now: 2560 + 32 * 704 = 25088, which is volume 98.
	EXPECT_LT(ambient->m_dpv.vol, 100);
	RunFor(0.2f);
	// Step 33 would reach 25792, just over 100, and is held at 100.
	EXPECT_EQ(ambient->m_dpv.vol, 100);
	EXPECT_NEAR(Sent().back().volume, 1.0f, 1e-6f);
	const size_t sent = Sent().size();
	RunFor(1.0f);
	EXPECT_EQ(Sent().size(), sent) << "nothing moves once faded in";
}

TEST_F(AmbientGenericTest, CumulativeSpinUpRaisesThePitchEachToggle)
{
	CAmbientGeneric *ambient =
		Ambient(0, {{"cspinup", "5"}, {"pitchstart", "75"}, {"pitch", "255"}, {"spinup", "100"}, {"health", "10"}});
	ambient->ActivateOnLevelStart();
	std::vector<int> running = {ambient->m_dpv.pitchrun};
	for (int i = 0; i < 5; ++i)
	{
		Input(ambient, "ToggleSound");
		running.push_back(ambient->m_dpv.pitchrun);
	}
	// The first entry is the value before any toggle. Each toggle adds 36 until 219 + 36 = 255,
	// and the fifth leaves it at that ceiling.
	EXPECT_EQ(running, (std::vector<int>{111, 147, 183, 219, 255, 255}));
	EXPECT_TRUE(ambient->m_fActive) << "toggling never stops a cumulative spin-up";
}

TEST_F(AmbientGenericTest, StopAndVolumeInputs)
{
	CAmbientGeneric *ambient = Ambient(0, {{"health", "5"}});
	ambient->ActivateOnLevelStart();
	Input(ambient, "Volume", FloatValue(20.0f));
	// One sound from the level start and one from the input, so the change is sent at once and not
	// left to a later ramp step.
	ASSERT_EQ(Sent().size(), 2u);
	EXPECT_EQ(Sent()[1].flags, SND_CHANGE_VOL);
	EXPECT_NEAR(Sent()[1].volume, 1.0f, 1e-6f) << "clamped to 10";
	Input(ambient, "StopSound");
	ASSERT_EQ(Sent().size(), 3u);
	EXPECT_EQ(Sent()[2].flags, SND_STOP);
	EXPECT_FALSE(ambient->m_fActive);
	// The entity was made with no spawnflags, so the stop itself set this bit.
	EXPECT_TRUE(ambient->m_spawnflags & SF_AMBIENT_SOUND_START_SILENT) << "a restore does not start it again";

	// Playing again restarts; a full client update re-sends the volume.
	Input(ambient, "PlaySound");
	EXPECT_TRUE(ambient->m_fActive);
	const size_t sent = Sent().size();
	RestartActiveAmbientSounds();
	ASSERT_EQ(Sent().size(), sent + 1);
	EXPECT_EQ(Sent().back().flags, SND_CHANGE_VOL);
}
