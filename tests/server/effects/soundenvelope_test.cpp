// The sound envelope controller over the fake engine's sound journal: ramps
// and their rates, the command queue and envelopes, fading out, late
// joiners, and a patch saved and restored in the middle of a ramp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "savedlevelbuffer.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/sound/soundemittersystem.h"
#include "game_shared/sound/soundenvelope.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
class CLoopingProbe : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();
	CSoundPatch *m_pLoop = nullptr;
};
} // namespace

BEGIN_DATADESC(CLoopingProbe)
	DEFINE_SOUNDPATCH(m_pLoop),
END_DATADESC()

namespace
{
REGISTER_ENTITY_FACTORY(test_looping_probe, CLoopingProbe);

class SoundEnvelopeTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 2;
		SetTime(10.0f);
		GetSoundEmitterSystem()->InitSystem();
		// The controller's clock starts at this test's time.
		Controller().UpdateAll();
		m_pSource = Make<CLoopingProbe>("test_looping_probe");
	}
	void TearDown() override
	{
		Controller().ResetAll();
		for (CSoundPatch *patch : m_Patches)
			Controller().DestroyPatch(patch);
		GetSoundEmitterSystem()->ShutdownSystem();
		EntityTest::TearDown();
	}
	static CSoundEnvelopeController &Controller() { return CSoundEnvelopeController::Instance(); }
	void SetTime(float time) { m_Engine.Globals().m_flCurTime = time; }
	// A frame at the time: the update, then the sounds it sent.
	std::vector<CFakeEngine::SoundEmitted> Frame(float time)
	{
		SetTime(time);
		m_Engine.ClearSounds();
		Controller().UpdateAll();
		return m_Engine.SoundsEmitted();
	}
	CSoundPatch *Loop(const char *name = "engine/hum.wav")
	{
		CBroadcastRecipientFilter filter;
		CSoundPatch *patch = Controller().CreatePatch(filter, m_pSource->EntityIndex(), CHAN_STATIC, name, 75);
		m_Patches.push_back(patch);
		return patch;
	}
	void Forget(CSoundPatch *patch) { std::erase(m_Patches, patch); }

	CLoopingProbe *m_pSource = nullptr;
	std::vector<CSoundPatch *> m_Patches;
};
} // namespace

TEST_F(SoundEnvelopeTest, PlayStartsOnceAndSendsTheValues)
{
	CSoundPatch *patch = Loop();
	Controller().Play(patch, 1.5f, 100.0f);
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "engine/hum.wav");
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].flags, SND_CHANGE_VOL);
	EXPECT_FLOAT_EQ(m_Engine.SoundsEmitted()[0].volume, 1.0f) << "volume is at most 1";
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].pitch, 100);
	EXPECT_EQ(Controller().PlayingCount(), 1);
	// The snapped values are sent once more by the next update, then not.
	EXPECT_EQ(Frame(10.1f).size(), 1u);
	EXPECT_EQ(Frame(10.15f).size(), 0u) << "nothing moved since";

	// Playing again only sets the values and cancels the queue.
	Controller().QueueCommand(patch, 1.0f, SOUNDCTRL_STOP, 0.0f, 0.0f);
	m_Engine.ClearSounds();
	Controller().Play(patch, 0.25f, 90.0f);
	EXPECT_TRUE(m_Engine.SoundsEmitted().empty()) << "not restarted";
	EXPECT_EQ(Controller().QueuedCount(), 0);
	const auto sent = Frame(10.2f);
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].flags, SND_CHANGE_VOL | SND_CHANGE_PITCH);
	EXPECT_FLOAT_EQ(sent[0].volume, 0.25f);
	EXPECT_EQ(sent[0].pitch, 90);
}

TEST_F(SoundEnvelopeTest, RampsMoveAtTheirRateAndEndOnTheTarget)
{
	CSoundPatch *patch = Loop();
	Controller().Play(patch, 0.5f, 100.0f);
	// 1.5 is taken as 1.0; 0.5 over 1 s.
	Controller().ChangeVolume(patch, 1.5f, 1.0f);
	EXPECT_FLOAT_EQ(Frame(10.5f).at(0).volume, 0.75f);
	EXPECT_FLOAT_EQ(Frame(11.5f).at(0).volume, 1.0f);
	EXPECT_TRUE(Frame(11.625f).empty());

	// 0.05 over 10 s runs at the least rate, 0.1 a second: done in 0.5 s.
	Controller().ChangeVolume(patch, 0.95f, 10.0f);
	EXPECT_NEAR(Frame(11.875f).at(0).volume, 0.975f, 1e-6f);
	EXPECT_NEAR(Frame(12.125f).at(0).volume, 0.95f, 1e-6f);
	// A rounding sliver may take one more frame; then the ramp is over.
	Frame(12.25f);
	EXPECT_TRUE(Frame(12.375f).empty());
	EXPECT_EQ(Controller().GetVolume(patch), 0.95f);

	// A pitch change alone re-sends the volume too.
	Controller().ChangePitch(patch, 120.0f, 0.0f);
	const auto sent = Frame(12.3f);
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].flags, SND_CHANGE_VOL | SND_CHANGE_PITCH);
	EXPECT_EQ(sent[0].pitch, 120);
	EXPECT_FLOAT_EQ(Controller().GetPitch(patch), 120.0f);

	// A ramp to the current value snaps and still sends once.
	Controller().ChangeVolume(patch, 0.95f, 2.0f);
	EXPECT_TRUE(Frame(12.4f).empty()) << "nothing differs";
}

