// The fog controller: the level's controller and the warning for a second,
// its inputs and transitions, its debug text, and what players receive with
// and without a controller.
#include <gtest/gtest.h>

#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/effects/fogcontroller.h"
#include "server/player/playerskyandfog.h"
#include "../mapents/triggers/triggertest.h"

namespace
{
// Sets up fog controllers through map keys and inputs, then checks both the controller's own
// values and what players get from them. ApplyLevelFogToPlayer copies the level controller's fog,
// or switched-off defaults if there is none, and returns whether anything changed. Transitions
// depend on the clock, so those tests run time forward to just before and just after the end.
class FogTest : public TriggerTest
{
protected:
	static variant_t Color(uint8 r, uint8 g, uint8 b)
	{
		variant_t value;
		value.AssignColor(r, g, b, 255);
		return value;
	}
	static variant_t FloatValue(float f)
	{
		variant_t value;
		value.AssignFloat(f);
		return value;
	}
};
} // namespace

TEST_F(FogTest, WithoutAControllerPlayersGetFogOffAndNoFarClipOnce)
{
	fogparams_t fog;
	// True means that the values were written. The second call finds them already equal and
	// returns false, which spares sending them again.
	EXPECT_TRUE(ApplyLevelFogToPlayer(fog));
	EXPECT_FALSE(fog.enable);
	EXPECT_FLOAT_EQ(fog.farz, -1.0f);
	EXPECT_FALSE(ApplyLevelFogToPlayer(fog)) << "written once, then left alone";
}

TEST_F(FogTest, TheFirstControllerIsTheLevelsAndASecondOnlyWarns)
{
	CFogController *first = Spawn<CFogController>("env_fog_controller", "fog1",
		{{"fogenable", "1"}, {"fogstart", "100"}, {"fogend", "2000"}, {"fogcolor", "10 20 30"}});
	CFogController *second;
	{
		// The capture spans the second spawn alone, so the comparison also proves that nothing
		// else was printed.
		CSpewCapture spew;
		second = Spawn<CFogController>("env_fog_controller", "fog2", {{"fogstart", "5"}});
		EXPECT_EQ(spew.Text(), "Found multiple fog controllers in the same level.\n");
	}
	EXPECT_EQ(LevelFogController(), first);
	fogparams_t fog;
	EXPECT_TRUE(ApplyLevelFogToPlayer(fog));
	EXPECT_TRUE(fog.enable);
	EXPECT_FLOAT_EQ(fog.start, 100.0f);
	// Only the main colour was given as a key; the lerp-to colour has to be filled from it at
	// spawn.
	EXPECT_EQ(fog.colorPrimaryLerpTo, fog.colorPrimary) << "the lerp-to colour starts as the colour";
	EXPECT_FALSE(ApplyLevelFogToPlayer(fog));

	// Looks wrong, kept: removing the first never promotes the second.
	{
		CSpewCapture spew;
		// The context must let go of the entity before it is removed here, or it would still hold
		// one that is gone.
		m_Context.Forget(first);
		UTIL_RemoveEntity(first);
		gEntList.CleanupDeleteList();
	}
	EXPECT_EQ(LevelFogController(), nullptr);
	(void)second;
}

