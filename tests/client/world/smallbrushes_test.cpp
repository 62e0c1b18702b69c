// The client's level-of-detail brush, occluder and train.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/viewrender.h"
#include "client/world/smallbrushes.h"
#include "engine/ivrenderview.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"

namespace
{
// Opaque up to and including the set distance, then falling to 0 at the far end of the transition.
// With a distance of 1000, the alpha is 255 at 1000 and 0 by 1800, and 1400 must fall strictly
// between.
TEST(FuncLOD, IsDrawnUpToItsDistanceAndGoneOneTransitionBeyond)
{
	// Distances are from the view being drawn.
	const Vector savedOrigin = ActiveViewOrigin();
	const QAngle savedAngles = ActiveViewAngles();
	const int savedView = ActiveViewId();
	// With the view at the origin, the x given to the brush is its distance.
	SetActiveView(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), 0);
	C_Func_LOD lod;
	EXPECT_EQ(lod.m_fDisappearDist, 5000.0f) << "until received";
	lod.m_fDisappearDist = 1000.0f;
	const struct
	{
		float distance;
		int alpha;
	} cases[] = {{500.0f, 255}, {1000.0f, 255}, {1800.0f, 0}, {2500.0f, 0}};
	for (const auto &c : cases)
	{
		lod.SetAbsoluteOrigin(Vector(c.distance, 0.0f, 0.0f));
		EXPECT_EQ(lod.GetFadeAlpha(), c.alpha) << c.distance;
	}
	lod.SetAbsoluteOrigin(Vector(1400.0f, 0.0f, 0.0f));
	EXPECT_GT(lod.GetFadeAlpha(), 0);
	EXPECT_LT(lod.GetFadeAlpha(), 255);
	// The active view is shared by all tests, so the saved one is put back.
	SetActiveView(savedOrigin, savedAngles, savedView);
}

TEST(FuncOccluder, EveryUpdateSwitchesItsOccluderAndItIsNeverDrawn)
{
	CFakeEngineClient fake;
	IEngineClient *saved = engine;
	engine = &fake;
	C_FuncOccluder occluder;
	occluder.m_nOccluderIndex = 7;
	occluder.m_bActive = true;
	occluder.OnDataChanged(DATA_UPDATE_CREATED);
	occluder.m_bActive = false;
	occluder.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	occluder.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	// The third update changed nothing yet is passed on as well: the occluder does not filter
	// repeats, so the engine must accept them.
	EXPECT_EQ(fake.m_OccluderCalls, (std::vector<std::pair<int, bool>>{{7, true}, {7, false}, {7, false}}));
	EXPECT_FALSE(occluder.WantsToBeDrawn());
	EXPECT_EQ(occluder.DrawModelNow(1), 0);
	engine = saved;
}

TEST(FuncTrackTrain, SoundsFromTheNearestPointOfItsCentreLine)
{
	C_FuncTrackTrain train;
	// The x side is longest, 256, so it becomes the axis. The radius is half the diagonal of the
	// cross-section, the root of 32² + 48², about 57.69.
	train.SetCollisionBounds(Vector(-128.0f, -32.0f, -48.0f), Vector(128.0f, 32.0f, 48.0f));
	train.SetAbsoluteOrigin(Vector(1000.0f, 0.0f, 0.0f));
	train.OnDataChanged(DATA_UPDATE_CREATED);
	EXPECT_EQ(train.m_nLongAxis, 0);
	EXPECT_FLOAT_EQ(train.m_flLength, 256.0f);
	EXPECT_NEAR(train.m_flRadius, 57.69f, 0.01f);

	// The listener is projected on the centre line, which runs from 872 to 1128, and held to its
	// ends: 1500 becomes 1128 and 0 becomes 872. The sideways offset of the listener has no
	// effect.
	const struct
	{
		Vector listener;
		Vector origin;
	} cases[] = {
		{Vector(1000.0f, 500.0f, 0.0f), Vector(1000.0f, 0.0f, 0.0f)},  // beside its middle
		{Vector(1500.0f, 0.0f, 0.0f), Vector(1128.0f, 0.0f, 0.0f)},   // level with its front: the front end
		{Vector(0.0f, 10.0f, 0.0f), Vector(872.0f, 0.0f, 0.0f)},      // behind it: the rear end
	};
	for (const auto &c : cases)
	{
		Vector origin;
		QAngle angles;
		float radius = 0.0f;
		ASSERT_TRUE(train.GetSoundPlacement(&origin, &angles, &radius, &c.listener));
		EXPECT_EQ(origin, c.origin);
		EXPECT_NEAR(radius, 57.69f, 0.01f);
	}

	// A turned train: the axis turns with it. Upright trains take z.
	train.SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	Vector origin;
	const Vector listener(1000.0f, 900.0f, 0.0f);
	// Angles and radius may be null when the caller wants the origin alone. With yaw 90 the line
	// runs along y from -128 to 128, so a listener at y = 900 gets the end at 128.
	ASSERT_TRUE(train.GetSoundPlacement(&origin, nullptr, nullptr, &listener));
	EXPECT_NEAR(origin.x, 1000.0f, 0.01f);
	EXPECT_NEAR(origin.y, 128.0f, 0.01f);

	C_FuncTrackTrain tower;
	tower.SetCollisionBounds(Vector(-16.0f, -16.0f, 0.0f), Vector(16.0f, 16.0f, 200.0f));
	tower.OnDataChanged(DATA_UPDATE_CREATED);
	EXPECT_EQ(tower.m_nLongAxis, 2);
	tower.m_bDormant = true;
	tower.m_nEntityIndex = 5;
	// A dormant train answers false, and the caller has to skip the sound then.
	EXPECT_FALSE(tower.GetSoundPlacement(&origin, nullptr, nullptr, &listener));
}
} // namespace

