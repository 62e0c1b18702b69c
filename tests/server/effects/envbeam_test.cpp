// env_beam: its sprite name, the scroll and noise limits on the wire, the
// strike timing (fixed and random pauses), a ring that cannot be drawn, the
// continuous beam's crossing test, and a start that names nothing.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "server/effects/envbeam.h"
#include "spewcapture.h"

namespace
{
// The beams run between two fixed points, a and b, 256 units apart along x. RunNoting stamps each
// temp entity with a time, and Strikes picks the times of one table, so the pauses can be
// measured.
class EnvBeamTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		m_Engine.AddModel("sprites/laserbeam.vmt", MODEL_TYPE_SPRITE);
		Target("a", Vector(0, 0, 64));
		Target("b", Vector(256, 0, 64));
	}
	CEnvBeam *Beam(const std::vector<std::pair<std::string, std::string>> &extra, const char *name = nullptr)
	{
		std::vector<std::pair<std::string, std::string>> keys = {{"texture", "sprites/laserbeam"},
			{"LightningStart", "a"}, {"LightningEnd", "b"}, {"BoltWidth", "2"}};
		// Extra keys go last, so one that repeats a default, such as another "texture" or
		// "LightningStart", replaces it.
		keys.insert(keys.end(), extra.begin(), extra.end());
		CEnvBeam *beam = Spawn<CEnvBeam>("env_beam", name, keys);
		beam->ActivateOnLevelStart();
		return beam;
	}
	// The times of the beam temp entities of the table sent so far.
	std::vector<float> Strikes(const char *table)
	{
		// Needs RunNoting to have run after the last temp entity was sent: the two lists are
		// matched by index, and an entry without a time would be read past the end.
		std::vector<float> times;
		for (size_t i = m_nSeen; i < m_Engine.TempEntities().size(); ++i)
		{
			if (m_Engine.TempEntities()[i].table == table)
				times.push_back(m_StrikeTimes[i]);
		}
		return times;
	}
	// Runs tick by tick, noting the time of every temp entity sent.
	void RunNoting(float seconds)
	{
		const int ticks = TimeToTick(seconds + 0.0001f);
		for (int i = 0; i < ticks; ++i)
		{
			RunFor(0.015f);
			// Several temp entities sent in one tick all get that tick's time, so the lists stay
			// the same length.
			while (m_StrikeTimes.size() < m_Engine.TempEntities().size())
				m_StrikeTimes.push_back(Now());
		}
	}
	// Entry i is the time of the engine's temp entity i. Clearing the engine's list alone would
	// break the match.
	std::vector<float> m_StrikeTimes;
	size_t m_nSeen = 0;
};
} // namespace

TEST_F(EnvBeamTest, TheTextureGainsItsMaterialExtension)
{
	CEnvBeam *beam = Beam({{"life", "0.5"}});
	EXPECT_STREQ(beam->m_iszSpriteName, "sprites/laserbeam.vmt");
	EXPECT_EQ(beam->m_spriteTexture, m_Engine.GetModelIndex("sprites/laserbeam.vmt"));
	CEnvBeam *spelled = Beam({{"texture", "sprites/spelledbeam.VMT"}});
	// The extension is recognised whatever its case, so ".VMT" does not gain a second one.
	EXPECT_STREQ(spelled->m_iszSpriteName, "sprites/spelledbeam.VMT");
}

TEST_F(EnvBeamTest, ScrollAndNoiseAreHeldToTheirLimits)
{
	// Scroll is held to 0 to 100, so 250 is sent as 100 and -5 as 0. Noise is cut from 100 to 64,
	// while 10 lies within its limit and passes.
	const struct
	{
		const char *scroll, *noise;
		const char *sentSpeed;
		float sentNoise;
	} cases[] = {{"250", "100", "100", 64.0f}, {"-5", "10", "0", 10.0f}};
	for (const auto &c : cases)
	{
		// Each pass reads entry 0 and expects a single one, so the strike of the pass before has
		// to go.
		m_Engine.ClearTempEntities();
		CEnvBeam *beam = Beam({{"life", "0.5"}, {"TextureScroll", c.scroll}, {"NoiseAmplitude", c.noise}});
		beam->Strike();
		ASSERT_EQ(m_Engine.TempEntities().size(), 1u);
		const CFakeEngine::TempEntitySent &sent = m_Engine.TempEntities()[0];
		EXPECT_EQ(sent.table, "DT_TEBeamEntPoint") << "two info_targets are fixed points";
		EXPECT_EQ(sent.Field("m_nSpeed"), c.sentSpeed);
		EXPECT_NEAR(std::stof(sent.Field("m_fAmplitude")), c.sentNoise, 0.5f);
		EXPECT_EQ(sent.Field("m_vecStartPoint"), "0 0 64");
		// Fixed points travel as positions, so the entity index stays 0.
		EXPECT_EQ(sent.Field("m_nStartEntity"), "0");
	}
}

TEST_F(EnvBeamTest, AStrikingBeamStrikesEveryLifePlusStrikeTime)
{
	Beam({{"life", "0.5"}, {"StrikeTime", "2"}});
	RunNoting(9.0f);
	const std::vector<float> strikes = Strikes("DT_TEBeamEntPoint");
	// The period is life plus pause, 0.5 + 2 = 2.5 s: strikes at about 1, 3.5, 6 and 8.5 s, with
	// the next one past the 9 s run.
	ASSERT_EQ(strikes.size(), 4u) << "the first a second after spawn, then every 2.5 s";
	for (size_t i = 1; i < strikes.size(); ++i)
		EXPECT_NEAR(strikes[i] - strikes[i - 1], 2.5f, 0.016f);
}

