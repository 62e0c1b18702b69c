// Smoke puffs and spurts: the puffs' fields, the "Smoke" effect's colours and
// its spurts while time runs, none after the death time.
#include "client/effects/smokepuffs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "game_shared/util/effectparams.h"
#include "effectlookup.h"
#include "particletest.h"
#include "testglobals.h"

namespace
{
// Walks the manager's effects and picks out the smoke emitter by its dynamic type. It returns null
// when there is none and the last one found when there are several, so a test should have just one
// alive.
CSmokeEmitter *OnlySmokeEmitter()
{
	const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
	CSmokeEmitter *found = nullptr;
	for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
	{
		if (auto *emitter = dynamic_cast<CSmokeEmitter *>(effects[i]->GetEffect()))
			found = emitter;
	}
	return found;
}
} // namespace

TEST(SmokePuffsTest, PuffsTakeTheirFieldsAndDoubleTheirSize)
{
	CParticleTestScope scope;
	scope.m_Materials.Add("particle/particle_smokegrenade", 32, 32);
	const unsigned char grey[3] = {90, 91, 92};
	EffectRefPtr<CSimpleEmitter> puffs =
		FX_SmokePuffs(Vector(1, 2, 3), Vector(0, 0, 8), 6.7f, 3, 0.75f, grey, 20, "particle/particle_smokegrenade",
			45.0f, 2.0f);
	ASSERT_TRUE(puffs);
	const auto particles = ParticlesOfEffect<SimpleEmitterParticle>(puffs.Get());
	ASSERT_EQ(particles.size(), 3u);
	for (const SimpleEmitterParticle *p : particles)
	{
		EXPECT_EQ(p->m_Pos, Vector(1, 2, 3));
		EXPECT_EQ(p->m_vecVelocity, Vector(0, 0, 8));
		// The size of 6.7 is cut to 6 when stored in a byte. The end size doubles that stored
		// value, giving 12, where doubling 6.7 first would give 13.
		EXPECT_EQ(p->m_uchStartSize, 6);
		EXPECT_EQ(p->m_uchEndSize, 12);
		EXPECT_EQ(p->m_uchColor[2], 92);
		EXPECT_EQ(p->m_uchStartAlpha, 20);
		EXPECT_EQ(p->m_uchEndAlpha, 0);
		EXPECT_FLOAT_EQ(p->m_flDieTime, 0.75f);
	}
}

// "Smoke" spurts grey 50 (each channel 0..114) at full alpha at once, again
// each step once the interval has passed, and never after its 100 s.
TEST(SmokePuffsTest, TheSmokeEffectSpurtsUntilItsDeathTime)
{
	CParticleTestScope scope;
	scope.m_Materials.Add("particle/particle_smokegrenade", 32, 32);
	CScopedTestGlobals globals(gpGlobals, 10.0f);
	CEffectParams data;
	data.m_vOrigin = Vector(0, 0, 0);
	data.m_hEntity = -1;
	DispatchEffect("Smoke", data);
	CSmokeEmitter *emitter = OnlySmokeEmitter();
	ASSERT_NE(emitter, nullptr);
	// The death time is absolute: the clock's 10 at dispatch plus the effect's 100 s.
	EXPECT_FLOAT_EQ(emitter->m_flDeathTime, 110.0f);
	const size_t first = ParticlesOfEffect<SimpleEmitterParticle>(emitter).size();
	EXPECT_GE(first, 1u);
	EXPECT_LE(first, 2u);
	for (const SimpleEmitterParticle *p : ParticlesOfEffect<SimpleEmitterParticle>(emitter))
	{
		for (int c = 0; c < 3; ++c)
			EXPECT_LE(p->m_uchColor[c], 114);
		EXPECT_EQ(p->m_uchStartAlpha, 255);
		EXPECT_GE(p->m_uchStartSize, 50);
		EXPECT_LE(p->m_uchStartSize, 60);
		// Start sizes of 50 to 60 triple to 150 to 180, which still fit a byte, so the cast does
		// not wrap.
		EXPECT_EQ(p->m_uchEndSize, static_cast<unsigned char>(p->m_uchStartSize * 3));
		EXPECT_GT(p->m_vecVelocity.x, 0.0f) << "along the forward vector";
	}

	// The clock is set by hand, since the step passed to SimulateEffects does not move it.
	gpGlobals->m_flCurTime = 10.05f;
	ParticleMgr()->AfterViewsRendered();
	ParticleMgr()->SimulateEffects(0.01f);
	EXPECT_GT(ParticlesOfEffect<SimpleEmitterParticle>(emitter).size(), first) << "a second spurt";

	const size_t before = ParticlesOfEffect<SimpleEmitterParticle>(emitter).size();
	// One second past the death time of 110, and long after the last spurt, so only the death time
	// can hold back another.
	gpGlobals->m_flCurTime = 111.0f;
	ParticleMgr()->AfterViewsRendered();
	ParticleMgr()->SimulateEffects(0.01f);
	// The check is for at most the old count because older particles may die during this step,
	// while no new ones may join them.
	EXPECT_LE(ParticlesOfEffect<SimpleEmitterParticle>(emitter).size(), before) << "past the death time";
}
