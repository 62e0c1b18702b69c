// The view renderer's set-up: the far clipping distance, the main and active
// view records, the visibility overrides, pitch re-centring and the level
// overview's rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "engine/viewsetup.h"
#include "fakeengineclient.h"
#include "game/ibaseclientdll.h"
#include "convarscope.h"
#include "spewcapture.h"
#include "testglobals.h"

// r_farz counts from 1 upwards, 1 included; anything lower gives r_mapextents times the square
// root of 3, the diagonal of a cube with that side.
TEST(ViewRenderTest, TheFarDistanceIsRFarzFromOneOnElseTheMapDiagonal)
{
	CViewRender renderer;
	const struct
	{
		const char *m_pFarz;
		const char *m_pExtents;
		float m_flFar;
	} cases[] = {
		{"-1", "16384", 16384.0f * 1.7320508f}, // 28377.92 in single precision
		{"0.5", "16384", 16384.0f * 1.7320508f}, // below 1: ignored
		{"1", "16384", 1.0f},
		{"5000", "100", 5000.0f},
		{"-1", "100", 173.20508f},
	};
	for (const auto &c : cases)
	{
		// Both scopes end with each round, so a case does not leak its values into the next or
		// into the check after the loop.
		CVarScope farz(r_farz, c.m_pFarz);
		CVarScope extents(r_mapextents, c.m_pExtents);
		EXPECT_FLOAT_EQ(renderer.GetZFar(), c.m_flFar) << c.m_pFarz << " " << c.m_pExtents;
	}
	// r_mapextents is left alone here, so this also pins its own value: 28377.92 is 16384 x
	// 1.7320508.
	CVarScope farz(r_farz, "-1");
	EXPECT_NEAR(renderer.GetZFar(), 28377.92f, 0.005f);
	EXPECT_EQ(renderer.GetZNear(), 7.0f);
}

TEST(ViewRenderTest, TurningSevenDegreesAFrameForEightViewsSetsCovertTransitions)
{
	// The threshold lies between the turns tried: 7 degrees a view is above it, 0.5 below.
	CVarScope sensitivity(r_TransitionSensitivity, "6");
	CVarScope covert(r_DoCovertTransitions, "0");
	const struct
	{
		float m_flTurnPerView;
		int m_nExpected;
	} cases[] = {{7.0f, 1}, {0.0f, 0}, {0.5f, 0}};
	for (const auto &c : cases)
	{
		// A new renderer for each case, so that neither the turning history nor the count of views
		// carries over.
		CViewRender renderer;
		CViewSetupRecord view;
		view.width = 64;
		view.height = 48;
		// Starts at the opposite of the expected value, so the renderer has to write the variable
		// both when it turns transitions on and when it turns them off.
		r_DoCovertTransitions.SetIntValue(1 - c.m_nExpected);
		for (int frame = 1; frame <= 8; ++frame)
		{
			// The yaw adds up, 7, 14 and so on to 56, which keeps the change between neighbouring
			// views constant.
			view.angles.y = c.m_flTurnPerView * static_cast<float>(frame);
			renderer.RenderViewWithDrawFlags(view, 3, 0);
		}
		EXPECT_EQ(r_DoCovertTransitions.GetInt(), c.m_nExpected) << c.m_flTurnPerView;
		EXPECT_EQ(renderer.GetViewsRenderedCount(), 8);
	}
}

TEST(ViewRenderTest, TheViewBasisLooksAlongTheAnglesAndMovesTheOriginToZero)
{
	Vector forward, right, up;
	Matrix4x4 matrix;
	const Vector origin(10.0f, 20.0f, 30.0f);
	// A yaw of 90 degrees looks along +y, which puts +x on the right and leaves +z up.
	ComputeViewBasis(origin, QAngle(0.0f, 90.0f, 0.0f), forward, right, up, matrix);
	EXPECT_NEAR(forward.y, 1.0f, 1e-6f);
	EXPECT_NEAR(right.x, 1.0f, 1e-6f);
	EXPECT_NEAR(up.z, 1.0f, 1e-6f);
	// The origin lands on the view's origin; a point ahead lies along -z.
	const float row[3][4] = {{matrix[0][0], matrix[0][1], matrix[0][2], matrix[0][3]},
		{matrix[1][0], matrix[1][1], matrix[1][2], matrix[1][3]},
		{matrix[2][0], matrix[2][1], matrix[2][2], matrix[2][3]}};
	const Vector ahead = origin + forward * 5.0f;
	for (int i = 0; i < 3; ++i)
	{
		// Each row times the point, plus the row's translation, gives one view-space coordinate.
		EXPECT_NEAR(row[i][0] * origin.x + row[i][1] * origin.y + row[i][2] * origin.z + row[i][3], 0.0f, 1e-4f);
		// Five units ahead become (0, 0, -5): only the third row, the depth, differs from zero.
		const float expected = i == 2 ? -5.0f : 0.0f;
		EXPECT_NEAR(row[i][0] * ahead.x + row[i][1] * ahead.y + row[i][2] * ahead.z + row[i][3], expected, 1e-4f);
	}
	EXPECT_EQ(matrix[3][3], 1.0f);
}

