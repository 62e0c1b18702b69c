// env_microphone: the smoothed level of the AI sounds it hears, and sounds
// offered to it on their way out, replayed from its speaker.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "server/effects/envmicrophone.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/effects/soundent.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"

namespace
{
// Sounds carry at full gain within 1000 units.
class CHearingEngine : public CFakeEngine
{
public:
	// The sound level is ignored, so only distance decides whether something is heard: at exactly
	// 1000 units the gain is still 1, just beyond it is 0.
	float GetDistGainFromSoundLevel(int soundLevel, float distance) override { return distance <= 1000.0f ? 1.0f : 0.0f; }
};

// Offers sounds to a microphone along two paths. A sound emitted by the source entity passes
// through the sound emitter, which lets an active microphone replay it from the speaker entity
// before the source's own sound goes out. AI sounds are instead polled by the microphone's think,
// which smooths them into a level. The emitter system has to be running before a sound script is
// added and until the microphones' sounds are done.
class EnvMicrophoneTest : public EntityTest<CHearingEngine>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 10.0f;
		GetSoundEmitterSystem()->InitSystem();
		m_Engine.AddSoundScript("Test.Beep", {"beep.wav"});
		m_pSource = Make("info_target", "source");
		m_pSpeaker = Make("info_target", "spk");
		// Set apart from the source so that the replay's origin shows which entity it was played
		// from.
		m_pSpeaker->SetAbsoluteOrigin(Vector(500, 0, 0));
	}
	void TearDown() override
	{
		GetSoundEmitterSystem()->ShutdownSystem();
		EntityTest::TearDown();
	}
	// Flags and speaker name are set before the spawn, and activation follows it, as in a level
	// start. A null speaker leaves the key unset, for tests that only need the level.
	CEnvMicrophone *Microphone(int spawnflags, const char *speaker = "spk")
	{
		CEnvMicrophone *microphone = Make<CEnvMicrophone>("env_microphone", "mic");
		microphone->m_spawnflags = spawnflags;
		if (speaker)
			microphone->ApplyKeyValue("SpeakerName", speaker);
		microphone->SpawnEntity();
		microphone->ActivateOnLevelStart();
		return microphone;
	}
	void Beep()
	{
		CBroadcastRecipientFilter filter;
		m_pSource->EmitSound(filter, m_pSource->EntityIndex(), "Test.Beep");
	}

	CBaseEntity *m_pSource = nullptr;
	CBaseEntity *m_pSpeaker = nullptr;
};
} // namespace

TEST_F(EnvMicrophoneTest, ReplaysFromTheSpeakerOnceAndMaySwallowTheSource)
{
	// Both passes use the same source and speaker, so the first microphone must be gone before the
	// second is made; otherwise the active count would be 2 and the beep would be replayed twice.
	for (int flags : {0, SF_MICROPHONE_SWALLOW_ROUTED_SOUNDS})
	{
		SCOPED_TRACE(flags);
		m_Engine.ClearSounds();
		CEnvMicrophone *microphone = Microphone(flags);
		EXPECT_EQ(CEnvMicrophone::ActiveCount(), 1);
		Beep();
		// The replay is emitted while the source's sound is still on its way out, so it comes
		// first. Without the flag the source follows as the second sound; with it the replay is
		// the only one.
		const auto &sent = m_Engine.SoundsEmitted();
		ASSERT_EQ(sent.size(), flags ? 1u : 2u);
		EXPECT_EQ(sent[0].entityIndex, m_pSpeaker->EntityIndex());
		EXPECT_EQ(sent[0].wave, "beep.wav");
		EXPECT_EQ(sent[0].channel, CHAN_STATIC);
		EXPECT_EQ(sent[0].flags, SND_SPEAKER) << "a replay is not offered again";
		// The replay plays on the speaker but still names the entity that made the sound.
		EXPECT_EQ(sent[0].speakerEntity, m_pSource->EntityIndex());
		ASSERT_TRUE(sent[0].hasOrigin);
		EXPECT_EQ(sent[0].origin, Vector(500, 0, 0));
		if (!flags)
		{
			EXPECT_EQ(sent[1].entityIndex, m_pSource->EntityIndex());
		}
		EXPECT_STREQ(microphone->m_szLastSound, "beep.wav");
		// Freed, it takes itself off the routing list without resolving a
		// handle.
		CSpewCapture removal;
		// The context has to let go of the microphone first, because the clean-up below frees it
		// here and not at tear-down. UTIL_RemoveEntity by itself only marks it.
		m_Context.Forget(microphone);
		UTIL_RemoveEntity(microphone);
		gEntList.CleanupDeleteList();
		EXPECT_EQ(CEnvMicrophone::ActiveCount(), 0) << "a removed microphone stops routing";
		EXPECT_EQ(removal.Text().find("in destructor"), std::string::npos) << removal.Text();
	}
}

TEST_F(EnvMicrophoneTest, AMissingSpeakerIsReportedAndTheMicrophoneStopsRouting)
{
	Microphone(0, "nobody");
	// Capturing starts after the spawn, so the text compared is just what the beep causes: the
	// missing name is reported when a sound is offered.
	CSpewCapture spew;
	Beep();
	EXPECT_EQ(spew.Text(SPEW_WARNING), "EnvMicrophone mic specifies a non-existent speaker name: nobody\n");
	EXPECT_EQ(CEnvMicrophone::ActiveCount(), 0);
	EXPECT_EQ(m_Engine.SoundsEmitted().size(), 1u) << "only the source plays";
}

TEST_F(EnvMicrophoneTest, TheLevelIsSmoothedTowardsTheLoudestSound)
{
	// The AI sound list has to exist before InsertSound can add to it.
	ASSERT_TRUE(CSoundEnt::CreateGlobalInstance());
	m_Context.Track(CSoundEnt::GlobalInstance());
	CEnvMicrophone *microphone = Microphone(SF_MICROPHONE_SOUND_COMBAT, nullptr);
	microphone->ApplyKeyValue("SmoothFactor", "0.5");
	microphone->SpawnEntity();
	// Placed on the microphone itself, at distance 0, the sound has a loudness of 1, which the
	// level then climbs towards.
	CSoundEnt::InsertSound(SOUND_COMBAT, microphone->CurrentAbsOrigin(), 100, 10.0f);
	std::vector<float> levels;
	for (int i = 0; i < 3; ++i)
	{
		// Thinking by hand leaves the clock still, so the sound, which lasts 10 seconds, does not
		// expire between the steps.
		microphone->MicrophoneThink();
		levels.push_back(microphone->m_SoundLevel.Get());
	}
	// With a factor of 0.5 each think goes half the remaining way to 1: 0 to 0.5, then 0.75, then
	// 0.875. These are exact binary fractions, so plain equality works.
	EXPECT_EQ(levels, (std::vector<float>{0.5f, 0.75f, 0.875f}));

	// Sensitivity 2 doubles the radius: 150 units from a radius-100 sound
	// is heard at 1 - 150/200.
	CSound sound;
	sound.m_iVolume = 100;
	sound.m_vecOrigin = microphone->CurrentAbsOrigin() + Vector(150, 0, 0);
	float volume = 0.0f;
	// Before the sensitivity is raised, 150 units lies outside the radius of 100.
	EXPECT_FALSE(microphone->CanHearSound(&sound, volume));
	microphone->m_flSensitivity = 2.0f;
	ASSERT_TRUE(microphone->CanHearSound(&sound, volume));
	EXPECT_FLOAT_EQ(volume, 0.25f);
}
