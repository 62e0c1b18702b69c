// The particle manager: the one limit of live particles, the overflow test,
// the frame-time clamp, the frame code, materials, factories, watchers, the
// detach rules and the effect listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <typeinfo>
#include <vector>

#include "client/effects/particleeffect.h"
#include "client/effects/particlemgr.h"
#include "client/effects/simpleemitter.h"
#include "client/view/clientleafsystem.h"
#include "convarscope.h"
#include "particletest.h"
#include "spewcapture.h"
#include "tier0/memalloc.h"
#include "vstdlib/random.h"

// Runs the one shared particle manager with real emitters and watches it from outside: through a
// recording allocator, a counting watcher, captured console text and the manager's own counters.
// Each test opens a CParticleTestScope first, so emitters made after it are destroyed before it.
// The manager, the console variables and the global allocator are shared state, so the helpers
// that change a variable or the allocator are scoped objects. Effects here mostly have auto-delete
// off, which lets a test look at them after the manager has dropped them.
extern ConVar particle_simulateoverflow;
extern ConVar r_drawparticles;
extern ConVar cl_particleeffect_aabb_buffer;
extern ConVar cl_particles_show_bbox;

namespace
{
// An emitter held for the test (auto-delete off: the test deletes it).
struct HeldEmitter
{
	explicit HeldEmitter(const char *name = "held") : m_pEmitter(new CSimpleEmitter(name))
	{
		m_pEmitter->SetAutoDelete(false);
	}
	// The holder owns the emitter. It must not be copied, since both copies would delete the same
	// object.
	~HeldEmitter() { delete m_pEmitter; }
	CSimpleEmitter *operator->() const { return m_pEmitter; }
	CSimpleEmitter *m_pEmitter;
};

// Records the frame times it is updated with and how often it is detached.
class CRecordingEffect : public CSimpleEmitter
{
public:
	CRecordingEffect() : CSimpleEmitter("recording") { SetAutoDelete(false); }
	~CRecordingEffect() override = default;
	// Does not call the base, so an update leaves nothing behind but its time.
	void UpdateEffect(float frameTime) override { m_Times.push_back(frameTime); }
	// Only counts. The effect still exists after a detach, and the test deletes it.
	void OnDetached() override { ++m_nDetaches; }
	std::vector<float> m_Times;
	int m_nDetaches = 0;
};

// Records the size of every block taken from the engine allocator while it
// lives.
class CSizeRecorder final : public IMemAlloc
{
public:
	// Puts itself in front of the current allocator; the destructor puts that one back. Recorders
	// must therefore be destroyed in the reverse order of their making.
	CSizeRecorder() : m_pInner(g_pMemAlloc) { g_pMemAlloc = this; }
	~CSizeRecorder() { g_pMemAlloc = m_pInner; }
	void *Alloc(size_t size) override
	{
		// Notes the size asked for before the block is taken, so a failed request would be listed
		// as well.
		m_Sizes.push_back(size);
		return m_pInner->Alloc(size);
	}
	// Resizing passes through without an entry, so m_Sizes holds Alloc requests only.
	void *Realloc(void *mem, size_t size) override { return m_pInner->Realloc(mem, size); }
	// Blocks taken before the recorder existed can be freed through it, and its own after it is
	// gone, because both ways end at the same inner allocator.
	void Free(void *mem) override { m_pInner->Free(mem); }
	size_t GetSize(void *mem) override { return m_pInner->GetSize(mem); }
	int64 LiveBlocks() const override { return m_pInner->LiveBlocks(); }
	int64 LiveBytes() const override { return m_pInner->LiveBytes(); }
	std::vector<size_t> m_Sizes;

private:
	IMemAlloc *m_pInner;
};

// Counts calls without looking at which effect they are for, so a test needs to know what else is
// attached meanwhile.
struct CountingWatcher : IParticleEffectWatcher
{
	void OnEffectAttached(IParticleEffect *) override { ++m_nAttached; }
	void OnEffectDetached(IParticleEffect *) override { ++m_nDetached; }
	int m_nAttached = 0, m_nDetached = 0;
};
} // namespace

