// The counted effect base and the simple emitter: life and removal, the
// per-particle rules, the wind and the drawn quad's fade.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/effects/simpleemitter.h"
#include "particletest.h"
#include "tier1/color.h"
#include "tier1/keyvalues.h"
#include "testglobals.h"

namespace
{
// A particle of the emitter with the given die time (colour white).
SimpleEmitterParticle *AddParticle(CSimpleEmitter *emitter, float dieTime)
{
	SimpleEmitterParticle *p = emitter->AddDefaultParticle(nullptr, Vector(0, 0, 0), dieTime, 4);
	// The add can yield null. It is then handed back untouched, so a caller that goes on to write
	// fields relies on the add having worked.
	if (p)
		p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
	return p;
}

// One step of the emitter's particles (as the binding steps each batch).
void Step(CSimpleEmitter *emitter, float t)
{
	// The batches form a linked list walked by index. Each one gets a cursor of its own, so a step
	// reaches the particles of every material the emitter uses.
	const auto &batches = emitter->GetBinding().GetBatches();
	for (unsigned short i = batches.Head(); i != batches.InvalidIndex(); i = batches.Next(i))
	{
		ParticleSimulateCursor cursor{&emitter->GetBinding(), batches[i], t, nullptr};
		emitter->StepParticles(&cursor);
	}
}
} // namespace

TEST(SimpleEmitterTest, AParticleDiesOnTheStepItsLifetimeReachesItsDieTime)
{
	CParticleTestScope scope;
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("life");
	AddParticle(emitter.Get(), 1.0f);
	for (int i = 1; i <= 10; ++i)
	{
		// The lifetime is a running sum of 0.1 steps: about 0.9 after the ninth, still short of
		// the die time, and 1.0 after the tenth, when the particle goes.
		Step(emitter.Get(), 0.1f);
		EXPECT_EQ(emitter->GetBinding().GetParticleCount(), i < 10 ? 1 : 0) << i;
	}
}

TEST(SimpleEmitterTest, AlphaAndSizeMoveLinearlyOverTheLife)
{
	CParticleTestScope scope;
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("rules");
	SimpleEmitterParticle *p = AddParticle(emitter.Get(), 2.0f);
	p->m_uchStartAlpha = 255;
	p->m_uchEndAlpha = 0;
	p->m_uchStartSize = 10;
	p->m_uchEndSize = 30;
	const struct
	{
		float lifetime, alpha, size;
	} cases[] = {{0, 1, 10}, {1, 0.5f, 20}, {2, 0, 30}};
	for (const auto &c : cases)
	{
		// Setting the lifetime directly avoids a step, which would free the particle once it
		// reached 2. At lifetime 1 of 2 the fraction is 0.5, so alpha is 255 / 2 over 255 = 0.5
		// and size is 10 + 0.5 x (30 - 10) = 20.
		p->m_flLifetime = c.lifetime;
		EXPECT_FLOAT_EQ(emitter->ParticleAlpha(p), c.alpha);
		EXPECT_FLOAT_EQ(emitter->ParticleSize(p), c.size);
	}
	p->m_flRollDelta = 2.0f;
	// The returned roll is the starting 0 plus 2.0 x 0.25 = 0.5.
	EXPECT_FLOAT_EQ(emitter->StepRoll(p, 0.25f), 0.5f);
}

TEST(SimpleEmitterTest, WaterDebrisFadesInAndOutAlongHalfASine)
{
	CParticleTestScope scope;
	EffectRefPtr<WaterDebrisEffect> emitter(WaterDebrisEffect::Create("splish"));
	ASSERT_TRUE(emitter);
	SimpleEmitterParticle *p = AddParticle(emitter.Get(), 2.0f);
	p->m_uchStartAlpha = 200;
	// The end alpha must have no effect: a linear blend towards 255 would leave the particle
	// opaque at the end of its life, where the sine gives 0.
	p->m_uchEndAlpha = 255;
	const struct
	{
		float lifetime, alpha;
	} cases[] = {{0, 0}, {0.5f, 200 / 255.0f * 0.70710678f}, {1, 200 / 255.0f}, {2, 0}};
	// The factor is the sine of pi times lifetime over die time. At 0.5 of 2 that is sin(45
	// degrees) = 0.7071, and at 1 of 2 it peaks at 1, leaving the start alpha of 200 / 255.
	for (const auto &c : cases)
	{
		p->m_flLifetime = c.lifetime;
		EXPECT_NEAR(emitter->ParticleAlpha(p), c.alpha, 1e-6f) << c.lifetime;
	}
}