TEST_F(SoundEnvelopeTest, RampingUpToPitch100SendsAPitchOfTheTruncatedFloat)
{
	// A ramp that ends on 100 after stepping from below sends the float
	// truncated at every step: 99.x goes out as 99, the end as 100.
	CSoundPatch *patch = Loop();
	Controller().Play(patch, 1.0f, 90.0f);
	Controller().ChangePitch(patch, 100.0f, 1.0f);
	EXPECT_EQ(Frame(10.55f).at(0).pitch, 95);
	EXPECT_EQ(Frame(11.5f).at(0).pitch, 100);
}

TEST_F(SoundEnvelopeTest, ValuesThatAreNoNumberAreIgnoredAndHugePitchesHeldToTheIntRange)
{
	CSoundPatch *patch = Loop();
	Controller().Play(patch, 0.5f, 100.0f);
	Frame(10.1f);
	Controller().ChangeVolume(patch, std::nanf(""), 1.0f);
	Controller().QueueCommand(patch, 0.0f, SOUNDCTRL_CHANGE_VOLUME, 0.0f, std::nanf(""));
	Controller().ChangePitch(patch, std::nanf(""), 0.0f);
	Controller().ChangePitch(patch, std::numeric_limits<float>::infinity(), 1.0f);
	Frame(10.2f);
	EXPECT_FLOAT_EQ(Controller().GetVolume(patch), 0.5f);
	EXPECT_FLOAT_EQ(Controller().GetPitch(patch), 100.0f);
	Controller().ChangePitch(patch, 1e30f, 0.0f);
	const auto sent = Frame(10.3f);
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].pitch, 2147483647);
}

TEST_F(SoundEnvelopeTest, EnvelopesQueueTheirPointsOneAfterAnother)
{
	CSoundPatch *patch = Loop();
	Controller().Play(patch, 0.0f, 100.0f);
	const EnvelopePoint points[] = {{0.2f, 0.2f, 1.0f, 1.0f}, {0.6f, 0.6f, 2.0f, 2.0f}, {-1.0f, -1.0f, 3.0f, 3.0f}};
	EXPECT_FLOAT_EQ(Controller().PlayEnvelope(patch, SOUNDCTRL_CHANGE_VOLUME, points, 3), 6.0f);
	EXPECT_EQ(Controller().QueuedCount(), 3);
	// At 0: up to 0.2 over 1 s; at 1: to 0.6 over 2 s; at 3: 0.6 again over
	// 3 s. A frame runs the due commands before it moves the values, so each
	// ramp starts from wherever the last one had got to.
	EXPECT_NEAR(Frame(10.5f).at(0).volume, 0.1f, 1e-5f);
	EXPECT_EQ(Controller().QueuedCount(), 2);
	EXPECT_NEAR(Frame(11.0f).at(0).volume, 0.1f + 0.5f * 0.25f, 1e-5f) << "(0.6 - 0.1) / 2 a second";
	EXPECT_EQ(Controller().QueuedCount(), 1);
	EXPECT_NEAR(Frame(12.0f).at(0).volume, 0.475f, 1e-5f);
	EXPECT_NEAR(Frame(13.0f).at(0).volume, 0.575f, 1e-5f) << "the least rate, 0.1 a second";
	EXPECT_EQ(Controller().QueuedCount(), 0);

	// A first point of -1s keeps 0 and says so.
	CSpewCapture spew;
	const EnvelopePoint bad[] = {{-1.0f, -1.0f, -1.0f, -1.0f}};
	EXPECT_FLOAT_EQ(Controller().PlayEnvelope(patch, SOUNDCTRL_CHANGE_VOLUME, bad, 1), 0.0f);
	EXPECT_EQ(spew.Text(), "Invalid starting amplitude value in envelope!  (Cannot be -1)\n"
						   "Invalid starting duration value in envelope! (Cannot be -1)\n");
}