TEST(ViewRenderTest, ThePrimaryAndActiveViewsKeepTheirOwnValues)
{
	// The view records are global, so the test keeps the values it found and puts them back at the
	// end.
	const Vector savedOrigin = PrimaryViewOrigin();
	const QAngle savedAngles = PrimaryViewAngles();
	SetPrimaryView(Vector(1.0f, 2.0f, 3.0f), QAngle(0.0f, 0.0f, 0.0f));
	// The second call moves the first call's origin into the previous one; a single call could not
	// show that.
	SetPrimaryView(Vector(4.0f, 5.0f, 6.0f), QAngle(0.0f, 180.0f, 0.0f));
	EXPECT_EQ(PreviousPrimaryViewOrigin(), Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(PrimaryViewOrigin(), Vector(4.0f, 5.0f, 6.0f));
	// A yaw of 180 degrees looks along -x.
	EXPECT_NEAR(PrimaryViewForward().x, -1.0f, 1e-6f);

	SetActiveView(Vector(7.0f, 8.0f, 9.0f), QAngle(-90.0f, 0.0f, 0.0f), VIEW_ID_3DSKY);
	EXPECT_EQ(ActiveViewId(), VIEW_ID_3DSKY);
	EXPECT_EQ(ActiveViewOrigin(), Vector(7.0f, 8.0f, 9.0f));
	// Negative pitch looks up, so -90 degrees gives +z.
	EXPECT_NEAR(ActiveViewForward().z, 1.0f, 1e-6f);
	// The active view leaves the main view alone.
	EXPECT_EQ(PrimaryViewOrigin(), Vector(4.0f, 5.0f, 6.0f));
	SetActiveView(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), VIEW_ID_MAIN);
	SetPrimaryView(savedOrigin, savedAngles);
}

TEST(ViewRenderTest, GeometryHelpersReportPointsBehindAndSpheresOutside)
{
	// A plane x >= 10 (normal +x, distance 10).
	const float planes[8] = {1.0f, 0.0f, 0.0f, 10.0f, 0.0f, 1.0f, 0.0f, -100.0f};
	// Each plane is four floats, normal then distance. The centre at x = 0 lies 10 behind the
	// first plane, more than the radius of 5, so the sphere is outside; at x = 6 it lies 4 behind
	// and still reaches through. The second plane, y >= -100, excludes neither.
	EXPECT_TRUE(SphereOutsidePlanes(planes, 2, Vector(0.0f, 0.0f, 0.0f), 5.0f));
	EXPECT_FALSE(SphereOutsidePlanes(planes, 2, Vector(6.0f, 0.0f, 0.0f), 5.0f));
	// With no planes there is nothing to be outside of, even for a radius of 0.
	EXPECT_FALSE(SphereOutsidePlanes(planes, 0, Vector(0.0f, 0.0f, 0.0f), 0.0f));

	// A point in the camera plane (w 0) is behind: its values are thrown
	// 100000 times out.
	const Matrix4x4 saved = WorldToScreenMatrix();
	Matrix4x4 m{};
	m[0][0] = 1.0f;
	m[1][1] = 1.0f;
	m[3][2] = 1.0f; // w = z
	SetWorldToScreenMatrix(m);
	Vector screen;
	EXPECT_TRUE(WorldToScreenNormalized(Vector(2.0f, 3.0f, 0.0f), screen));
	// 2 and 3 times 100000; the true result still says "behind", so a caller has to test it before
	// using the values.
	EXPECT_EQ(screen, Vector(200000.0f, 300000.0f, 0.0f));
	EXPECT_FALSE(WorldToScreenNormalized(Vector(2.0f, 3.0f, 2.0f), screen));
	// Here w is 2, so x and y are divided by it: 2/2 = 1 and 3/2 = 1.5.
	EXPECT_EQ(screen, Vector(1.0f, 1.5f, 0.0f));

	// The engine's matrix replaces it when the engine has one; an engine
	// without one (or no engine) leaves the last one in place.
	IEngineClient *savedEngine = engine;
	CFakeEngineClient fake;
	engine = &fake;
	// The fake engine has no matrix yet, so the one set by hand must survive.
	RefreshWorldToScreenMatrix();
	EXPECT_TRUE(WorldToScreenMatrix().Equals(m));
	Matrix4x4 fromEngine{};
	fromEngine[0][0] = 2.0f;
	fromEngine[3][3] = 1.0f;
	fake.m_pWorldToScreen = &fromEngine;
	RefreshWorldToScreenMatrix();
	EXPECT_TRUE(WorldToScreenMatrix().Equals(fromEngine));
	engine = nullptr;
	RefreshWorldToScreenMatrix();
	EXPECT_TRUE(WorldToScreenMatrix().Equals(fromEngine));
	// The fake is a local object, so the global pointer must not keep its address past this test.
	engine = savedEngine;
	SetWorldToScreenMatrix(saved);
}