TEST(ParticleMgrTest, LiveParticlesAreLimitedTo2048AndAFreedOneLetsTheNextIn)
{
	CParticleTestScope scope;
	HeldEmitter emitter;
	std::vector<ParticleHeader *> particles;
	for (int i = 0; i < kMaxParticles; ++i)
		particles.push_back(emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0)));
	for (ParticleHeader *p : particles)
		ASSERT_NE(p, nullptr);
	EXPECT_EQ(ParticleMgr()->GetLiveParticleCount(), kMaxParticles);
	EXPECT_EQ(emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0)), nullptr);

	// Frees one particle of a full manager. The next add takes the free place and the one after it
	// is refused again, which shows that the count went back up to the limit.
	emitter->GetBinding().FreeParticle(particles.back());
	EXPECT_EQ(ParticleMgr()->GetLiveParticleCount(), kMaxParticles - 1);
	EXPECT_NE(emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0)), nullptr);
	EXPECT_EQ(emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0)), nullptr);
}

TEST(ParticleMgrTest, RecordsOver96BytesAreRefusedAndEverySizeTakesAWholeBlock)
{
	CParticleTestScope scope;
	HeldEmitter emitter;
	// Made after the emitter, so the emitter's own memory is not among the sizes.
	CSizeRecorder sizes;
	EXPECT_EQ(emitter->AddParticleAt(97, nullptr, Vector(0, 0, 0)), nullptr);
	EXPECT_EQ(ParticleMgr()->GetLiveParticleCount(), 0);
	// The refusal comes before any memory is asked for, so 97 bytes leave no trace in the
	// allocator.
	EXPECT_TRUE(sizes.m_Sizes.empty());
	ParticleHeader *small = emitter->AddParticleAt(static_cast<int>(sizeof(ParticleHeader)), nullptr, Vector(1, 2, 3));
	ASSERT_NE(small, nullptr);
	EXPECT_EQ(small->m_Pos, Vector(1, 2, 3));
	// The upper limit itself is allowed: 96 bytes pass where 97 did not. With the small record
	// above, which also takes a full block, this makes the two blocks counted below.
	EXPECT_NE(emitter->AddParticleAt(kParticleBlockSize, nullptr, Vector(0, 0, 0)), nullptr);
	// Batches are the only other allocations: every particle block is 96.
	EXPECT_EQ(std::count(sizes.m_Sizes.begin(), sizes.m_Sizes.end(), static_cast<size_t>(kParticleBlockSize)), 2);
}

// A freed particle's block serves the next particle; shutting down gives
// the kept blocks back, so the next particles take new ones.
TEST(ParticleMgrTest, FreedBlocksServeTheNextParticlesUntilShutDown)
{
	CParticleTestScope scope;
	HeldEmitter emitter;
	ParticleHeader *first = emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0));
	ASSERT_NE(first, nullptr);
	emitter->GetBinding().FreeParticle(first);
	EXPECT_EQ(ParticleMgr()->GetLiveParticleCount(), 0);
	{
		CSizeRecorder sizes;
		ParticleHeader *second = emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(4, 5, 6));
		// Only the address of the freed particle is compared; its contents are not read through
		// the old pointer.
		EXPECT_EQ(second, first);
		ASSERT_NE(second, nullptr);
		EXPECT_EQ(second->m_Pos, Vector(4, 5, 6));
		EXPECT_EQ(ParticleMgr()->GetLiveParticleCount(), 1);
		EXPECT_EQ(std::count(sizes.m_Sizes.begin(), sizes.m_Sizes.end(), static_cast<size_t>(kParticleBlockSize)), 0);
		// Freed before the shutdown, so that the block is among the kept ones the manager has to
		// give back.
		emitter->GetBinding().FreeParticle(second);
	}
	ParticleMgr()->ShutDown();
	ASSERT_TRUE(ParticleMgr()->StartUp(0, &scope.m_Materials));
	// The shutdown detached the old emitter, so a new one is made to add particles under the
	// restarted manager.
	HeldEmitter after("after");
	CSizeRecorder sizes;
	EXPECT_NE(after->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0)), nullptr);
	EXPECT_EQ(std::count(sizes.m_Sizes.begin(), sizes.m_Sizes.end(), static_cast<size_t>(kParticleBlockSize)), 1);
}

