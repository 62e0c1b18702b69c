// The client-side effect list (a full table refuses and frees, entries that
// finish go in the pass that draws them last) and the near-miss sound's
// kinds, radii and rate limit.
#include "client/effects/effectslist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/viewrender.h"
#include "echosoundscripts.h"
#include "particletest.h"
#include "tier1/appsystems.h"
#include "recordingenginesound.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "vstdlib/random.h"

namespace
{
// An entry that lives for `frames` draws and logs its draws and deletion.
class CProbeEffect final : public CClientSideEffect
{
public:
	// The log is held by reference and written even from the destructor, so it must outlive the
	// entry. The tests declare the log before the list for that reason.
	CProbeEffect(int id, int frames, std::vector<std::string> &log)
		: CClientSideEffect("Probe"), m_nId(id), m_nFrames(frames), m_Log(log)
	{
	}
	~CProbeEffect() override { m_Log.push_back("delete " + std::to_string(m_nId)); }
	void RenderFrame(double) override
	{
		m_Log.push_back("draw " + std::to_string(m_nId));
		// The countdown runs in the draw itself, so an entry made with 1 frame is already inactive
		// when its first draw returns.
		--m_nFrames;
	}
	bool IsStillActive() override { return m_nFrames > 0; }
	// Only logs: the entry does not delete itself, which lets the log show release and deletion as
	// two separate steps of the list.
	void ReleaseEffect() override { m_Log.push_back("release " + std::to_string(m_nId)); }

private:
	int m_nId;
	int m_nFrames;
	std::vector<std::string> &m_Log;
};
} // namespace

TEST(EffectsList, AFullListRefusesWithAWarningAndFreesTheRefusedEntry)
{
	std::vector<std::string> log;
	CEffectsList list;
	list.QueueEffect(nullptr);
	EXPECT_EQ(list.Count(), 0);
	// Ids 0 to 255 fill the table, so the entry with id 256 is the first one refused.
	for (int i = 0; i < CEffectsList::MAX_EFFECTS; ++i)
		list.QueueEffect(new CProbeEffect(i, 1, log));
	EXPECT_EQ(list.Count(), 256);
	CSpewCapture spew;
	list.QueueEffect(new CProbeEffect(256, 1, log));
	EXPECT_EQ(spew.Text(), "No room for effect Probe\n");
	EXPECT_EQ(list.Count(), 256);
	// Exactly these two lines also prove that none of the 256 accepted entries was drawn, released
	// or deleted by the refusal.
	EXPECT_EQ(log, (std::vector<std::string>{"release 256", "delete 256"}));
	list.ClearEffects();
	EXPECT_EQ(list.Count(), 0);
	list.ClearEffects();
	EXPECT_EQ(list.Count(), 0);
}

TEST(EffectsList, AFinishedEntryGoesInThePassThatDrawsItAndTheMovedOneIsNotDrawnTwice)
{
	std::vector<std::string> log;
	CEffectsList list;
	list.QueueEffect(new CProbeEffect(0, 1, log)); // finishes in the first pass
	list.QueueEffect(new CProbeEffect(1, 2, log));
	list.QueueEffect(new CProbeEffect(2, 2, log));
	list.DrawEffects(0.015);
	// The pass runs from the last entry to the first. When entry 0 finishes, whatever moves into
	// its slot has been drawn already, so each id appears once.
	EXPECT_EQ(log, (std::vector<std::string>{"draw 2", "draw 1", "draw 0", "release 0", "delete 0"}));
	EXPECT_EQ(list.Count(), 2);
	log.clear();
	list.DrawEffects(0.015);
	EXPECT_EQ(list.Count(), 0);
	// Entries 1 and 2 had one frame left, and each logs a draw, a release and a deletion: 2 x 3 =
	// 6.
	EXPECT_EQ(log.size(), 6u);
	list.RemoveEffectAt(0); // out of range: nothing
}

namespace
{
// Puts the view at the origin, so the offset given to Whiz is the distance by which the bullet
// misses the listener. Sounds are recorded, while the random stream is a real one, so tests may
// check only ranges for drawn values.
class WhizSoundTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedSound = enginesound;
		enginesound = &m_Sound;
		m_pSavedScripts = soundemitterbase;
		soundemitterbase = &m_Scripts;
		m_pSavedRandom = random_stream;
		random_stream = &m_Random;
		m_SavedView = PrimaryViewOrigin();
		m_SavedAngles = PrimaryViewAngles();
		SetPrimaryView(Vector(0, 0, 0), QAngle(0, 0, 0));
		// The clock restarts at 0 for each test but the near-miss timer is not reset, so without
		// this an earlier test could silence the first sound.
		ArmTimer();
	}
	void TearDown() override
	{
		SetPrimaryView(m_SavedView, m_SavedAngles);
		random_stream = m_pSavedRandom;
		soundemitterbase = m_pSavedScripts;
		enginesound = m_pSavedSound;
	}
	// Time moves past the client-wide timer: the next near miss may play.
	void ArmTimer() { m_Globals->m_flCurTime = NextBulletWhizTime() + 1.0f; }
	// A bullet along x passing `offset` units beside the view.
	void Whiz(float offset, int kind) { FX_TracerWhizSound(Vector(-100, offset, 0), Vector(100, offset, 0), kind); }
	int Played() const { return static_cast<int>(m_Sound.m_Played.size()); }

	CScopedTestGlobals m_Globals{gpGlobals, 0.0f, 0};
	CRecordingEngineSound m_Sound;
	CEchoSoundScripts m_Scripts;
	CUniformRandomStream m_Random;
	IEngineSound *m_pSavedSound = nullptr;
	ISoundEmitterSystem *m_pSavedScripts = nullptr;
	IUniformRandomStream *m_pSavedRandom = nullptr;
	Vector m_SavedView;
	QAngle m_SavedAngles;
};
} // namespace

