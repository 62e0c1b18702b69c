// The stun and intro screen effects: new stun parameters restart it at full
// strength; the intro's ghost image keeps its floor without fade-out and
// fades to nothing with it, by the hardware's HDR mode.
#include "client/effects/episodicscreeneffects.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/engineinterfaces.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{
// Only the HDR mode varies between cases; the other answers are fixed.
class CHardware final : public IMaterialSystemHardwareConfig
{
public:
	explicit CHardware(HDRType_t hdr) : m_Hdr(hdr) {}
	int GetDXSupportLevel() const override { return 90; }
	bool SupportsPixelShaders_2_0() const override { return true; }
	HDRType_t GetHDRType() const override { return m_Hdr; }
	int MaxBlendMatrices() const override { return 4; }

private:
	HDRType_t m_Hdr;
};

// The hardware stands in for the scope.
class CScopedHardware
{
public:
	// Keeps the previous global so that the destructor can put it back, also when a test leaves
	// its scope early.
	explicit CScopedHardware(IMaterialSystemHardwareConfig *hardware) : m_pSaved(g_pMaterialSystemHardwareConfig)
	{
		g_pMaterialSystemHardwareConfig = hardware;
	}
	~CScopedHardware() { g_pMaterialSystemHardwareConfig = m_pSaved; }

private:
	IMaterialSystemHardwareConfig *m_pSaved;
};

// The caller keeps ownership and destroys the key values right after the call, so an effect has to
// copy what it needs inside SetParameters.
void Apply(IScreenSpaceEffect &effect, const char *key, const char *value)
{
	KeyValues *params = new KeyValues("params");
	params->WriteString(key, value);
	effect.SetParameters(params);
	params->Destroy();
}
} // namespace

TEST(EpisodicScreenEffects, NewStunParametersRestartItAtFullStrength)
{
	CScopedTestGlobals globals(gpGlobals, 10.0f, 667);
	CStunEffect stun;
	stun.Init();
	EXPECT_FALSE(stun.m_bNewFrame);
	Apply(stun, "duration", "2");
	EXPECT_EQ(stun.m_flEndTime, 12.0f);
	EXPECT_TRUE(stun.m_bNewFrame);
	// Cleared by hand, so that the flag seen below can only come from the second set of
	// parameters.
	stun.m_bNewFrame = false;
	globals->m_flCurTime = 11.5f;
	Apply(stun, "duration", "3");
	// Counted from the current time, 11.5 + 3, not added to the old end at 12.
	EXPECT_EQ(stun.m_flEndTime, 14.5f);
	EXPECT_EQ(stun.m_flDuration, 3.0f);
	EXPECT_TRUE(stun.m_bNewFrame);
	Apply(stun, "other", "1"); // no duration: nothing changes
	EXPECT_EQ(stun.m_flEndTime, 14.5f);
	EXPECT_TRUE(stun.IsEnabled());
}

TEST(EpisodicScreenEffects, TheIntroKeepsItsFloorWithoutFadeOutAndFadesToNothingWithIt)
{
	CScopedTestGlobals globals(gpGlobals, 10.0f, 667);
	CHardware ldr(HDR_TYPE_NONE), hdr(HDR_TYPE_INTEGER);
	struct Case
	{
		IMaterialSystemHardwareConfig *hardware;
		bool fadeOut;
		float duration, elapsed;
		// Without fade-out the alpha falls from 128 (64 in HDR) to a floor of 64 (50 in HDR):
		// after 3 of 4 s, 128 x 0.25 = 32 is raised to 64. With fade-out it starts at that floor
		// value and falls to 0: halfway 64 gives 32 and 50 gives 25. A zero duration goes straight
		// to the final value.
		int alpha;
	} cases[] = {
		{&ldr, false, 4.0f, 0.0f, 128}, {&ldr, false, 4.0f, 3.0f, 64}, {&ldr, false, 4.0f, 9.0f, 64},
		{&hdr, false, 4.0f, 0.0f, 64}, {&hdr, false, 4.0f, 3.9f, 50}, {&ldr, false, 0.0f, 0.0f, 64},
		{&ldr, true, 4.0f, 0.0f, 64}, {&ldr, true, 4.0f, 2.0f, 32}, {&ldr, true, 4.0f, 4.0f, 0},
		{&hdr, true, 4.0f, 2.0f, 25}, {&hdr, true, 0.0f, 0.0f, 0},
	};
	for (const Case &c : cases)
	{
		CScopedHardware hardware(c.hardware);
		CEP1IntroEffect intro;
		intro.Init();
		// The previous case moved the clock on, so it goes back to 10 before the parameters are
		// applied; elapsed time is counted from there.
		globals->m_flCurTime = 10.0f;
		Apply(intro, "fadeout", c.fadeOut ? "1" : "0");
		Apply(intro, "duration", std::to_string(c.duration).c_str());
		globals->m_flCurTime = 10.0f + c.elapsed;
		EXPECT_EQ(intro.ComputeOverlayAlpha(), c.alpha)
			<< (c.hardware == &hdr ? "hdr " : "") << c.fadeOut << " " << c.duration << " " << c.elapsed;
	}
}