TEST(ParticleMgrTest, TheOverflowTestRefusesAboutSeventyPercent)
{
	CParticleTestScope scope;
	HeldEmitter emitter;
	// A fixed seed makes the count repeatable. About 700 of 1000 are expected with a standard
	// deviation near 14.5, so the bounds of 640 and 760 lie some four deviations away.
	RandomSeed(1234);
	int refused = 0;
	{
		CVarScope overflow(particle_simulateoverflow, "1");
		for (int i = 0; i < 1000; ++i)
		{
			// A particle that gets in is freed at once. The live count stays at one or below, so
			// no refusal can come from the particle limit.
			ParticleHeader *p = emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0));
			if (!p)
				++refused;
			else
				emitter->GetBinding().FreeParticle(p);
		}
	}
	EXPECT_GT(refused, 640);
	EXPECT_LT(refused, 760);
	EXPECT_NE(emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0)), nullptr)
		<< "off again";
}

TEST(ParticleMgrTest, EffectsSeeTheFrameTimeClampedToATenth)
{
	CParticleTestScope scope;
	CRecordingEffect *effect = new CRecordingEffect;
	const struct
	{
		// The clamp works at both ends: 0.25 and 1e9 become 0.1, and -1 becomes 0, so effects
		// never see time run backwards.
		float given, seen;
	} cases[] = {{0.25f, 0.1f}, {0.05f, 0.05f}, {0.1f, 0.1f}, {1e9f, 0.1f}, {-1.0f, 0.0f}};
	for (const auto &c : cases)
	{
		ParticleMgr()->Update(c.given);
		// Stops the test here if no update arrived, because back() on an empty vector is
		// undefined.
		ASSERT_FALSE(effect->m_Times.empty());
		EXPECT_FLOAT_EQ(effect->m_Times.back(), c.seen) << c.given;
	}
	delete effect;
}

TEST(ParticleMgrTest, UpdateBeforeStartUpDoesNothing)
{
	CParticleTestScope scope;
	CRecordingEffect *effect = new CRecordingEffect;
	// Shuts down while the effect is still attached. The manager lets go of it without deleting
	// it, so it can be examined and deleted below.
	ParticleMgr()->ShutDown();
	EXPECT_FALSE(ParticleMgr()->IsStarted());
	ParticleMgr()->Update(0.05f);
	EXPECT_TRUE(effect->m_Times.empty());
	EXPECT_EQ(effect->m_nDetaches, 1) << "shut down tells the effect once";
	EXPECT_EQ(effect->GetBinding().GetRenderHandle(), INVALID_CLIENT_RENDER_HANDLE)
		<< "no leaf-system record outlives the manager's list";
	delete effect;
	// The scope expects nothing of the count; this also leaves the manager started again when the
	// test ends.
	EXPECT_TRUE(ParticleMgr()->StartUp(12345, &scope.m_Materials)) << "any count";
}

TEST(ParticleMgrTest, AWrappedFrameCodeResetsBindingsToZeroAndTheManagerToOne)
{
	CParticleTestScope scope;
	HeldEmitter emitter;
	ParticleMgr()->NextFrameCode();
	const unsigned short start = ParticleMgr()->GetFrameCode();
	emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, -100));
	// Drawing is what copies the manager's frame code into the binding.
	emitter->GetBinding().DrawModel(1);
	EXPECT_EQ(emitter->GetBinding().GetFrameCode(), start);
	// Steps up to 65535, the largest value an unsigned short holds, so that the next step has to
	// wrap.
	for (int i = start; i < 65535; ++i)
		ParticleMgr()->NextFrameCode();
	EXPECT_EQ(ParticleMgr()->GetFrameCode(), 65535);
	ParticleMgr()->NextFrameCode();
	EXPECT_EQ(ParticleMgr()->GetFrameCode(), 1);
	// Zero differs from the manager's 1, so the next draw counts as the first of its frame. A code
	// kept from before the wrap could later match a new one by chance.
	EXPECT_EQ(emitter->GetBinding().GetFrameCode(), 0);
}

