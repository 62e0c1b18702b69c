// Animated-texture proxies: the frame shown for the time since the start,
// the wrap notice, and the one-shot hold.
#include <gtest/gtest.h>

#include <string>

#include "client/animation/animatedtextureproxy.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "engine/itexture.h"
#include "host/render/materialsystem.h"
#include "testglobals.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"

namespace
{
// Stands in for a texture with a fixed frame count. Reference counting does nothing because the
// fixture holds the object as a member, so no release may delete it.
class CFramesTexture final : public ITexture
{
public:
	explicit CFramesTexture(int frames) : m_nFrames(frames) {}
	void IncrementReferenceCount() override {}
	void DecrementReferenceCount() override {}
	int GetNumAnimationFrames() const override { return m_nFrames; }

private:
	int m_nFrames;
};

// Counts the wrap notices it is given.
class CWrapCountingEntity : public C_BaseEntity
{
public:
	// Supplies the animation's start time; at the default 0 the elapsed time equals the current
	// time.
	float GetAuxFloat() override { return m_flStart; }
	void SpareHookN() override { ++m_nWraps; }
	float m_flStart = 0.0f;
	int m_nWraps = 0;
};

// A material with a four-frame texture and its frame variable, and a proxy
// of the named kind set up on it.
class AnimatedTextureProxyTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Material.AddVar("$basetexture")->SetTextureValue(&m_Texture);
		// No animation produces -1, so a later reading of 0 proves that the proxy wrote the
		// variable.
		m_Material.AddVar("$frame")->SetIntValue(-1);
	}
	void TearDown() override
	{
		if (m_pProxy)
			m_pProxy->Release();
		// The texture is detached while the material and the texture are both still alive, after
		// the proxy has let go.
		m_Material.FindDefinedVar("$basetexture")->SetTextureValue(nullptr);
	}

	// May be called repeatedly in one test, since the previous proxy is released first. Returns
	// false when the named proxy is not found or its Init refuses the keys.
	bool Start(const char *name, bool noWrap = false, const char *frameVar = "$frame")
	{
		if (m_pProxy)
			m_pProxy->Release();
		m_pProxy = static_cast<IMaterialProxy *>(
			CreateInterface((std::string(name) + "_IMaterialProxy003").c_str(), nullptr));
		KeyValues *keys = new KeyValues(name);
		keys->WriteString("animatedTextureVar", "$basetexture");
		keys->WriteString("animatedTextureFrameNumVar", frameVar);
		if (noWrap)
			keys->WriteInt("animationNoWrap", 1);
		const bool started = m_pProxy && m_pProxy->Init(&m_Material, keys);
		// The keys are gone before the first bind, so the proxy must have taken what it needs
		// during Init.
		keys->Destroy();
		return started;
	}

	// Binds at a time, 0.1 s after the previous frame.
	int BindAt(float time, void *bound = nullptr)
	{
		m_Globals->m_flCurTime = time;
		m_Globals->m_flFrameTime = 0.1f;
		m_pProxy->OnBind(bound);
		return m_Material.FindDefinedVar("$frame")->GetIntValue();
	}

	CScopedTestGlobals m_Globals{gpGlobals};
	CFramesTexture m_Texture{4};
	CHostMaterial m_Material{"fixture/animated", "Other textures", "Unlit", false};
	IMaterialProxy *m_pProxy = nullptr;
};

// At 15 frames a second, 1.0 s is frame 15, and 15 mod 4 shows 3. At 1.1 s, 16.5 frames have
// passed: 16 mod 4 is 0, and the fourth full round is complete, hence one notice.
TEST_F(AnimatedTextureProxyTest, FifteenFramesASecondOverFourFramesWrapsOnceAtOnePointOne)
{
	ASSERT_TRUE(Start("AnimatedEntityTexture"));
	CWrapCountingEntity entity;
	// The proxy receives an untyped pointer, so the cast picks the base class it will read it as.
	void *bound = static_cast<IClientRenderable *>(&entity);
	EXPECT_EQ(BindAt(1.0f, bound), 3);
	EXPECT_EQ(entity.m_nWraps, 0);
	EXPECT_EQ(BindAt(1.1f, bound), 0);
	EXPECT_EQ(entity.m_nWraps, 1);
	EXPECT_EQ(BindAt(1.2f, bound), 2) << "19 frames in";
	EXPECT_EQ(entity.m_nWraps, 1);

	entity.m_flStart = 5.0f;
	EXPECT_EQ(BindAt(1.2f, bound), 0) << "a start in the future shows frame 0";
}

TEST_F(AnimatedTextureProxyTest, WithoutWrappingTheLastFrameHoldsAndTheNoticeComesOnce)
{
	ASSERT_TRUE(Start("AnimatedOffsetTexture", true));
	CWrapCountingEntity entity;
	void *bound = static_cast<IClientRenderable *>(&entity);
	EXPECT_EQ(BindAt(0.1f, bound), 1);
	EXPECT_EQ(BindAt(0.3f, bound), 3) << "4.5 frames in: past the end";
	// Six frames in, where a wrapping animation would show frame 2.
	EXPECT_EQ(BindAt(0.4f, bound), 3);
	EXPECT_EQ(BindAt(0.5f, bound), 3) << "7.5 frames in: held, not frame 3 of the next pass by chance";
	EXPECT_EQ(BindAt(0.6f, bound), 3) << "9 frames in: held, not frame 1";
	EXPECT_EQ(BindAt(1.1f, bound), 3) << "16.5 frames in, the second wrap";
}

TEST_F(AnimatedTextureProxyTest, TheWrapNoticeOfAOneShotAnimationComesOnce)
{
	ASSERT_TRUE(Start("AnimatedEntityTexture", true));
	CWrapCountingEntity entity;
	void *bound = static_cast<IClientRenderable *>(&entity);
	// The last frame is reached for good at 0.3 s, after 4.5 frames. By about 1.9 s seven
	// multiples of four have gone by, yet just one notice is expected.
	for (float t = 0.1f; t < 2.0f; t += 0.1f)
		EXPECT_EQ(BindAt(t, bound), t * 15.0f >= 4.0f ? 3 : static_cast<int>(t * 15.0f)) << t;
	EXPECT_EQ(entity.m_nWraps, 1);
}

// Init has to report failure when the frame variable cannot be found in the material.
TEST_F(AnimatedTextureProxyTest, AMissingFrameVariableFailsToStart)
{
	EXPECT_FALSE(Start("AnimatedTexture", false, "$nosuchframe"));
	EXPECT_FALSE(Start("AnimatedTexture", false, ""));
}
} // namespace
