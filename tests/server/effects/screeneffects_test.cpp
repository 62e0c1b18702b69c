// Zoom, overlays and screen effects: which overlay "SwitchOverlay" picks and
// which it refuses, one active overlay entity at a time, a zoom that
// releases another's, the override rule, and the screen effect's message.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "server/effects/screeneffects.h"
#include "spewcapture.h"

namespace
{
// Drives overlay, zoom and screen-effect entities through their inputs and checks the state they
// leave behind. Overlay entities compete for one active place, and zoom entities for the owner
// handle held by the player. The screen effect keeps no such shared state and is judged by the
// entity messages logged in the fake engine. Refusals are checked twice, by the printed warning
// and by the unchanged field.
class ScreenEffectsTest : public EffectEntityTest
{
protected:
	CEnvScreenOverlay *Overlay(const char *name, int count)
	{
		std::vector<std::pair<std::string, std::string>> keys;
		// Key names count from 1 while the entity's slots count from 0, so OverlayName1 fills slot
		// 0. Slots past the count stay unset.
		for (int i = 1; i <= count; ++i)
			keys.push_back({"OverlayName" + std::to_string(i), "effects/overlay" + std::to_string(i)});
		return Spawn<CEnvScreenOverlay>("env_screenoverlay", name, keys);
	}
	static variant_t Int(int value)
	{
		variant_t variant;
		variant.AssignInt(value);
		return variant;
	}
};
} // namespace

TEST_F(ScreenEffectsTest, SwitchOverlayPicksTheDistanceFromOne)
{
	CEnvScreenOverlay *overlay = Overlay("overlay", 10);
	const struct
	{
		int value;
		int index;
	} cases[] = {{1, 0}, {10, 9}, {0, 1}, {-2, 3}, {5, 4}};
	// The slot is the absolute value of the input less one: 1 gives 0, 10 gives 9, 0 gives |-1| =
	// 1 and -2 gives |-3| = 3.
	for (const auto &c : cases)
	{
		Input(overlay, "SwitchOverlay", Int(c.value));
		EXPECT_EQ(overlay->m_iDesiredOverlay, c.index) << c.value;
		// The start time is stamped even though the overlay is not running.
		EXPECT_EQ(overlay->m_flStartTime, Now());
	}
	EXPECT_FALSE(overlay->m_bIsActive) << "switching does not start";
}

TEST_F(ScreenEffectsTest, OverlaysPastTheTenOrUnsetAreRefused)
{
	CEnvScreenOverlay *overlay = Overlay("overlay", 3);
	Input(overlay, "SwitchOverlay", Int(2));
	// 11 and -9 both come to 10, one past the last slot. 5 comes to slot 4, which is valid but
	// unset with three names. The last value is the smallest int, for which subtracting one
	// overflows; it has to be refused like the others.
	for (int value : {11, -9, 5, -2147483647 - 1})
	{
		CSpewCapture spew;
		Input(overlay, "SwitchOverlay", Int(value));
		EXPECT_EQ(spew.PlainText(), "env_screenoverlay overlay has no overlays to display.\n") << value;
		// Slot 1, picked by the accepted input of 2, survives each refusal.
		EXPECT_EQ(overlay->m_iDesiredOverlay, 1) << value;
	}
	CEnvScreenOverlay *empty = Overlay("empty", 0);
	CSpewCapture spew;
	Input(empty, "StartOverlays");
	EXPECT_EQ(spew.PlainText(), "env_screenoverlay empty has no overlays to display.\n");
	EXPECT_FALSE(empty->m_bIsActive);
}