TEST(ParticleMgrTest, MaterialsAreFoundOnceByNameWithAHalfTexelInset)
{
	CParticleTestScope scope;
	scope.m_Materials.Add("effects/spark", 64, 32);
	ParticleMaterialHandle spark = ParticleMgr()->FindMaterial("effects/spark");
	ASSERT_NE(spark, nullptr);
	// Half a texel is taken off each side, so a width of 64 gives 0.0078125 to 0.9921875. On a
	// shared page this keeps texture filtering from mixing in the neighbouring picture.
	EXPECT_FLOAT_EQ(spark->m_flUMin, 0.5f / 64);
	EXPECT_FLOAT_EQ(spark->m_flUMax, 63.5f / 64);
	EXPECT_FLOAT_EQ(spark->m_flVMin, 0.5f / 32);
	EXPECT_FLOAT_EQ(spark->m_flVMax, 31.5f / 32);
	EXPECT_EQ(spark->m_pGroup->m_pPageMaterial, ParticleMaterialOf(spark)) << "its own page";
	EXPECT_EQ(scope.m_Materials.m_pLastProxyData, ParticleMgr()) << "bound once with the manager";

	// The counter shows whether the material system was asked. A name already found leaves it
	// alone, while each of the two missing lookups adds one, so failures are not remembered.
	const int lookups = scope.m_Materials.m_nLookups;
	EXPECT_EQ(ParticleMgr()->FindMaterial("EFFECTS/Spark"), spark) << "case is ignored";
	EXPECT_EQ(scope.m_Materials.m_nLookups, lookups);

	EXPECT_EQ(ParticleMgr()->FindMaterial("effects/missing"), nullptr);
	EXPECT_EQ(ParticleMgr()->FindMaterial("effects/missing"), nullptr);
	EXPECT_EQ(scope.m_Materials.m_nLookups, lookups + 2) << "a missing name is asked for every time";
	EXPECT_EQ(ParticleMaterialOf(nullptr), nullptr);
}

TEST(ParticleMgrTest, MaterialsOfOnePageShareAGroupAndOneBatch)
{
	CParticleTestScope scope;
	CParticleTestMaterial *page = scope.m_Materials.Add("effects/page", 256, 128);
	CParticleTestMaterial *left = scope.m_Materials.Add("effects/left", 64, 64);
	CParticleTestMaterial *right = scope.m_Materials.Add("effects/right", 64, 64);
	scope.m_Materials.Add("effects/alone", 16, 16);
	// Both materials lie on one page of 256 x 128. Each covers half its width, with the right one
	// starting at texel 128.
	left->m_pPage = right->m_pPage = page;
	left->m_Scale[0] = right->m_Scale[0] = 0.5f;
	right->m_Offset[0] = 0.5f;

	ParticleMaterialHandle l = ParticleMgr()->FindMaterial("effects/left");
	ParticleMaterialHandle r = ParticleMgr()->FindMaterial("effects/right");
	ParticleMaterialHandle alone = ParticleMgr()->FindMaterial("effects/alone");
	ASSERT_TRUE(l && r && alone);
	EXPECT_EQ(l->m_pGroup, r->m_pGroup);
	EXPECT_EQ(l->m_pGroup->m_pPageMaterial, page);
	// The inset is measured in texels of the page, not of the 64 x 64 material: 128.5 / 256 on the
	// left side and 127.5 / 128 at the bottom.
	EXPECT_FLOAT_EQ(r->m_flUMin, (128 + 0.5f) / 256);
	EXPECT_FLOAT_EQ(r->m_flUMax, (256 - 0.5f) / 256);
	EXPECT_FLOAT_EQ(r->m_flVMax, (128 - 0.5f) / 128);

	HeldEmitter emitter;
	// The lone material goes first, so its batch must be at the head. The next two particles
	// differ in material but share a group, and so add a single batch between them.
	emitter->AddParticleAt(sizeof(SimpleEmitterParticle), alone, Vector(0, 0, 0));
	emitter->AddParticleAt(sizeof(SimpleEmitterParticle), l, Vector(0, 0, 0));
	emitter->AddParticleAt(sizeof(SimpleEmitterParticle), r, Vector(0, 0, 0));
	const auto &batches = emitter->GetBinding().GetBatches();
	ASSERT_EQ(batches.Count(), 2);
	EXPECT_EQ(batches[batches.Head()]->m_pGroup, alone->m_pGroup) << "batches in the order first used";
	EXPECT_EQ(batches[batches.Next(batches.Head())]->m_pGroup, l->m_pGroup);
}

