// The soft-surface and creature impacts on their main paths: the dust
// cloud's twelve particles (the first puff and grain still), the shell hit's
// shards, dust, bug blood and sound (nothing without an entity), the bug
// blood's 64 particles and the small blood spray's four.
#include "client/core/entity/baseentity.h"
#include "client/effects/dustimpacts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/particleeffectbinding.h"
#include "client/effects/simple3demitter.h"
#include "echosoundscripts.h"
#include "engine/ienginetrace.h"
#include "engine/isoundemittersystem.h"
#include "particletest.h"
#include "recordingenginesound.h"

namespace
{
// The fixture swaps the global sound and script interfaces for recording ones, so each test fires
// an effect function directly and then reads back what it left in the particle manager and in
// m_Sound. Counts gives totals per debug name, while ParticlesOf gives the particles themselves.
class DustImpactsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		for (const char *name : {"particle/particle_smokegrenade", "effects/blood", "effects/blood2",
				 "effects/fleck_veduvud1", "effects/fleck_veduvud2"})
			m_Particles.m_Materials.Add(name, 16, 16);
		// The old pointers are kept before the overwrite because the replacements are members and
		// die with the fixture; TearDown must put the old ones back before that.
		m_pSavedScripts = soundemitterbase;
		m_pSavedSound = enginesound;
		soundemitterbase = &m_Scripts;
		enginesound = &m_Sound;
	}
	void TearDown() override
	{
		// Effects go first, while the particle scope and its materials still exist: members are
		// destroyed only after TearDown returns.
		ParticleMgr()->DetachAllEffects();
		soundemitterbase = m_pSavedScripts;
		enginesound = m_pSavedSound;
	}
	// The live effects' particle counts by debug name (summed per name).
	static std::map<std::string, int> Counts()
	{
		// An effect that is alive but empty still gets an entry with count 0, so a missing key and
		// a zero mean different things.
		std::map<std::string, int> counts;
		const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
		for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
			counts[effects[i]->GetEffect()->GetDebugName()] += effects[i]->GetParticleCount();
		return counts;
	}
	// The particles of the one live effect of that name, in the order made.
	static std::vector<SimpleEmitterParticle *> ParticlesOf(const char *name)
	{
		// The result points at particles owned by the live effects, so read it before anything
		// detaches them. The downcast below is unchecked: ask only for names whose emitters make
		// SimpleEmitterParticle.
		std::vector<SimpleEmitterParticle *> out;
		const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
		for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
		{
			// The std::string makes this a comparison of text; two bare char pointers would
			// compare addresses.
			if (std::string(effects[i]->GetEffect()->GetDebugName()) != name)
				continue;
			// At most 256 particles are collected per effect, well above the 12 and 4 that the
			// callers expect.
			std::vector<ParticleHeader *> all(256);
			const int count = effects[i]->CollectParticles(static_cast<int>(all.size()), all.data());
			for (int k = 0; k < count; ++k)
				out.push_back(static_cast<SimpleEmitterParticle *>(all[static_cast<size_t>(k)]));
		}
		return out;
	}

	CParticleTestScope m_Particles;
	CEchoSoundScripts m_Scripts;
	CRecordingEngineSound m_Sound;
	ISoundEmitterSystem *m_pSavedScripts = nullptr;
	IEngineSound *m_pSavedSound = nullptr;
};

// Builds a trace going straight down from z 100 to z 0 onto a plane facing up. The entity is
// stored as given, so null makes a hit that belongs to no entity.
CTraceResult UpwardHit(CBaseEntity *entity)
{
	CTraceResult trace{};
	trace.m_vecStart = Vector(0, 0, 100);
	trace.m_vecEnd = Vector(0, 0, 0);
	trace.m_Plane.normal = Vector(0, 0, 1);
	trace.m_flFraction = 0.5f;
	trace.m_pEnt = entity;
	return trace;
}
} // namespace