TEST(ViewRenderTest, VisibilityOverridesAreKeptAndExtraOriginsStopAt32)
{
	CViewRender renderer;
	// Eight more than fit: the surplus origins are dropped without an error, and the count stays
	// at the limit.
	for (int i = 0; i < 40; ++i)
		renderer.AddVisOrigin(Vector(static_cast<float>(i), 0.0f, 0.0f));
	EXPECT_TRUE(renderer.HasExtraVisOrigins());
	EXPECT_EQ(renderer.ExtraVisOriginCount(), CViewRender::MAX_EXTRA_VIS_ORIGINS);
	// Declared at test level, so the four floats stay valid for as long as the renderer may use
	// them.
	const float data[4] = {1.0f, 2.0f, 3.0f, 4.0f};
	renderer.SetVisOverride(data);
	renderer.SetNextRenderOption(12);
	renderer.DisableVis();
	EXPECT_TRUE(renderer.IsVisOverrideSet());
	// The value given to SetNextRenderOption is what ForcedViewLeaf reports; -1, checked below,
	// means none is forced.
	EXPECT_EQ(renderer.ForcedViewLeaf(), 12);
	// A frame starts with all of them reset.
	renderer.Render(ClientRect{0, 0, 64, 48});
	EXPECT_FALSE(renderer.HasExtraVisOrigins());
	EXPECT_EQ(renderer.ExtraVisOriginCount(), 0);
	EXPECT_FALSE(renderer.IsVisOverrideSet());
	EXPECT_FALSE(renderer.IsVisDisabled());
	EXPECT_EQ(renderer.ForcedViewLeaf(), -1);

	float start = 0.0f, end = 0.0f;
	renderer.GetCheapWaterDistances(start, end);
	// Nothing in this test sets the distances, so these are the ones a renderer starts with.
	EXPECT_EQ(start, 0.0f);
	EXPECT_EQ(end, 0.1f);
}

TEST(ViewRenderTest, PitchRecentringStoppedThisVeryTimeStaysStopped)
{
	CScopedTestGlobals globals(gpGlobals, 5.0f);
	CViewRender renderer;
	// The stop remembers the current time, 5.0. A start at that same time is refused, so the order
	// of calls within one frame cannot undo a stop; at 5.5 it takes effect.
	renderer.EndPitchRecenter();
	renderer.BeginPitchRecenter();
	EXPECT_TRUE(renderer.IsPitchDriftStopped());
	EXPECT_EQ(renderer.PitchDriftSpeed(), 0.0f);
	globals->m_flCurTime = 5.5f;
	renderer.BeginPitchRecenter();
	EXPECT_FALSE(renderer.IsPitchDriftStopped());
	// Once allowed, the drift starts at the speed held by v_centerspeed.
	EXPECT_EQ(renderer.PitchDriftSpeed(), v_centerspeed.GetFloat());
}

TEST(ViewRenderTest, TheLevelOverviewIsTheIntegerPartOfTheAspectTimesItsScale)
{
	// The overview line is printed when the view moves; the last printed
	// place is the library's. A frame at scale 2 first puts it elsewhere.
	CVarScope overview(cl_leveloverview, "2");
	{
		// This renderer is gone before the checked one is made, yet the last printed place
		// outlasts it, so the second frame is seen as a move.
		CViewRender elsewhere;
		elsewhere.Render(ClientRect{0, 0, 640, 480});
	}
	// Changed inside the scope opened above, which still restores the original value at the end.
	cl_leveloverview.SetStringValue("1");
	CViewRender renderer;
	// Capturing starts after the first frame, so only the second frame's line can match.
	CSpewCapture spew;
	renderer.Render(ClientRect{0, 0, 640, 480});
	const CViewSetupRecord *view = renderer.GetMainView();
	EXPECT_TRUE(view->ortho);
	// 640 / 480 x 1024 = 1365.33: the rectangle is 1365 wide, 1024 tall.
	EXPECT_EQ(view->orthoRight, 1365.0f);
	EXPECT_EQ(view->orthoTop, -1024.0f);
	// Half of 1365 is 682.5, cut to 682, and half of 1024 is 512: the origin is the top left
	// corner of a rectangle centred on the map's zero.
	EXPECT_EQ(view->origin.x, -682.0f);
	EXPECT_EQ(view->origin.y, 512.0f);
	EXPECT_EQ(view->angles, QAngle(90.0f, 90.0f, 0.0f));
	EXPECT_NE(spew.Text().find("Overview: scale 1.00, pos_x -682, pos_y 512\n"), std::string::npos);
}
