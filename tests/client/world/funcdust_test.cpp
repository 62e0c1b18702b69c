// Dust: the mote volume's spawn clock (frame time held to 0.1 s), its motes'
// fade over their life, and FX_Dust's count, speed factor and level puffs.
#include "client/world/funcdust.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/muzzleeffects.h"
#include "client/effects/particlemgr.h"
#include "client/effects/simpleemitter.h"
#include "engine/ienginetrace.h"
#include "particletest.h"
#include "engine/contents.h"
#include "testglobals.h"

namespace
{
// Every point lies inside every brush.
class CInsideEverything final : public IEngineTrace
{
public:
	// Installs itself as the global tracer for its lifetime, and the destructor puts the previous
	// one back.
	CInsideEverything() : m_pSaved(enginetrace) { enginetrace = this; }
	~CInsideEverything() { enginetrace = m_pSaved; }
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
	}
	// With every point counted as solid, no spawn position in the box falls outside the volume,
	// which leaves the mote counts to the spawn clock alone.
	int GetPointContentsOfCollideable(ICollideable *, const Vector &) override { return CONTENTS_SOLID; }

private:
	IEngineTrace *m_pSaved;
};

// Members are destroyed in reverse order, so the tracer is restored first and the globals last.
class FuncDustTest : public testing::Test
{
protected:
	FuncDustTest()
	{
		for (const char *name : {"particle/sparkles", "particle/particle_smokegrenade", "particle/particle_noisesphere"})
			m_Particles.m_Materials.Add(name, 8, 8);
	}
	// The particles of the one live effect.
	static std::vector<SimpleEmitterParticle *> OnlyEffectsParticles()
	{
		// Reads the head of the effect list without a check, so exactly one effect must be live.
		// Each batch keeps its particles in a ring closed by its header, and the inner loop ends
		// on returning there.
		std::vector<SimpleEmitterParticle *> out;
		const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
		const auto &batches = effects[effects.Head()]->GetBatches();
		for (unsigned short i = batches.Head(); i != batches.InvalidIndex(); i = batches.Next(i))
		{
			ParticleHeader *head = &batches[i]->m_Particles;
			for (ParticleHeader *p = head->m_pNext; p != head; p = p->m_pNext)
				out.push_back(static_cast<SimpleEmitterParticle *>(p));
		}
		return out;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
	CInsideEverything m_Trace;
};
} // namespace

TEST_F(FuncDustTest, AContinuousVolumeSpawnsAtItsRateWithTheFrameHeldToATenth)
{
	C_Func_Dust dust;
	dust.CollisionProp()->SetCollisionBox(Vector(0, 0, 0), Vector(64, 64, 64));
	dust.m_SpawnRate = 20;
	dust.m_DustFlags = C_Func_Dust::DUST_FLAG_CONTINUOUS;
	// Equal limits fix the life at 3 s, far beyond the time simulated here, so no mote dies and
	// lowers the count.
	dust.m_LifetimeMin = dust.m_LifetimeMax = 3;
	dust.OnDataChanged(DATA_UPDATE_CREATED);
	CParticleEffectBinding &binding = dust.m_Effect.GetBinding();
	m_Globals->m_flFrameTime = 0.0f;
	dust.RunClientThink();
	EXPECT_EQ(binding.GetParticleCount(), 1); // the accumulator starts at 0
	m_Globals->m_flFrameTime = 0.5f;          // treated as 0.1 s
	dust.RunClientThink();
	// At 20 a second a mote is due every 0.05 s. The first think leaves 0.05 on the accumulator;
	// 0.1 s takes it to -0.05, and two motes bring it back to 0.05. The full 0.5 s would have
	// added ten.
	EXPECT_EQ(binding.GetParticleCount(), 3);
	EXPECT_NEAR(dust.m_flAccumulator, 0.05f, 1e-5f);

	// A burst volume spawns its rate at once and never again.
	C_Func_Dust burst;
	burst.CollisionProp()->SetCollisionBox(Vector(0, 0, 0), Vector(64, 64, 64));
	burst.m_SpawnRate = 7;
	// Both flags are set, so a count that stays at 7 after a think shows that the frozen flag
	// overrides the continuous one.
	burst.m_DustFlags = C_Func_Dust::DUST_FLAG_FROZEN | C_Func_Dust::DUST_FLAG_CONTINUOUS;
	burst.OnDataChanged(DATA_UPDATE_CREATED);
	burst.RunClientThink();
	EXPECT_EQ(burst.m_Effect.GetBinding().GetParticleCount(), 7);
}

TEST_F(FuncDustTest, AMoteFadesInToMidLifeAndOutAgain)
{
	C_Func_Dust dust;
	DustMote mote{};
	mote.m_flLife = 4.0f;
	const float ages[] = {0.0f, 1.0f, 2.0f, 4.0f};
	const float fades[] = {0.0f, 0.5f, 1.0f, 0.0f};
	for (int i = 0; i < 4; ++i)
	{
		mote.m_flAge = ages[i];
		EXPECT_NEAR(dust.m_Effect.LifeFade(mote), fades[i], 1e-5f) << ages[i];
	}
	// A frozen mote skips the fade: at age 0 it is fully visible, where a normal one would be
	// invisible.
	dust.m_DustFlags = C_Func_Dust::DUST_FLAG_FROZEN;
	mote.m_flAge = 0.0f;
	EXPECT_EQ(dust.m_Effect.LifeFade(mote), 1.0f);
}

TEST_F(FuncDustTest, DustPuffsNumberHalfTheSizeAndSpreadLevelAtAHeldSpeed)
{
	// The count is half the size, held to 1 to 32: 100 gives 50, cut to 32. The factor is a tenth
	// of the speed, held to 1 to 48: 1000 gives 100, cut to 48, and -5 is raised to 1. A NaN size
	// still gives one puff.
	struct Case
	{
		float size, speed;
		size_t puffs;
		float factor;
	} cases[] = {{100.0f, 1000.0f, 32, 48.0f}, {1.0f, 50.0f, 1, 5.0f}, {20.0f, -5.0f, 10, 1.0f},
		{NAN, 10.0f, 1, 1.0f}};
	for (const Case &c : cases)
	{
		// Removes the previous case's effect, because the helper reads only the first one in the
		// list.
		ParticleMgr()->DetachAllEffects();
		FX_Dust(Vector(0, 0, 0), Vector(1, 0, 0), c.size, c.speed);
		const auto puffs = OnlyEffectsParticles();
		ASSERT_EQ(puffs.size(), c.puffs) << c.size;
		for (const SimpleEmitterParticle *puff : puffs)
		{
			EXPECT_EQ(puff->m_vecVelocity.z, 0.0f);
			// The limit grows with the puff's index: the last of 32 puffs at factor 48 may reach
			// 31 x 48 = 1488.
			EXPECT_LE(puff->m_vecVelocity.x, c.factor * static_cast<float>(c.puffs - 1) + 1e-3f);
		}
	}
}