TEST_F(SoundEnvelopeTest, FadingOutStopsOrFreesThePatch)
{
	const int live = CSoundEnvelopeController::LivePatchCount();
	CSoundPatch *kept = Loop("a.wav");
	CSoundPatch *freed = Loop("b.wav");
	CSoundPatch *now = Loop("c.wav");
	for (CSoundPatch *patch : {kept, freed, now})
		Controller().Play(patch, 1.0f, 100.0f);
	EXPECT_EQ(CSoundEnvelopeController::LivePatchCount(), live + 3);

	Controller().FadeOut(now, 0.0f, true);
	Forget(now);
	EXPECT_EQ(CSoundEnvelopeController::LivePatchCount(), live + 2) << "freed at once";
	Controller().FadeOut(kept, 2.0f, false);
	Controller().FadeOut(freed, 2.0f, true);
	Forget(freed);
	// A command queued for the patch after its destroy is dropped with it.
	Controller().QueueCommand(freed, 5.0f, SOUNDCTRL_CHANGE_PITCH, 0.0f, 50.0f);
	Frame(11.0f);
	EXPECT_NEAR(Controller().GetVolume(kept), 0.5f, 1e-5f);
	m_Engine.ClearSounds();
	Frame(12.0f);
	EXPECT_EQ(CSoundEnvelopeController::LivePatchCount(), live + 1) << "the destroy ran after 2 s";
	EXPECT_EQ(Controller().QueuedCount(), 0) << "its later command went with it";
	EXPECT_EQ(Controller().PlayingCount(), 1) << "the other is still listed at exactly 2 s";
	Frame(12.05f);
	EXPECT_EQ(Controller().PlayingCount(), 0) << "past its shutdown time";
	ASSERT_FALSE(m_Engine.SoundsStopped().empty());
	EXPECT_EQ(m_Engine.SoundsStopped().back().wave, "a.wav");
}

TEST_F(SoundEnvelopeTest, ALateJoinerHearsEachLoopOnce)
{
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	CRecipientFilter nobody;
	CSoundPatch *patch = Controller().CreatePatch(nobody, m_pSource->EntityIndex(), CHAN_STATIC, "loop.wav", 75);
	m_Patches.push_back(patch);
	Controller().Play(patch, 0.8f, 100.0f);
	m_Engine.ClearSounds();
	Controller().ResendLoopingSoundsTo(player);
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].recipients, std::vector<int>{player->EntityIndex()});
	EXPECT_FLOAT_EQ(m_Engine.SoundsEmitted()[0].volume, 0.8f);
	Controller().ResendLoopingSoundsTo(player);
	EXPECT_EQ(m_Engine.SoundsEmitted().size(), 1u) << "already a recipient";
	// From now on he hears the changes.
	Controller().ChangeVolume(patch, 0.4f, 0.0f);
	EXPECT_EQ(Frame(10.1f).at(0).recipients, std::vector<int>{player->EntityIndex()});
}

TEST_F(SoundEnvelopeTest, APatchWhoseEntityWentIsDroppedWithAWarning)
{
	CSoundPatch *patch = Loop("gone.wav");
	Controller().Play(patch, 1.0f, 100.0f);
	m_Context.Forget(m_pSource);
	UTIL_RemoveEntity(m_pSource);
	gEntList.CleanupDeleteList();
	m_pSource = nullptr;
	CSpewCapture spew;
	Frame(10.1f);
	EXPECT_EQ(Controller().PlayingCount(), 0);
	EXPECT_EQ(spew.Text(), "CSoundPatch::Update:  Removing CSoundPatch (gone.wav) with NULL EHandle\n");
}

TEST_F(SoundEnvelopeTest, ASavedPatchResumesItsRampAndQueue)
{
	m_pSource->m_pLoop = Loop("ramp.wav");
	Controller().Play(m_pSource->m_pLoop, 0.0f, 100.0f);
	Controller().ChangeVolume(m_pSource->m_pLoop, 1.0f, 2.0f);
	Controller().QueueCommand(m_pSource->m_pLoop, 3.0f, SOUNDCTRL_CHANGE_PITCH, 0.0f, 150.0f);
	Frame(11.0f);
	ASSERT_NEAR(Controller().GetVolume(m_pSource->m_pLoop), 0.5f, 1e-5f);

	CLoopingProbe *copy = Make<CLoopingProbe>("test_looping_probe");
	ASSERT_TRUE(SaveAndRestoreEntity(m_pSource, copy));
	ASSERT_NE(copy->m_pLoop, nullptr);
	ASSERT_NE(copy->m_pLoop, m_pSource->m_pLoop);
	m_Patches.push_back(copy->m_pLoop);
	// The original goes as its entity would on a level change.
	Controller().DestroyPatch(m_pSource->m_pLoop);
	Forget(m_pSource->m_pLoop);
	m_pSource->m_pLoop = nullptr;
	EXPECT_EQ(Controller().PlayingCount(), 1);
	EXPECT_EQ(Controller().QueuedCount(), 1);
	EXPECT_NEAR(Controller().GetVolume(copy->m_pLoop), 0.5f, 1e-5f);
	EXPECT_EQ(Controller().GetPatchWaveName(copy->m_pLoop), std::string("ramp.wav"));

	// The queued command runs at its time (the entity's handle is the level
	// restore's to map; restored alone, the patch has none and leaves the
	// playing list).
	Frame(12.5f);
	EXPECT_FLOAT_EQ(Controller().GetPitch(copy->m_pLoop), 100.0f);
	Frame(13.0f);
	EXPECT_FLOAT_EQ(Controller().GetPitch(copy->m_pLoop), 150.0f) << "the queued command ran";
}