TEST(ParticleMgrTest, WithoutAMaterialSystemNoMaterialIsFoundAndParticlesUseTheDefaultEntry)
{
	CParticleTestScope scope;
	// Starts the running manager again with no material system; the second StartUp brings the test
	// materials back before a particle is added.
	ParticleMgr()->StartUp(0, nullptr);
	EXPECT_EQ(ParticleMgr()->FindMaterial("effects/spark"), nullptr);
	ParticleMgr()->StartUp(0, &scope.m_Materials);
	HeldEmitter emitter;
	ParticleHeader *p = emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0));
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->m_pSubTexture, ParticleMgr()->GetDefaultMaterialEntry());
}

TEST(ParticleMgrTest, EffectsAreMadeByRegisteredFactoryName)
{
	CParticleTestScope scope;
	CSpewCapture spew;
	EXPECT_EQ(ParticleMgr()->CreateEffect("x"), nullptr);
	EXPECT_EQ(spew.Text(), "CParticleMgr::CreateEffect: factory not found for effect 'x'\n");

	// Being static, the name stays valid after the test, whether or not the registration copies
	// it.
	static const char kNullName[] = "ParticleMgrTest null factory";
	ParticleMgr()->RegisterEffectFactory(kNullName, nullptr);
	spew.Clear();
	EXPECT_EQ(ParticleMgr()->CreateEffect(kNullName), nullptr);
	EXPECT_EQ(spew.Text(), std::string("CParticleMgr::CreateEffect: NULL factory for effect '") + kNullName + "'\n");

	// The text of typeid names depends on the compiler, so the factory is looked up with the same
	// expression and not with a literal. The debug name below is a separate, plain string.
	IParticleEffect *made = ParticleMgr()->CreateEffect(typeid(CSimpleEmitter).name());
	ASSERT_NE(made, nullptr);
	EXPECT_STREQ(made->GetDebugName(), "CSimpleEmitter");
	EXPECT_EQ(ParticleMgr()->EffectCount(), 1);
	// Nothing holds this effect, so the step removes it and the made pointer must not be used
	// afterwards.
	ParticleMgr()->SimulateEffects(0.01f);
	EXPECT_EQ(ParticleMgr()->EffectCount(), 0) << "no reference or particle: removed at the next update";
}

TEST(ParticleMgrTest, WatchersAreToldOfEachAttachAndDetachOnce)
{
	CParticleTestScope scope;
	CountingWatcher watcher;
	// Adding the same watcher twice gives the same result both times; the count of 1 below shows
	// it is not told twice.
	EXPECT_EQ(ParticleMgr()->AddEffectWatcher(&watcher), ParticleMgr()->AddEffectWatcher(&watcher));
	CRecordingEffect *effect = new CRecordingEffect;
	ParticleMgr()->DetachEffect(&effect->GetBinding());
	ParticleMgr()->DetachEffect(&effect->GetBinding());
	EXPECT_EQ(watcher.m_nAttached, 1);
	EXPECT_EQ(watcher.m_nDetached, 1);
	EXPECT_EQ(effect->m_nDetaches, 1) << "the second detach does nothing";
	EXPECT_EQ(ParticleMgr()->EffectCount(), 0);
	// The watcher is a local, so the manager must forget its address before the test returns.
	ParticleMgr()->RemoveEffectWatcher(&watcher);
	delete effect;
	EXPECT_EQ(watcher.m_nDetached, 1);
}

