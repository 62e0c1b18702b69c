// The client physics prop's cached lighting while it sleeps, and the physics
// box's shadow.
#include <gtest/gtest.h>

#include "../animation/animationfixture.h"
#include "client/world/physicsprop.h"
#include "engine/ivrenderview.h"
#include "host/core/enginehost.h"
#include "recordingmodelrender.h"
#include "tier1/convar.h"

// Both variables belong to the whole process, so TearDown puts them back to the 1 and 0 that the
// tests here rely on.
extern ConVar r_PhysPropStaticLighting;
extern ConVar r_visualizeproplightcaching;

namespace
{
class PhysicsPropDrawTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pRenderBefore = render;
		render = static_cast<IVRenderView *>(CEngineHost::ClientFactory(VENGINE_RENDERVIEW_INTERFACE_VERSION, nullptr));
		ASSERT_NE(render, nullptr);
		const float white[3] = {1.0f, 1.0f, 1.0f};
		// Starts from white, so that a red or green tint read back later must have come from the
		// prop's drawing.
		render->SetColorModulation(white);
	}
	// GoogleTest runs this even when the assertion in SetUp fails, so the global render pointer is
	// put back in that case too.
	void TearDown() override
	{
		r_visualizeproplightcaching.SetStringValue("0");
		r_PhysPropStaticLighting.SetStringValue("1");
		render = m_pRenderBefore;
		ClientAnimationTest::TearDown();
	}
	Vector Modulation()
	{
		float rgb[3];
		render->GetColorModulation(rgb);
		return Vector(rgb[0], rgb[1], rgb[2]);
	}
	IVRenderView *m_pRenderBefore = nullptr;
};

// One prop goes through awake, asleep and awake again. The recorder counts the cache updates and
// keeps the flags of each draw, while the tint shows which path the prop took.
TEST_F(PhysicsPropDrawTest, ASleepingPropCachesItsLightingOnceAndDrawsWithItUntilItWakes)
{
	r_visualizeproplightcaching.SetStringValue("1");
	C_PhysicsProp *prop = Make<C_PhysicsProp>("models/box.mdl");
	CRecordingModelRender recorder;

	// Awake (as constructed): drawn as any model, nothing cached.
	prop->m_bAwake = true;
	ASSERT_EQ(prop->RenderStudioModel(STUDIO_RENDER), 1);
	EXPECT_EQ(recorder.m_nStaticLightingUpdates, 0);
	EXPECT_EQ(recorder.m_Draws.back().info.flags, STUDIO_RENDER);

	// Falls asleep: cached once, tinted green, drawn with the cache.
	prop->m_bAwake = false;
	prop->RenderStudioModel(STUDIO_RENDER);
	// A second draw while still asleep must reuse the cache, so the update count stays at 1.
	prop->RenderStudioModel(STUDIO_RENDER);
	EXPECT_EQ(recorder.m_nStaticLightingUpdates, 1);
	EXPECT_EQ(Modulation(), Vector(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(recorder.m_Draws.back().info.flags, STUDIO_RENDER | STUDIO_STATIC_LIGHTING);

	// Wakes: red, no cache, drawn as before.
	prop->m_bAwake = true;
	prop->RenderStudioModel(STUDIO_RENDER);
	EXPECT_EQ(Modulation(), Vector(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(recorder.m_nStaticLightingUpdates, 1);
	EXPECT_EQ(recorder.m_Draws.back().info.flags, STUDIO_RENDER);
	// One draw awake, two asleep and one after waking: filling the cache replaces none of them and
	// adds none.
	ASSERT_EQ(recorder.m_Draws.size(), 4u);
}

TEST_F(PhysicsPropDrawTest, WithoutStaticLightingASleepingPropDrawsLitAsItStands)
{
	r_PhysPropStaticLighting.SetStringValue("0");
	C_PhysicsProp *prop = Make<C_PhysicsProp>("models/box.mdl");
	CRecordingModelRender recorder;
	// The prop sleeps as in the test above, but with the variable at 0 it must not ask for a
	// cache, and its draw carries no static lighting flag.
	prop->m_bAwake = false;
	prop->RenderStudioModel(STUDIO_RENDER);
	EXPECT_EQ(recorder.m_nStaticLightingUpdates, 0);
	ASSERT_EQ(recorder.m_Draws.size(), 1u);
	EXPECT_EQ(recorder.m_Draws[0].info.flags, STUDIO_RENDER);
}

TEST_F(PhysicsPropDrawTest, ACacheTheRendererRefusesDrawsNothing)
{
	C_PhysicsProp *prop = Make<C_PhysicsProp>("models/box.mdl");
	CRecordingModelRender recorder;
	recorder.m_pInner = nullptr; // answers false to the cache
	prop->m_bAwake = false;
	// Static lighting is on here, so the sleeping prop asks for a cache first. When that fails it
	// returns 0 without falling back to an ordinary draw.
	EXPECT_EQ(prop->RenderStudioModel(STUDIO_RENDER), 0);
	EXPECT_TRUE(recorder.m_Draws.empty());
}

TEST(PhysBox, CastsARenderedShadowUnlessItsEffectsHideItOrItsShadow)
{
	const struct
	{
		int effects;
		int shadow;
	} cases[] = {{0, 2}, {EF_NOSHADOW, 0}, {EF_NODRAW, 0}, {EF_NOINTERP, 2}};
	// EF_NOINTERP hides neither the box nor its shadow, so its row keeps kind 2. This shows that
	// the choice depends on particular bits and not on whether any effect is set.
	for (const auto &c : cases)
	{
		C_PhysBox box;
		box.m_fEffects = c.effects;
		EXPECT_EQ(box.GetShadowKind(), c.shadow) << c.effects;
	}
}

TEST(BreakableProp, TakesDamageFromItsMakingAndKeepsFadeSettings)
{
	C_BreakableProp prop, other;
	// Checked before anything else is called on the prop, so the value has to come from
	// construction.
	EXPECT_EQ(prop.m_takedamage, 2);
	prop.SetFadeDistances(100.0f, 300.0f);
	EXPECT_EQ(prop.m_fadeMinDist, 100.0f);
	EXPECT_EQ(prop.m_fadeMaxDist, 300.0f);
	other.m_flFadeScale = 0.5f;
	// Copies the scale from the other prop. The 0.5 was set only there, so finding it in this prop
	// proves the direction of the copy.
	prop.InheritFadeScale(&other);
	EXPECT_EQ(prop.m_flFadeScale, 0.5f);
}
} // namespace
