// The binding: its defaults, bounds and leaf registration, drawing (frame
// time to the first draw of a frame code only, the switches), and the two
// sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/particleeffect.h"
#include "client/effects/simpleemitter.h"
#include "convarscope.h"
#include "particletest.h"
#include "testglobals.h"
#include "vstdlib/random.h"

// Drives effect bindings through a small emitter that keeps a log of its draws. Particles get
// their sort key in the x of their position, so the order of a batch's list can be read back as a
// list of numbers after a draw or a sort. Each test opens a CParticleTestScope before it makes an
// effect, so the effects are destroyed while the scope still stands. Time passes only when a test
// calls SimulateEffects, NextFrameCode or AfterViewsRendered, and the order of these calls decides
// what a binding does.
extern ConVar r_drawparticles;
extern ConVar cl_particleeffect_aabb_buffer;

namespace
{
// A simple emitter that records the frame times of its draws and draws with
// the given sort keys (one per particle, in list order).
class CKeyedEffect : public CSimpleEmitter
{
public:
	// Auto-delete is off because the tests keep these effects as locals; a manager that deleted
	// one would free stack memory.
	CKeyedEffect() : CSimpleEmitter("keyed") { SetAutoDelete(false); }
	// Draws nothing itself. It walks the cursor to the end and hands back the key of the particle
	// it is leaving, which is what the sort within the list works from.
	void DrawParticles(ParticleRenderCursor *cursor) override
	{
		m_DrawTimes.push_back(cursor->GetDrawContext()->m_flFrameTime);
		for (ParticleHeader *p = cursor->GetFirst(); p;)
			p = cursor->GetNext(p->m_Pos.x);
	}
	// Reads the first batch only, going round the circular list until the sentinel comes up again.
	// At least one particle must have been added before, so that there is a batch to read.
	std::vector<float> KeysInOrder()
	{
		std::vector<float> keys;
		const auto &batches = GetBinding().GetBatches();
		ParticleHeader *sentinel = &batches[batches.Head()]->m_Particles;
		for (ParticleHeader *p = sentinel->m_pNext; p != sentinel; p = p->m_pNext)
			keys.push_back(p->m_Pos.x);
		return keys;
	}
	// Particles are linked at the front: add in reverse to get keys in list
	// order from the head.
	void AddKeys(const std::vector<float> &keys)
	{
		// The null material puts the particles into one batch, which KeysInOrder and the direct
		// uses of GetBatches()[0] rely on.
		for (auto it = keys.rbegin(); it != keys.rend(); ++it)
			AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(*it, 0, 0));
	}
	// Gets one entry for each DrawParticles call, so an empty vector means the effect was never
	// asked to draw.
	std::vector<float> m_DrawTimes;
};
} // namespace

TEST(ParticleEffectBindingTest, ANewBindingHasItsDefaults)
{
	CParticleTestScope scope;
	CKeyedEffect effect;
	CParticleEffectBinding &binding = effect.GetBinding();
	EXPECT_EQ(binding.GetFlags(), 0xD9Cu);
	Vector mins, maxs;
	binding.GetBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-50, -50, -50));
	EXPECT_EQ(maxs, Vector(50, 50, 50));
	EXPECT_TRUE(binding.IsTranslucentModel());
	EXPECT_TRUE(binding.WantsToBeDrawn());
	EXPECT_EQ(binding.GetManager(), ParticleMgr());
	EXPECT_EQ(binding.GetParticleCount(), 0);
}