TEST(SimpleEmitterTest, OnlyWindblownParticlesTurnTowardsTheWindAndNeverInZ)
{
	CParticleTestScope scope;
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("wind");
	SimpleEmitterParticle *p = AddParticle(emitter.Get(), 10.0f);
	// No wind: a windblown particle's horizontal speed eases to 0 by 5 a
	// step at t = 0.1, z untouched; without the flag nothing changes.
	p->m_vecVelocity.Init(7, -3, 4);
	p->m_iFlags = SIMPLE_PARTICLE_FLAG_WINDBLOWN;
	emitter->StepVelocity(p, 0.1f);
	// Each axis moves by at most 5 and stops at its target: x goes from 7 to 2, while y is only 3
	// away and lands on 0 instead of passing to 2.
	EXPECT_EQ(p->m_vecVelocity, Vector(2, 0, 4));
	emitter->StepVelocity(p, 0.1f);
	EXPECT_EQ(p->m_vecVelocity, Vector(0, 0, 4));
	p->m_iFlags = 0;
	p->m_vecVelocity.Init(7, -3, 4);
	emitter->StepVelocity(p, 0.1f);
	EXPECT_EQ(p->m_vecVelocity, Vector(7, -3, 4));
}

TEST(SimpleEmitterTest, AReleasedEmitterGoesWhenItsLastParticleIsFreed)
{
	CParticleTestScope scope;
	for (bool stay : {false, true})
	{
		EffectRefPtr<CSimpleEmitter> holder = CSimpleEmitter::Create("released");
		CSimpleEmitter *emitter = holder.Get();
		emitter->SetStayWhenEmptied(stay);
		AddParticle(emitter, 0.05f);
		// This drops the only counted reference. The raw pointer stays usable on the next line
		// because the remaining particle keeps the emitter alive.
		holder.Clear();
		EXPECT_FALSE(emitter->GetBinding().HasFlags(BINDING_REMOVE)) << "it still has a particle";
		ParticleMgr()->AfterViewsRendered();
		// The step of 0.1 s outlasts the particle's 0.05 s life, so the last particle is freed
		// here. Only then does the stay flag decide between going and remaining.
		ParticleMgr()->SimulateEffects(0.1f);
		EXPECT_EQ(ParticleMgr()->EffectCount(), stay ? 1 : 0) << stay;
		// The emitter told to stay is still attached after its pass, and the count of 0 expected
		// at the end of the test needs it gone.
		ParticleMgr()->DetachAllEffects();
	}
	EffectRefPtr<CSimpleEmitter> empty = CSimpleEmitter::Create("empty");
	empty.Clear();
	ParticleMgr()->SimulateEffects(0.1f);
	EXPECT_EQ(ParticleMgr()->EffectCount(), 0) << "released without particles: gone at the next update";
}

TEST(SimpleEmitterTest, TheSortPositionOfAnAutomaticBoxMovesOnlyWhenItGrowsTheBox)
{
	CParticleTestScope scope;
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("sort");
	emitter->SetSortPosition(Vector(0, 0, 0));
	emitter->AddDefaultParticle(nullptr, Vector(-10, -10, -10), 1, 1);
	emitter->GetBinding().SetBounds(Vector(-10, -10, -10), Vector(10, 10, 10), false);
	emitter->SetSortPosition(Vector(5, 5, 5));
	EXPECT_EQ(emitter->GetSortPosition(), Vector(0, 0, 0)) << "inside the box";
	// An x of 20 lies past the box's edge at 10, so the box has to grow and the new position is
	// taken, unlike (5, 5, 5) before it.
	emitter->SetSortPosition(Vector(20, 0, 0));
	EXPECT_EQ(emitter->GetSortPosition(), Vector(20, 0, 0));
}

