// The screen overlay's sequence (timed steps, held overlays, jumps, the end
// and a missing material) and the screen effect's start and stop messages.
#include "client/core/engineinterfaces.h"
#include "client/world/envscreenoverlay.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "client/effects/episodicscreeneffects.h"
#include "client/view/iviewrender.h"
#include "game/clientclass.h"
#include "client/view/screenspaceeffects.h"
#include "particletest.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"

namespace
{
// Swaps the global material system for a test one and registers a separate material for each
// overlay slot, so a test can tell which overlay is on screen by comparing pointers.
class ScreenOverlayTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSaved = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Materials;
		// The view render is shared by the whole process, so an overlay set earlier would
		// otherwise still be there when a test asks what is shown.
		TheViewRender->SetScreenOverlayMaterial(nullptr);
		for (int i = 0; i < MAX_SCREEN_OVERLAYS; ++i)
		{
			std::snprintf(m_Overlay.m_iszOverlayNames[i], SCREEN_OVERLAY_NAME_LENGTH, "overlays/o%d", i);
			m_Overlay.m_flOverlayTimes[i] = 1.0f;
			m_pMaterials[i] = m_Materials.Add(m_Overlay.m_iszOverlayNames[i], 4, 4);
		}
	}
	void TearDown() override
	{
		TheViewRender->SetScreenOverlayMaterial(nullptr);
		g_pActiveMaterialSystem = m_pSaved;
	}
	// Plays one network update: the fields change between BeforeDataUpdate and PostDataUpdate, as
	// received data would, so keep that order.
	void Update(bool active, float startTime, int desired)
	{
		m_Overlay.BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
		m_Overlay.m_bIsActive = active;
		m_Overlay.m_flStartTime = startTime;
		m_Overlay.m_iDesiredOverlay = desired;
		m_Overlay.PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	}
	// The clock moves before the think, so the overlay's think already sees the new time.
	void Advance(float seconds)
	{
		gpGlobals->m_flCurTime += seconds;
		m_Overlay.RunClientThink();
	}
	IMaterial *Shown() { return TheViewRender->GetScreenOverlayMaterial(); }

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f};
	CParticleTestMaterials m_Materials;
	IMaterial *m_pMaterials[MAX_SCREEN_OVERLAYS] = {};
	IMaterialSystem *m_pSaved = nullptr;
	C_EnvScreenOverlay m_Overlay;
};
} // namespace

TEST_F(ScreenOverlayTest, TenTimedOverlaysRunThroughAndTheLastStaysUntilSwitchedOff)
{
	Update(true, 10.0f, 0);
	EXPECT_EQ(Shown(), m_pMaterials[0]);
	for (int i = 1; i < MAX_SCREEN_OVERLAYS; ++i)
	{
		// Each overlay lasts 1 s, so a 1.5 s step always passes its end, yet a think moves on by a
		// single overlay: at 13.0, 3 s after the start, the third one shows.
		Advance(1.5f);
		EXPECT_EQ(Shown(), m_pMaterials[i]) << i;
	}
	// These steps outlast the tenth overlay's second. The sequence then ends, marked by a start
	// time of 0, while its material stays until an inactive update clears it.
	Advance(1.5f);
	Advance(1.5f);
	EXPECT_EQ(Shown(), m_pMaterials[9]) << "the tenth stays";
	EXPECT_EQ(m_Overlay.m_flStartTime, 0.0f);
	Update(false, -1.0f, 0);
	EXPECT_EQ(Shown(), nullptr);
}

TEST_F(ScreenOverlayTest, AHeldOverlayWaitsForTheServerWhichCanJumpAnywhere)
{
	// A negative time holds the overlay: even 100 s later the sequence has not moved on.
	m_Overlay.m_flOverlayTimes[0] = -1.0f;
	Update(true, 10.0f, 0);
	Advance(100.0f);
	EXPECT_EQ(Shown(), m_pMaterials[0]);
	// The start time is the same as before, so the changed index alone causes the jump.
	Update(true, 10.0f, 6);
	EXPECT_EQ(Shown(), m_pMaterials[6]);
	Advance(1.5f);
	EXPECT_EQ(Shown(), m_pMaterials[7]) << "continues from there";
	// An index outside the ten ends the sequence and reads no name.
	Update(true, 10.0f, 1000);
	EXPECT_EQ(m_Overlay.m_flStartTime, 0.0f);
	// The negative side of the range check. Neither bad index replaces what is shown, so overlay 7
	// is still there.
	Update(true, 10.0f, -3);
	EXPECT_EQ(Shown(), m_pMaterials[7]);
}

TEST_F(ScreenOverlayTest, AMissingOverlayIsReportedAndEndsTheSequence)
{
	// Nothing was registered under this name, so the lookup fails when the sequence reaches its
	// second overlay.
	std::snprintf(m_Overlay.m_iszOverlayNames[1], SCREEN_OVERLAY_NAME_LENGTH, "overlays/none");
	Update(true, 10.0f, 0);
	// Must exist before the step, because the message is printed during that think.
	CSpewCapture spew;
	Advance(1.5f);
	EXPECT_EQ(spew.Text(), "env_screenoverlay couldn't find overlay overlays/none.\n");
	EXPECT_EQ(Shown(), m_pMaterials[0]) << "left on screen: the entity is still on";
}

TEST(ScreenEffect, AStartMessageHandsTheStunItsDurationAndTheIntroNeedsDirectXEighty)
{
	auto *stun = static_cast<CStunEffect *>(g_pScreenSpaceEffects->FindEffect("episodic_stun"));
	IScreenSpaceEffect *intro = g_pScreenSpaceEffects->FindEffect("episodic_intro");
	ASSERT_TRUE(stun && intro);
	stun->m_flDuration = 0.0f; // the effect is the library's: an earlier run handed it 2.5
	C_EnvScreenEffect effect;
	// Builds a one-byte message holding only the kind and delivers it under the entity's own class
	// ID; the reader is limited to that byte.
	auto send = [&effect](int kind) {
		uint8 bytes[4] = {static_cast<uint8>(kind)};
		CBitReader reader(bytes, 1);
		effect.ReceiveEntityMessage(effect.GetNetworkClass()->m_ClassID, reader);
	};
	effect.m_nType = 0;
	effect.m_flDuration = 2.5f;
	// The duration was set to 0 above, so it could equal 2.5 here only if kind 7 had been taken
	// for a start.
	send(7);
	EXPECT_NE(stun->m_flDuration, 2.5f) << "another kind is ignored";
	send(0);
	EXPECT_EQ(stun->m_flDuration, 2.5f);

	// No hardware configuration here: below level 80, the intro never starts.
	g_pScreenSpaceEffects->DisableEffect(intro);
	effect.m_nType = 1;
	send(0);
	EXPECT_FALSE(intro->IsEnabled());
}