TEST(ParticleMgrTest, AnEffectFlaggedInAFrameLeavesAfterEveryEffectWasUpdated)
{
	CParticleTestScope scope;
	CRecordingEffect *first = new CRecordingEffect;
	CRecordingEffect *second = new CRecordingEffect;
	// The flagged effect was made before the other one, so its removal must not cost the second
	// effect its update.
	first->GetBinding().SetFlags(BINDING_REMOVE);
	ParticleMgr()->SimulateEffects(0.01f);
	EXPECT_TRUE(first->m_Times.empty()) << "a flagged effect is not updated";
	EXPECT_EQ(second->m_Times.size(), 1u);
	EXPECT_EQ(first->m_nDetaches, 1);
	EXPECT_EQ(ParticleMgr()->EffectCount(), 1);
	delete first;
	delete second;
}

TEST(ParticleMgrTest, TheDumpListsEveryEffectUnderItsHeading)
{
	CParticleTestScope scope;
	CSpewCapture spew;
	ParticleMgr()->DumpEffects();
	EXPECT_EQ(spew.Text(), "Particle Effect Systems:\n");

	HeldEmitter emitter("sparks");
	emitter->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0));
	// Setting a box by hand is what makes the listing say that the automatic box is off.
	emitter->GetBinding().SetBounds(Vector(0, 0, 0), Vector(1, 1, 1), true);
	spew.Clear();
	ParticleMgr()->DumpEffects();
	char line[128];
	// The number comes from the binding, since the place an effect gets in the manager's list is
	// not fixed by this test.
	snprintf(line, sizeof(line), "%3d: NumActive:   1, AutoBBox: off \"sparks\" \n",
		static_cast<int>(emitter->GetBinding().GetListIndex()));
	const std::string expected = std::string("Particle Effect Systems:\n") + line;
	EXPECT_EQ(spew.Text(), expected);
}

TEST(ParticleMgrTest, HostileConsoleValuesNeitherCrashNorLoseParticles)
{
	CParticleTestScope scope;
	ConVar *vars[] = {&r_drawparticles, &particle_simulateoverflow, &cl_particleeffect_aabb_buffer,
		&cl_particles_show_bbox};
	for (ConVar *var : vars)
	{
		for (const char *value : {"nan", "-1", "1e9"})
		{
			CVarScope setting(*var, value);
			// Made after the setting and destroyed before it is undone, so the emitter's whole
			// life runs under the odd value. It also takes its particles with it, which is why the
			// manager's total can be compared in each pass.
			HeldEmitter emitter;
			int added = 0;
			for (int i = 0; i < 50; ++i)
			{
				SimpleEmitterParticle *p = emitter->AddDefaultParticle(nullptr, Vector(0, 0, -100), 5.0f, 4);
				// The overflow test may refuse some of the fifty, so later counts are compared
				// with what was really added.
				added += p ? 1 : 0;
			}
			// Lets the step below count, so that the particles and the box are really worked on
			// under the odd value.
			ParticleMgr()->AfterViewsRendered();
			ParticleMgr()->SimulateEffects(0.05f);
			emitter->GetBinding().DrawModel(1);
			EXPECT_EQ(emitter->GetBinding().GetParticleCount(), added) << var->GetCommandName() << " " << value;
			EXPECT_EQ(ParticleMgr()->GetLiveParticleCount(), added);
			Vector mins, maxs;
			emitter->GetBinding().GetBounds(mins, maxs);
			// Asked with isnan because ordinary comparisons with a NaN are false and would not
			// single it out.
			EXPECT_FALSE(std::isnan(mins.x) || std::isnan(maxs.x)) << var->GetCommandName() << " " << value;
		}
	}
	// A non-zero r_drawparticles draws, whatever the number.
	CVarScope draw(r_drawparticles, "-1");
	HeldEmitter emitter;
	emitter->AddDefaultParticle(nullptr, Vector(0, 0, -100), 5.0f, 4);
	EXPECT_EQ(emitter->GetBinding().DrawModel(1), 1);
}