// Offsets on both sides of a limit bracket each radius: kind 1 plays at 10 and not at 30, kind 16
// plays at 40 and not at 50. Kinds 3 and 8 stay silent even at distance 0.
TEST_F(WhizSoundTest, KindsPickTheirEntryAndRadius)
{
	const struct
	{
		int kind;
		float offset;
		const char *wave; // null: nothing plays
	} cases[] = {
		{1, 10.0f, "Bullets.DefaultNearmiss.wav"},
		{1, 30.0f, nullptr},
		{2, 30.0f, "Bullets.GunshipNearmiss.wav"},
		{4, 30.0f, "Bullets.StriderNearmiss.wav"},
		{16, 40.0f, "Underwater.BulletImpact.wav"},
		{16, 50.0f, nullptr},
		{3, 0.0f, nullptr},
		{8, 0.0f, nullptr},
	};
	for (const auto &c : cases)
	{
		m_Sound.m_Played.clear();
		// Arming before every row rules out the rate limit as the cause of a silent row.
		ArmTimer();
		// Arming moves the clock and not the timer, so any change seen after the call comes from
		// the call itself.
		const float before = NextBulletWhizTime();
		Whiz(c.offset, c.kind);
		if (!c.wave)
		{
			EXPECT_EQ(Played(), 0) << c.kind << " at " << c.offset;
			EXPECT_EQ(NextBulletWhizTime(), before) << "a refused sound leaves the timer";
			continue;
		}
		ASSERT_EQ(Played(), 1) << c.kind;
		EXPECT_EQ(m_Sound.m_Played[0].m_Wave, c.wave);
		EXPECT_EQ(m_Sound.m_Played[0].m_nChannel, 6);
		EXPECT_EQ(m_Sound.m_Played[0].m_nEntity, 0);
	}
}

TEST_F(WhizSoundTest, NearMissesAreRateLimited)
{
	Whiz(0.0f, 1);
	// The second call comes 0.05 s after the first and is refused; the third comes at 0.11 s and
	// plays, so the ordinary gap lies between the two.
	m_Globals->m_flCurTime += 0.05f;
	Whiz(0.0f, 1);
	EXPECT_EQ(Played(), 1);
	m_Globals->m_flCurTime += 0.06f;
	Whiz(0.0f, 1);
	EXPECT_EQ(Played(), 2);
	// An underwater impact blocks the next for 0.3 to 0.6 s.
	m_Globals->m_flCurTime += 0.2f;
	Whiz(0.0f, 16);
	EXPECT_EQ(Played(), 3);
	const float blocked = NextBulletWhizTime() - m_Globals->m_flCurTime;
	EXPECT_GE(blocked, 0.3f);
	EXPECT_LE(blocked, 0.6f);
	// 0.29 s is below the shortest possible block, so the refusal holds whatever was drawn. Using
	// kind 2 shows that the block from kind 16 covers other kinds too.
	m_Globals->m_flCurTime += 0.29f;
	Whiz(0.0f, 2);
	EXPECT_EQ(Played(), 3);
}

TEST(TracerMaterials, AreHeldForTheLevelAndMissingOnesSkipped)
{
	CParticleTestMaterials materials;
	// Only these two materials are registered, and the returned pointers let the test read their
	// reference counts.
	CParticleTestMaterial *spark = materials.Add("effects/spark", 8, 8);
	CParticleTestMaterial *blue = materials.Add("effects/bluespark", 8, 8);
	IMaterialSystem *saved = g_pActiveMaterialSystem;
	g_pActiveMaterialSystem = &materials;
	PrecacheEffectsTest precache;
	// Caching takes one reference on each material and the call with false gives it back, so the
	// counts must end at 0.
	precache.Cache(true);
	EXPECT_EQ(spark->m_nReferences, 1);
	EXPECT_EQ(blue->m_nReferences, 1);
	precache.Cache(false);
	EXPECT_EQ(spark->m_nReferences, 0);
	EXPECT_EQ(blue->m_nReferences, 0);
	// The checks above are EXPECTs, which carry on after a failure, so this restore is reached
	// before the local material system is destroyed.
	g_pActiveMaterialSystem = saved;
}