TEST(SimpleEmitterTest, QuadsFadeInBetweenTheNearAndFarDistances)
{
	CParticleTestScope scope;
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("fade");
	// The identity view: a particle at z = -d is d units in front.
	const struct
	{
		float depth;
		int vertices;
		unsigned char alpha;
	} cases[] = {{40, 4, 127}, {10, 0, 0}, {100, 4, 255}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
	for (const auto &c : cases)
	{
		// The recording mesh keeps its vertices from draw to draw, so it is emptied to let the
		// size check see this case's quad alone.
		scope.m_Materials.m_Mesh.m_Drawn.clear();
		SimpleEmitterParticle *p = AddParticle(emitter.Get(), 1.0f);
		p->m_Pos.Init(0, 0, -c.depth);
		emitter->GetBinding().DrawModel(1);
		// A quad is four vertices, and a fully faded or NaN depth must add none. The assert also
		// guards the read of vertex 0 below.
		ASSERT_EQ(scope.m_Materials.m_Mesh.m_Drawn.size(), static_cast<size_t>(c.vertices)) << c.depth;
		if (c.vertices)
		{
			// 0.5 x 254.9 = 127.45 rounds to 127.
			EXPECT_EQ(scope.m_Materials.m_Mesh.m_Drawn[0].m_Color[3], c.alpha);
			EXPECT_FLOAT_EQ(scope.m_Materials.m_Mesh.m_Drawn[0].m_Pos[2], -c.depth);
		}
		// A particle left over from this case would be drawn again in the next one and upset its
		// vertex count.
		emitter->GetBinding().FreeAllParticles();
	}
}

TEST(SimpleEmitterTest, TheToolRecordCarriesEveryFieldOfTheParticle)
{
	CParticleTestScope scope;
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("record");
	// The arguments after the position are the die time, 4, and the start size, 5, which the
	// record must give back as "dietime" and "startsize".
	SimpleEmitterParticle *p = emitter->AddDefaultParticle(nullptr, Vector(1, 2, 3), 4.0f, 5);
	p->m_vecVelocity.Init(6, 7, 8);
	p->m_flRoll = 0.25f;
	p->m_uchColor[0] = 10;
	p->m_uchColor[1] = 20;
	p->m_uchColor[2] = 30;
	p->m_uchEndAlpha = 9;
	p->m_iFlags = 1;
	KeyValues *keys = new KeyValues("particle");
	WriteSimpleParticleRecord(p, keys);
	EXPECT_EQ(keys->ReadPointer("material"), p->m_pSubTexture);
	EXPECT_EQ(keys->ReadFloat("posz"), 3.0f);
	EXPECT_EQ(keys->ReadFloat("velx"), 6.0f);
	EXPECT_EQ(keys->ReadFloat("roll"), 0.25f);
	EXPECT_EQ(keys->ReadFloat("dietime"), 4.0f);
	const Color colour = keys->ReadColor("color");
	EXPECT_EQ(colour.r(), 10);
	EXPECT_EQ(colour.b(), 30);
	// The colour's own alpha is written as 0, since the particle's alphas travel under
	// "startalpha" and "endalpha".
	EXPECT_EQ(colour.a(), 0);
	// The test never sets this one: 255 is what AddDefaultParticle gives a new particle.
	EXPECT_EQ(keys->ReadInt("startalpha"), 255);
	EXPECT_EQ(keys->ReadInt("endalpha"), 9);
	EXPECT_EQ(keys->ReadInt("startsize"), 5);
	EXPECT_EQ(keys->ReadInt("flags"), 1);
	keys->Destroy();
}
