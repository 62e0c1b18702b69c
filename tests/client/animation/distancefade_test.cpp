// Distance fading: the distance alpha seen through a zoomed player's eyes,
// and the level's and the view's screen-size alphas, the smallest of the
// three winning.
#include "client/animation/distancefade.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "convarscope.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "tier1/convar.h"

extern ConVar default_fov;

namespace
{
class DistanceFadeTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_SavedOrigin = ActiveViewOrigin();
		m_SavedAngles = ActiveViewAngles();
		m_nSavedView = ActiveViewId();
		SetActiveView(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), 0);
		m_pInfoBefore = modelinfoclient;
		modelinfoclient = &m_Info;
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_Prop.SetModelByNumber(2);
		m_Prop.SetAbsoluteOrigin(Vector(800.0f, 0.0f, 0.0f));
	}
	void TearDown() override
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_Prop.SetModelByNumber(0);
		modelinfoclient = m_pInfoBefore;
		engine = m_pEngineBefore;
		SetActiveView(m_SavedOrigin, m_SavedAngles, m_nSavedView);
	}

	CFakeModelInfoClient m_Info;
	CFakeEngineClient m_Engine;
	C_BaseEntity m_Prop;
	IModelInfoClient *m_pInfoBefore = nullptr;
	IEngineClient *m_pEngineBefore = nullptr;
	Vector m_SavedOrigin;
	QAngle m_SavedAngles;
	int m_nSavedView = 0;
};
} // namespace

// A prop fading from 600 to 1000 units seen from 800: 143, and 255 for a
// player zoomed to a quarter of the default field of view, who sees it as
// if it stood at 200.
TEST_F(DistanceFadeTest, AZoomedPlayerSeesThingsFadeAsFarOffAsUnzoomed)
{
	EXPECT_EQ(ComputeDistanceFadeAlpha(&m_Prop, 600.0f, 1000.0f, 1.0f), 143);
	CVarScope defaultFov(default_fov, "80");
	C_BasePlayer player;
	player.m_Local.m_iFOV = 20;
	player.m_Local.m_iFOVStart = 20;
	C_BaseEntity::SetLocalPlayerEntity(&player);
	ASSERT_FLOAT_EQ(player.FieldOfViewScale(), 0.25f);
	EXPECT_EQ(ComputeDistanceFadeAlpha(&m_Prop, 600.0f, 1000.0f, 1.0f), 255);
	EXPECT_EQ(ComputeDistanceFadeAlpha(&m_Prop, 100.0f, 150.0f, 1.0f), 0);
}

// The smallest of the distance, level and view alphas; on a background
// level the view's is not asked. The model information is asked about the
// render box's middle (a studio model: its origin) and half its diagonal.
TEST_F(DistanceFadeTest, TheSmallestOfTheDistanceAndScreenSizeAlphasWins)
{
	const struct
	{
		unsigned char level, view;
		bool background;
		int alpha;
	} cases[] = {
		{255, 255, false, 143}, {100, 255, false, 100}, {200, 50, false, 50}, {255, 50, true, 143}, {0, 255, true, 0}};
	for (const auto &c : cases)
	{
		m_Info.m_nLevelFade = c.level;
		m_Info.m_nViewFade = c.view;
		m_Engine.m_bBackgroundLevel = c.background;
		m_Info.m_nViewFadeCalls = 0;
		EXPECT_EQ(ComputeDistanceFadeAlpha(&m_Prop, 600.0f, 1000.0f, 0.5f), c.alpha) << int(c.level) << " " << int(c.view);
		EXPECT_EQ(m_Info.m_nViewFadeCalls, c.background ? 0 : 1);
	}
	EXPECT_EQ(m_Info.m_vecFadeCentre, Vector(800.0f, 0.0f, 0.0f));
	EXPECT_FLOAT_EQ(m_Info.m_flFadeRadius, Vector(16.0f, 16.0f, 32.0f).Length() * 0.5f);
	EXPECT_FLOAT_EQ(m_Info.m_flFadeScale, 0.5f);

	// A brush model is placed by the middle of its world box.
	m_Info.m_nLevelFade = 255;
	m_Prop.SetModelByNumber(1);
	ComputeDistanceFadeAlpha(&m_Prop, 0.0f, 0.0f, 1.0f);
	EXPECT_EQ(m_Info.m_vecFadeCentre, Vector(800.0f, 0.0f, 16.0f));
}