TEST_F(ScreenEffectsTest, StartingOneOverlayStopsTheOther)
{
	CEnvScreenOverlay *first = Overlay("first", 1);
	CEnvScreenOverlay *second = Overlay("second", 2);
	Input(first, "StartOverlays");
	EXPECT_TRUE(first->m_bIsActive);
	Input(second, "StartOverlays");
	EXPECT_TRUE(second->m_bIsActive);
	EXPECT_FALSE(first->m_bIsActive);
	Input(second, "StopOverlays");
	EXPECT_FALSE(second->m_bIsActive);
	// Stopping resets the start time to -1, so a stopped overlay cannot be mistaken for one
	// started at time 0.
	EXPECT_EQ(second->m_flStartTime, -1.0f);
	// A stopped overlay is still sent to every client, whether or not it is in view.
	EXPECT_EQ(second->RefreshTransmitState() & FL_EDICT_ALWAYS, FL_EDICT_ALWAYS);
}

TEST_F(ScreenEffectsTest, ASecondZoomReleasesTheFirst)
{
	m_Engine.Globals().m_nMaxClients = 1;
	CBasePlayer *player = Player(1);
	CEnvZoom *first = Spawn<CEnvZoom>("env_zoom", "first", {{"FOV", "30"}, {"Rate", "0.5"}});
	CEnvZoom *second = Spawn<CEnvZoom>("env_zoom", "second", {{"FOV", "50"}});
	Input(first, "Zoom");
	EXPECT_EQ(player->m_hZoomOwner.Get(), first);
	EXPECT_EQ(player->CurrentFOV(), 30);
	// Neither zoom has spawn flag 1, so a request from another entity would normally be refused
	// while the first owns the view. The change of owner works because the second zoom has the
	// first released before asking.
	Input(second, "Zoom");
	EXPECT_EQ(player->m_hZoomOwner.Get(), second);
	EXPECT_EQ(player->CurrentFOV(), 50);
	Input(second, "UnZoom");
	EXPECT_EQ(player->m_hZoomOwner.Get(), nullptr);

	// Another entity's request overrides a zoom only with its spawn flag 1.
	CEnvZoom *yielding = Spawn<CEnvZoom>("env_zoom", "yielding", {{"FOV", "40"}, {"spawnflags", "1"}});
	EXPECT_TRUE(CanOverrideZoomOwner(yielding));
	EXPECT_FALSE(CanOverrideZoomOwner(first));
	// The probe is no zoom entity, so it can never give way, whatever its flags.
	EXPECT_FALSE(CanOverrideZoomOwner(m_pProbe));
	Input(yielding, "Zoom");
	EXPECT_TRUE(player->SetFieldOfView(m_pProbe, 20, 0.0f));
	EXPECT_TRUE(player->SetFieldOfView(m_pProbe, 0, 0.0f));
	Input(first, "Zoom");
	// The first zoom lacks the flag, so the probe's request for 25 fails and the view stays at 30.
	EXPECT_FALSE(player->SetFieldOfView(m_pProbe, 25, 0.0f));
	EXPECT_EQ(player->CurrentFOV(), 30);
}

TEST_F(ScreenEffectsTest, ScreenEffectsTellTheirClientObjectByAByte)
{
	CEnvScreenEffect *effect = Spawn<CEnvScreenEffect>("env_screeneffect", "effect", {{"type", "2"}});
	Input(effect, "StartEffect", Float(1.5f));
	Input(effect, "StopEffect", Float(0.5f));
	// Both inputs write the same field, so the stop's 0.5 replaces the start's 1.5.
	EXPECT_EQ(effect->m_flDuration, 0.5f);
	std::vector<int> bytes;
	for (const CFakeEngine::SentMessage &message : m_Engine.SentMessages())
	{
		// User messages and other entities' messages land in the same log, so both tests are
		// needed.
		if (message.entityMessage && message.entityIndex == effect->EntityIndex())
		{
			EXPECT_EQ(message.bits, 8);
			EXPECT_FALSE(message.reliable);
			bytes.push_back(message.data[0]);
		}
	}
	// Start is 0 and stop is 1, in the order sent. The message is that single byte and carries no
	// duration.
	EXPECT_EQ(bytes, (std::vector<int>{0, 1}));
	EXPECT_TRUE(effect->GetEngineFlags() & EFL_FORCE_CHECK_TRANSMIT);
}