TEST(ParticleEffectBindingTest, TheFirstStepIsSkippedUnlessTheViewsWereRenderedInBetween)
{
	CParticleTestScope scope;
	// At speed 10 a step of 0.1 moves the particle 1 unit. Without rendered views it stands at 0
	// and then 1, with them at 1 and then 2, so only the first step is ever lost.
	for (bool rendered : {false, true})
	{
		CKeyedEffect effect;
		SimpleEmitterParticle *p = effect.AddDefaultParticle(nullptr, Vector(0, 0, 0), 10.0f, 1);
		p->m_vecVelocity.Init(10, 0, 0);
		if (rendered)
			ParticleMgr()->AfterViewsRendered();
		ParticleMgr()->SimulateEffects(0.1f);
		EXPECT_FLOAT_EQ(p->m_Pos.x, rendered ? 1.0f : 0.0f) << rendered;
		ParticleMgr()->SimulateEffects(0.1f);
		EXPECT_FLOAT_EQ(p->m_Pos.x, rendered ? 2.0f : 1.0f) << rendered;
	}
}

TEST(ParticleEffectBindingTest, TheLeafSystemIsToldOnlyWhenTheBoxLeavesItsBuffer)
{
	CParticleTestScope scope;
	CVarScope buffer(cl_particleeffect_aabb_buffer, "2");
	// Register a box of 0..10 (registered -2..12), then move one side.
	const struct
	{
		// Growth is free up to the registered side: 11.5 is within 12, 12.5 is not. Shrinking
		// counts too: 9.5 leaves 2.5 units of slack and is kept, 9.0 leaves 3 and registers again.
		// The low side mirrors this with 0.5 and 1.0.
		float minX, maxX;
		bool reregisters;
	} cases[] = {{0, 11.5f, false}, {0, 12.5f, true}, {0, 9.5f, false}, {0, 9.0f, true}, {-1.5f, 10, false},
		{0.5f, 10, false}, {1.0f, 10, true}};
	for (const auto &c : cases)
	{
		CKeyedEffect effect;
		CParticleEffectBinding &binding = effect.GetBinding();
		binding.SetBounds(Vector(0, 0, 0), Vector(10, 10, 10), true);
		binding.RefreshLeafRegistration();
		Vector registeredMin, registeredMax;
		binding.GetRegisteredBounds(registeredMin, registeredMax);
		ASSERT_EQ(registeredMin, Vector(-2, -2, -2));
		ASSERT_EQ(registeredMax, Vector(12, 12, 12));
		binding.SetBounds(Vector(c.minX, 0, 0), Vector(c.maxX, 10, 10), true);
		binding.RefreshLeafRegistration();
		binding.GetRegisteredBounds(registeredMin, registeredMax);
		// Only the x sides move, so a new registration shows there: a box of 0..12.5 would be
		// registered as -2..14.5.
		EXPECT_EQ(registeredMax.x != 12.0f || registeredMin.x != -2.0f, c.reregisters) << c.minX << ".." << c.maxX;
	}
}

TEST(ParticleEffectBindingTest, AnAutomaticBoxWithoutParticlesShrinksToTheSortPosition)
{
	CParticleTestScope scope;
	CKeyedEffect effect;
	effect.SetSortPosition(Vector(5, 6, 7));
	// Without this call the first of the steps below would be skipped.
	ParticleMgr()->AfterViewsRendered();
	// The box is read only after sixteen steps, so the test does not depend on which step
	// recomputes it.
	for (int i = 0; i < 16; ++i)
		ParticleMgr()->SimulateEffects(0.01f);
	Vector mins, maxs;
	effect.GetBinding().GetBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(5, 6, 7));
	EXPECT_EQ(maxs, Vector(5, 6, 7));
}

TEST(ParticleEffectBindingTest, OnlyTheFirstDrawOfAFrameCodeGetsTheFrameTime)
{
	CParticleTestScope scope;
	CScopedTestGlobals globals(gpGlobals);
	globals->m_flFrameTime = 0.04f;
	CKeyedEffect effect;
	effect.AddKeys({1});
	// Moves the manager to a code this binding has not drawn in yet. The second draw below shares
	// that code and gets 0, so drawing a frame twice does not advance its particles twice.
	ParticleMgr()->NextFrameCode();
	EXPECT_EQ(effect.GetBinding().DrawModel(1), 1);
	EXPECT_EQ(effect.GetBinding().DrawModel(1), 1);
	ParticleMgr()->NextFrameCode();
	effect.GetBinding().DrawModel(1);
	EXPECT_EQ(effect.m_DrawTimes, (std::vector<float>{0.04f, 0.0f, 0.04f}));
	EXPECT_TRUE(effect.GetBinding().HasFlags(BINDING_DRAWN_THIS_FRAME));
	ParticleMgr()->AfterViewsRendered();
	EXPECT_TRUE(effect.GetBinding().HasFlags(BINDING_DRAWN_LAST_FRAME));
}