namespace
{
// Records each brush drawn with the blend set at the time.
class CBrushRecordingView final : public IVRenderView
{
public:
	void DrawBrushModel(IClientEntity *, const EngineModel *model, const Vector &, const QAngle &, bool sort) override
	{
		// Takes the blend in force at this moment, since the real interface also keeps it as state
		// between calls.
		m_Draws.push_back({model, m_flBlend, sort});
	}
	void SetBlend(float blend) override { m_flBlend = blend; }
	struct Draw
	{
		const EngineModel *model;
		float blend;
		bool sort;
	};
	std::vector<Draw> m_Draws;
	float m_flBlend = 1.0f;
};

// A window of the brush model 1 at x = 0; the view on the x axis.
class AreaPortalWindowTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedInfo = modelinfoclient;
		m_pSavedRender = render;
		modelinfoclient = &m_Info;
		render = &m_View;
		// The box reaches one unit toward the view, and distance is measured to its face; that is
		// why the tests use 101, 201 and 301 for distances of 100, 200 and 300.
		m_Window.SetCollisionBounds(Vector(-1, -64, -64), Vector(1, 64, 64));
		m_Window.SetAbsoluteOrigin(Vector(0, 0, 0));
		m_Window.SetModelByNumber(1);
		m_Window.m_bReadyToDraw = true;
		m_Window.m_flFadeStartDist = 100.0f;
		m_Window.m_flFadeDist = 300.0f;
		m_Window.m_flTranslucencyLimit = 0.2f;
	}
	void TearDown() override
	{
		modelinfoclient = m_pSavedInfo;
		render = m_pSavedRender;
	}
	float AlphaAt(float x)
	{
		// The view has to be set first, as the fade is computed from the active view's origin.
		SetActiveView(Vector(x, 0, 0), QAngle(0, 180, 0), VIEW_ID_MAIN);
		return m_Window.ComputeFadeAlpha();
	}
	CFakeModelInfoClient m_Info;
	CBrushRecordingView m_View;
	IModelInfoClient *m_pSavedInfo = nullptr;
	IVRenderView *m_pSavedRender = nullptr;
	C_FuncAreaPortalWindow m_Window;
};

TEST_F(AreaPortalWindowTest, TheWindowRisesFromItsLimitToOpaqueOverTheFadeRange)
{
	// At 201 the distance is 200, halfway from 100 to 300, so 0.2 + 0.5 x 0.8 = 0.6. Nearer than
	// the start it stays at the limit, and past the end it stays at 1.
	const struct
	{
		float x, alpha;
	} cases[] = {{50.0f, 0.2f}, {101.0f, 0.2f}, {201.0f, 0.6f}, {301.0f, 1.0f}, {900.0f, 1.0f}};
	for (const auto &c : cases)
		EXPECT_NEAR(AlphaAt(c.x), c.alpha, 1e-4f) << c.x;
	// Equal distances: the limit before, opaque from there on.
	m_Window.m_flFadeStartDist = m_Window.m_flFadeDist = 300.0f;
	// The fade range is zero here, so the result has to come from a comparison and not from a
	// division by it.
	EXPECT_NEAR(AlphaAt(200.0f), 0.2f, 1e-6f);
	EXPECT_NEAR(AlphaAt(400.0f), 1.0f, 1e-6f);
}

TEST_F(AreaPortalWindowTest, TheBackgroundIsDrawnOnlyWhenItIsABrush)
{
	SetActiveView(Vector(201, 0, 0), QAngle(0, 180, 0), VIEW_ID_MAIN);
	m_Window.ComputeBlendAmount();
	// The entity's own blend stays full although the fade is 0.6; the window applies its fade
	// itself through SetBlend while drawing.
	EXPECT_EQ(m_Window.GetBlendAmount(), 255);
	const struct
	{
		int background;
		size_t draws;
	} cases[] = {{-1, 1}, {2, 1}, {9, 1}, {1, 2}}; // none, a studio model, no model, a brush
	for (const auto &c : cases)
	{
		// Cleared for each case, so the count covers one call.
		m_View.m_Draws.clear();
		m_Window.m_iBackgroundModelIndex = c.background;
		EXPECT_EQ(m_Window.DrawModelNow(0x80000000), 1);
		ASSERT_EQ(m_View.m_Draws.size(), c.draws) << c.background;
		EXPECT_NEAR(m_View.m_Draws[0].blend, 0.6f, 1e-4f);
		EXPECT_TRUE(m_View.m_Draws[0].sort);
		if (c.draws == 2)
		{
			// The background follows the window and must be opaque; unless the blend is set again
			// after the first draw, it would inherit 0.6.
			EXPECT_EQ(m_View.m_Draws[1].blend, 1.0f);
		}
	}
	// Index 2 is a studio model, so the window itself is refused, just as such a background is.
	m_Window.SetModelByNumber(2);
	EXPECT_EQ(m_Window.DrawModelNow(0), 0) << "not a brush";
}
} // namespace