TEST_F(DustImpactsTest, ADustImpactMakesTwelveParticlesWithTheFirstPuffAndGrainStill)
{
	FX_DustImpact(Vector(0, 0, 0), UpwardHit(nullptr), 1.0f);
	// Comparing the whole map also shows that no effect of another name is alive.
	EXPECT_EQ(Counts(), (std::map<std::string, int>{{"dust", 12}}));
	const std::vector<SimpleEmitterParticle *> particles = ParticlesOf("dust");
	ASSERT_EQ(particles.size(), 12u);
	int still = 0;
	for (const SimpleEmitterParticle *p : particles)
	{
		EXPECT_EQ(p->m_Pos, Vector(0, 0, 0));
		EXPECT_EQ(p->m_uchEndAlpha, 0);
		// The comparison is exact: a particle counts as still only if all three velocity
		// components are zero.
		still += p->m_vecVelocity == Vector(0, 0, 0) ? 1 : 0;
	}
	EXPECT_EQ(still, 2) << "i = 0 of the puffs and of the grains";
}

TEST_F(DustImpactsTest, AShellHitThrowsShardsDustAndBugBloodAndPlaysItsSound)
{
	FX_VeduvudImpact(Vector(0, 0, 0), UpwardHit(nullptr));
	// The loop accepts effects that were created but stayed empty, and passes as well if there are
	// none at all.
	for (const auto &[name, count] : Counts())
		EXPECT_EQ(count, 0) << name << ": no entity, no particles";
	EXPECT_TRUE(m_Sound.m_Played.empty());

	C_BaseEntity bug;
	bug.SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 32));
	FX_VeduvudImpact(Vector(0, 0, 0), UpwardHit(&bug));
	const std::map<std::string, int> counts = Counts();
	// This is asserted because at() below throws on a missing key.
	ASSERT_EQ(counts.count("FX_DebrisFlecks"), 1u);
	// 8 to 16 shards and the four puffs share the emitters' name.
	EXPECT_GE(counts.at("FX_DebrisFlecks"), 8 + 4);
	EXPECT_LE(counts.at("FX_DebrisFlecks"), 16 + 4);
	EXPECT_EQ(counts.at("FX_BugBlood"), 64);
	// The assertion stops the test before element 0 of an empty list is read.
	ASSERT_EQ(m_Sound.m_Played.size(), 1u);
	EXPECT_EQ(m_Sound.m_Played[0].m_Wave, "FX_VeduvudImpact.ShellImpact.wav") << "the script's sound";
	EXPECT_EQ(m_Sound.m_Played[0].m_Origin, Vector(0, 0, 0));
}

TEST_F(DustImpactsTest, BloodSpraysItsColourInFourDropsTheFirstOfEachPairFallingStraight)
{
	// The fractions show that colours are cut and not rounded: 200.7, 10.2 and 30.9 become 200, 10
	// and 30, where rounding would give 201 and 31.
	FX_Blood(Vector(5, 0, 0), Vector(1, 0, 0), 200.7f, 10.2f, 30.9f, 180.0f);
	const std::vector<SimpleEmitterParticle *> drops = ParticlesOf("FX_Blood");
	ASSERT_EQ(drops.size(), 4u);
	int straight = 0;
	for (const SimpleEmitterParticle *drop : drops)
	{
		EXPECT_EQ((std::vector<int>{drop->m_uchColor[0], drop->m_uchColor[1], drop->m_uchColor[2]}),
			(std::vector<int>{200, 10, 30}));
		EXPECT_EQ(drop->m_uchStartSize, 2);
		EXPECT_EQ(drop->m_uchEndSize, 8);
		// The spray direction is +x, so a drop with neither x nor y speed took nothing from it; z
		// is left out because falling is allowed.
		straight += drop->m_vecVelocity.x == 0.0f && drop->m_vecVelocity.y == 0.0f ? 1 : 0;
	}
	EXPECT_EQ(straight, 2);
}