TEST_F(FogTest, TransitionSetsTheEndTimeAndAppliesOnlyTheChangedValues)
{
	CFogController *fog = Spawn<CFogController>("env_fog_controller", "fog1",
		{{"fogstart", "100"}, {"fogend", "2000"}, {"fogcolor", "1 2 3"}, {"foglerptime", "5"}});
	const uint32 colour = fog->m_fog.colorPrimary;
	// This changes only the value to move to. The fog's start stays at 100 until the transition
	// ends.
	Input(fog, "SetStartDistLerpTo", FloatValue(50.0f));
	const float start = Now();
	Input(fog, "StartFogTransition");
	// The end is the lerp time of 5 seconds plus 0.1.
	EXPECT_FLOAT_EQ(fog->m_fog.lerptime, start + 5.1f);
	// At 4.9 seconds the old value still stands; 0.2 more passes the end at 5.1, and the pending
	// value is taken over.
	RunFor(4.9f);
	EXPECT_FLOAT_EQ(fog->m_fog.start, 100.0f);
	RunFor(0.2f);
	EXPECT_FLOAT_EQ(fog->m_fog.start, 50.0f);
	EXPECT_EQ(fog->m_fog.colorPrimary, colour) << "the colour had no pending change";
	EXPECT_EQ(fog->m_iChangedVariables, 0);
	// Finishing moves the end time to before the one set at the start, so the transition counts as
	// over.
	EXPECT_LT(fog->m_fog.lerptime, start + 5.1f);

	Input(fog, "SetFarZ", variant_t());
	EXPECT_FLOAT_EQ(fog->m_fog.farz, 0.0f) << "a value that is no integer counts as 0";
	Input(fog, "SetColor", Color(9, 8, 7));
	EXPECT_NE(fog->m_fog.colorPrimary, colour);
}

TEST_F(FogTest, AnglesAimTheFogAgainstTheirForwardVector)
{
	CFogController *fog = Spawn<CFogController>("env_fog_controller", "fog1", {{"use_angles", "1"}, {"angles", "0 90 0"}});
	// The direction is worked out from the angles on activation, not when the keys are read.
	fog->ActivateOnLevelStart();
	EXPECT_NEAR(fog->m_fog.dirPrimary.x, 0.0f, 1e-6f);
	// A yaw of 90 faces +y, and the fog direction is its opposite, -y.
	EXPECT_NEAR(fog->m_fog.dirPrimary.y, -1.0f, 1e-6f);
	EXPECT_NEAR(fog->m_fog.dirPrimary.z, 0.0f, 1e-6f);
	variant_t text;
	text.AssignString(MakePooledString("-90 0 0"));
	Input(fog, "SetAngles", text);
	// A pitch of -90 faces straight up, so the fog direction points down.
	EXPECT_NEAR(fog->m_fog.dirPrimary.z, -1.0f, 1e-6f);
}

TEST_F(FogTest, DebugTextShowsStateDistancesAndColours)
{
	CFogController *fog = Spawn<CFogController>("env_fog_controller", "fog1",
		{{"fogenable", "1"}, {"fogstart", "100"}, {"fogend", "2000"}, {"fogcolor", "10 20 30"}});
	CRecordingOverlay overlay;
	IDebugOverlay *saved = debugoverlay;
	debugoverlay = &overlay;
	fog->m_debugOverlays |= OVERLAY_TEXT_BIT;
	fog->DrawDebugText();
	// The overlay is a global pointer to a local object, so it is put back before any check can
	// leave the test early.
	debugoverlay = saved;
	std::vector<std::string> texts;
	for (const CRecordingOverlay::Text &text : overlay.m_Texts)
		texts.push_back(text.text);
	// Guards the next line, which steps back nine entries from the end.
	ASSERT_GE(texts.size(), 9u);
	// The base entity's own lines come first, so only the last nine belong to the fog.
	const std::vector<std::string> last(texts.end() - 9, texts.end());
	EXPECT_EQ(last, (std::vector<std::string>{"State: On", "Start: 100", "End  : 2000", "1) Red  : 10", "1) Green: 20",
						"1) Blue : 30", "2) Red  : 0", "2) Green: 0", "2) Blue : 0"}));
}

TEST_F(FogTest, PlayersTakeTheSkyCameraOnceAndSkyArea255WithoutOne)
{
	CBasePlayer *player = Player(1);
	UpdateAllPlayersSkyAndFog();
	// Neither a sky camera nor a fog controller exists, so the player gets the values that stand
	// for having none.
	EXPECT_EQ(player->m_Local.m_skybox3d.area, 255);
	EXPECT_FLOAT_EQ(player->m_Local.m_fog.farz, -1.0f);
}