TEST_F(EnvBeamTest, ARandomPauseLiesBetweenNothingAndTheStrikeTime)
{
	Beam({{"life", "0.5"}, {"StrikeTime", "2"}, {"spawnflags", "4"}});
	RunNoting(40.0f);
	const std::vector<float> strikes = Strikes("DT_TEBeamEntPoint");
	// Even with the longest gap of 2.5 s, the 39 s after the first strike hold 15 more, so 15 in
	// all leaves room for rounding.
	ASSERT_GE(strikes.size(), 15u);
	bool varied = false;
	for (size_t i = 1; i < strikes.size(); ++i)
	{
		const float gap = strikes[i] - strikes[i - 1];
		// The gap is the life of 0.5 s plus a pause of 0 to 2 s, so it lies between 0.5 and 2.5 s,
		// give or take a tick.
		EXPECT_GE(gap, 0.5f - 0.016f);
		EXPECT_LE(gap, 2.5f + 0.016f);
		// Compared with the first gap; 0.05 s is over three ticks, so rounding alone cannot pass
		// for a random pause.
		varied = varied || std::fabs(gap - (strikes[1] - strikes[0])) > 0.05f;
	}
	EXPECT_TRUE(varied);
}

TEST_F(EnvBeamTest, ARingToAFixedPointSendsNothing)
{
	// Flag 8 asks for a ring, but both ends are info_targets and so fixed points, which leaves
	// nothing to send.
	CEnvBeam *beam = Beam({{"life", "0.5"}, {"spawnflags", "8"}});
	beam->Strike();
	EXPECT_TRUE(m_Engine.TempEntities().empty());
}

TEST_F(EnvBeamTest, AStartThatNamesNothingIsReportedAtEachStrike)
{
	CSpewCapture spew;
	CEnvBeam *beam = Beam({{"life", "0.5"}, {"LightningStart", "nothing"}, {"LightningEnd", ""}});
	beam->StrikeThink();
	// The beam was activated inside the capture too, so this exact text shows that activation is
	// silent and one strike reports once.
	EXPECT_EQ(spew.Text(), "env_beam: unknown entity \"nothing\"\n");
	EXPECT_TRUE(m_Engine.TempEntities().empty());
}

TEST_F(EnvBeamTest, AContinuousBeamStopsUpdatingOnceCrossed)
{
	// Kept as it is: after firing "OnTouchedByEntity" the beam no longer
	// thinks, so later crossings go unnoticed until it is turned on again.
	CEnvBeam *beam = Beam({{"TouchType", "1"}, {"OnTouchedByEntity", To("touched")}});
	EXPECT_EQ(beam->m_active, 1);
	EXPECT_EQ(beam->m_nNumBeamEnts, 2);
	EXPECT_EQ(beam->GetStartPos(), Vector(0, 0, 64)) << "a fixed point as a position";

	CBasePlayer *player = Player(1, Vector(128, 0, 64));
	// The trace is made to stop half-way, at the player, who stands at x = 128 of 256.
	m_Engine.SetTraceResult(0.5f, player);
	RunFor(0.1f);
	EXPECT_EQ(Received(), std::vector<std::string>{"touched"});
	RunFor(1.0f);
	EXPECT_TRUE(Received().empty()) << "no longer updating";
	EXPECT_EQ(beam->NextThinkTimeOrNever(), -1.0f);

	// The touch ended the thinking but did not turn the beam off, so the first toggle turns it off
	// and the second on again.
	Input(beam, "Toggle");
	Input(beam, "Toggle");
	RunFor(0.1f);
	EXPECT_EQ(Received(), std::vector<std::string>{"touched"}) << "turned on again, it looks again";
}

TEST_F(EnvBeamTest, OnlyTheKindsOfTheTouchTypeCross)
{
	CBaseEntity *character = Character("npc");
	CBasePlayer *player = Player(1);
	const struct
	{
		int type;
		bool player, character;
	} cases[] = {{1, true, false}, {2, false, true}, {3, true, true}, {4, true, true}};
	// Type 1 passes players, 2 other characters, 3 and 4 both. The probe is neither and fails with
	// each type.
	for (const auto &c : cases)
	{
		CEnvBeam *beam = Beam({{"TouchType", std::to_string(c.type)}});
		EXPECT_EQ(beam->PassesTouchFilters(player), c.player) << c.type;
		EXPECT_EQ(beam->PassesTouchFilters(character), c.character) << c.type;
		EXPECT_FALSE(beam->PassesTouchFilters(m_pProbe));
	}
}

TEST_F(EnvBeamTest, WithoutASpriteTheBeamDoesNothing)
{
	// Spawned directly, since Beam() would supply a texture.
	CEnvBeam *beam = Spawn<CEnvBeam>("env_beam", nullptr, {{"LightningStart", "a"}});
	EXPECT_LE(beam->NextThinkTimeOrNever(), 0.0f) << "no think time";
	// The removing think is set but has no time, so it does not come due and the beam is still
	// there after the run.
	EXPECT_EQ(beam->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
	RunAll(1.0f);
	EXPECT_FALSE(beam->IsMarkedForDeletion());
	EXPECT_TRUE(m_Engine.TempEntities().empty());
}