TEST(ParticleEffectBindingTest, DrawingIsOffWithRDrawParticlesZero)
{
	CParticleTestScope scope;
	CKeyedEffect effect;
	// With a particle present, the 0 from DrawModel cannot be put down to an empty effect.
	effect.AddKeys({1});
	CVarScope off(r_drawparticles, "0");
	EXPECT_EQ(effect.GetBinding().DrawModel(1), 0);
	EXPECT_TRUE(effect.m_DrawTimes.empty());
	EXPECT_FALSE(effect.GetBinding().HasFlags(BINDING_DRAWN_THIS_FRAME)) << "flags left alone";
}

TEST(ParticleEffectBindingTest, InListSortingMovesEachParticleOnePlaceTowardsTheHead)
{
	CParticleTestScope scope;
	const struct
	{
		// One pass swaps neighbours that are out of order, so the largest key goes to the tail: 3
		// 2 1 becomes 2 3 1 and then 2 1 3. A full sort may therefore need several draws.
		std::vector<float> before, after;
	} cases[] = {{{5, 1, 3}, {1, 3, 5}}, {{1, 2, 3}, {1, 2, 3}}, {{3, 2, 1}, {2, 1, 3}}};
	for (const auto &c : cases)
	{
		CKeyedEffect effect;
		effect.AddKeys(c.before);
		ParticleRenderCursor cursor(&effect.GetBinding(), effect.GetBinding().GetBatches()[0], nullptr, nullptr,
			nullptr, false);
		ParticleDrawContext context;
		cursor.m_pContext = &context;
		for (ParticleHeader *p = cursor.GetFirst(); p;)
			p = cursor.GetNext(p->m_Pos.x);
		EXPECT_EQ(effect.KeysInOrder(), c.after);
	}
}

TEST(ParticleEffectBindingTest, BucketSortOrdersByKeyAndLeavesParticlesPastTheKeys)
{
	CParticleTestScope scope;
	CKeyedEffect effect;
	RandomSeed(7);
	std::vector<float> keys;
	for (int i = 0; i < 40; ++i)
		keys.push_back(static_cast<float>(RandomInt(-1000, 1000)));
	// Lies outside the sorted range and has no key passed for it, so it must come out last.
	keys.push_back(5000);
	effect.AddKeys(keys);
	ParticleMaterialBatch *batch = effect.GetBinding().GetBatches()[0];
	// Keys of all but the last particle (it stays at the tail).
	ParticleSortBuckets(batch, keys.data(), 40, -1000, 1000);
	// Keys in the same bucket may stand in either order, but they differ by no more than a
	// bucket's width, 2000 / 31.9999 or about 62.5. That is the slack allowed below.
	const std::vector<float> sorted = effect.KeysInOrder();
	ASSERT_EQ(sorted.size(), 41u);
	EXPECT_EQ(sorted.back(), 5000);
	// Buckets are 1/32 of the range wide: order holds between buckets.
	for (size_t i = 1; i + 1 < sorted.size(); ++i)
		EXPECT_LE(sorted[i - 1], sorted[i] + 2000.0f / 31.9999f) << i;
	std::vector<float> same = {2, 2, 2};
	CKeyedEffect flat;
	flat.AddKeys(same);
	// Equal keys cannot show an order; the comparison shows that all three particles are still
	// linked.
	ParticleSortBuckets(flat.GetBinding().GetBatches()[0], same.data(), 3, 2, 2);
	EXPECT_EQ(flat.KeysInOrder(), same) << "one key for all: no division by zero";
}
