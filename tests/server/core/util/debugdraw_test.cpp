// The debug drawing family: culling against the listen server's player,
// arrows, tick-marked lines, persistent lines, the ground probe, the aim
// overlays and "clear_debug_overlays".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entitytest.h"
#include "recordingoverlay.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/io/entitycommands.h"
#include "server/core/util/debugdraw.h"
#include "server/player/baseplayer.h"
#include "testworld.h"
#include "tier1/convar.h"

namespace
{
// Calls the drawing functions and checks which primitives reach a recording overlay. SetUp points
// the global debugoverlay at the fixture's own recorder, so what is drawn collects in its lists of
// lines, triangles, texts and boxes until Reset empties them. Lines, triangles and texts are
// culled against the player that MakeViewer puts in slot 1, so tests of those make the viewer
// first, while boxes need none. The tick-marked lines and aim overlays need more: a debug player,
// which MakeViewer(true) sets up by running "picker" as that client.
class DebugDrawTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 1;
		m_pSavedOverlay = debugoverlay;
		debugoverlay = &m_Overlay;
	}
	void TearDown() override
	{
		// The global must stop pointing at m_Overlay before the fixture that owns it is destroyed.
		debugoverlay = m_pSavedOverlay;
		// The picker's state outlives the test's entities. Left on, it would upset a later test
		// that expects to start without a debug player.
		ResetPickerState();
		EntityTest::TearDown();
	}
	// The listen server's player at the origin, looking along +x; with
	// asDebugPlayer also the debug player (it turns the picker on).
	CBasePlayer *MakeViewer(bool asDebugPlayer = false)
	{
		// The edict is reserved before the player is made so that the player lands in slot 1, the
		// single client slot set in SetUp.
		m_Context.ReserveEdict(1);
		CBasePlayer *player = m_Context.Make<CBasePlayer>("player", "viewer");
		if (asDebugPlayer)
		{
			// The command source counts clients from 0, so 0 is the player in slot 1. The picker
			// command has to run on that client's behalf to make it the debug player; -1
			// afterwards means no client again.
			g_ServerGameClients.SetCommandSourceClient(0);
			static_cast<ConCommand *>(ConVar_FindCommandBase("picker"))->Run();
			g_ServerGameClients.SetCommandSourceClient(-1);
		}
		return player;
	}

	CRecordingOverlay m_Overlay;
	IDebugOverlay *m_pSavedOverlay = nullptr;
};
} // namespace

TEST_F(DebugDrawTest, LinesFarOrBehindTheViewerAreDropped)
{
	// Both ends would be near and ahead of a viewer at the origin, so the missing viewer is the
	// only reason for the drop.
	DebugDraw::Line(Vector(100, 0, 0), Vector(200, 0, 0), 255, 0, 0, true, 1.0f);
	EXPECT_TRUE(m_Overlay.m_Lines.empty()) << "no viewer";

	MakeViewer();
	DebugDraw::Line(Vector(10000, 0, 0), Vector(0, 10000, 0), 255, 0, 0, true, 1.0f);
	EXPECT_TRUE(m_Overlay.m_Lines.empty()) << "both ends 10000 units away";
	DebugDraw::Line(Vector(10000, 0, 0), Vector(100, 0, 0), 1, 2, 3, true, 1.0f);
	ASSERT_EQ(m_Overlay.m_Lines.size(), 1u) << "one end near";
	EXPECT_EQ(m_Overlay.m_Lines[0].r + m_Overlay.m_Lines[0].g + m_Overlay.m_Lines[0].b, 6);
	// The viewer looks along +x, so x of -10 and -20 puts both ends behind. The recorder was not
	// reset, so the count stays at the 1 from before.
	DebugDraw::Line(Vector(-10, 5, 0), Vector(-20, -5, 0), 255, 0, 0, true, 1.0f);
	EXPECT_EQ(m_Overlay.m_Lines.size(), 1u) << "both ends behind";
	DebugDraw::Line(Vector(-10, 5, 0), Vector(20, -5, 0), 255, 0, 0, true, 1.0f);
	EXPECT_EQ(m_Overlay.m_Lines.size(), 2u) << "one end ahead";

	// All three corners have a negative x, so no corner is ahead of the viewer and the whole
	// triangle is dropped.
	DebugDraw::Triangle(Vector(-1, 0, 0), Vector(-2, 0, 0), Vector(-3, 1, 0), 1, 1, 1, 1, false, 0.0f);
	EXPECT_TRUE(m_Overlay.m_Triangles.empty());
	DebugDraw::Text(Vector(-50, 0, 0), "behind", false, 0.0f);
	DebugDraw::Text(Vector(50, 0, 0), "ahead", false, 0.0f);
	ASSERT_EQ(m_Overlay.m_Texts.size(), 1u);
	EXPECT_EQ(m_Overlay.m_Texts[0].text, "ahead");
}

TEST_F(DebugDrawTest, TextBehindAWallIsDroppedWhenVisibilityIsChecked)
{
	CTestWorld world("box 100 -64 -64 110 64 64\n");
	ASSERT_EQ(world.Problems(), 0);
	MakeViewer();
	// The wall fills x 100 to 110, so the sight line to x 200 crosses it and the one to x 50 ends
	// before it. Only the texts that pass true ask for this trace.
	DebugDraw::Text(Vector(200, 0, 0), "hidden", true, 0.0f);
	DebugDraw::Text(Vector(200, 0, 0), "shown", false, 0.0f);
	DebugDraw::Text(Vector(50, 0, 0), "near", true, 0.0f);
	ASSERT_EQ(m_Overlay.m_Texts.size(), 2u);
	EXPECT_EQ(m_Overlay.m_Texts[0].text, "shown");
	EXPECT_EQ(m_Overlay.m_Texts[1].text, "near");
}

TEST_F(DebugDrawTest, BoxesCarryTheirAngles)
{
	DebugDraw::Box(Vector(1, 2, 3), Vector(-1, -1, -1), Vector(1, 1, 1), 10, 20, 30, 40, 2.0f);
	// The direction (0, 5, 0) is not of unit length: only its heading counts, and +y is a yaw of
	// 90.
	DebugDraw::BoxAlongDirection(Vector(0, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1), Vector(0, 5, 0), 1, 2, 3, 4,
		0.0f);
	DebugDraw::SweptBox(Vector(0, 0, 0), Vector(10, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1), QAngle(0, 45, 0), 1,
		1, 1, 1, 0.5f);
	ASSERT_EQ(m_Overlay.m_Boxes.size(), 2u);
	EXPECT_EQ(m_Overlay.m_Boxes[0].origin, Vector(1, 2, 3));
	EXPECT_EQ(m_Overlay.m_Boxes[0].angles.y, 0.0f);
	EXPECT_EQ(m_Overlay.m_Boxes[0].a, 40);
	EXPECT_NEAR(m_Overlay.m_Boxes[1].angles.y, 90.0f, 1e-4);
	ASSERT_EQ(m_Overlay.m_SweptBoxes.size(), 1u);
	EXPECT_EQ(m_Overlay.m_SweptBoxes[0].angles.y, 45.0f);
	// Boxes are not culled: they draw without a viewer.
}

TEST_F(DebugDrawTest, CrossAxesAndFourLines)
{
	MakeViewer();
	// The size is the reach to each side of the centre: 5 around x 100 starts the first line at
	// 95, and the third ends at z 5.
	DebugDraw::Cross(Vector(100, 0, 0), 5.0f, 1, 2, 3, true, 0.0f);
	ASSERT_EQ(m_Overlay.m_Lines.size(), 3u);
	EXPECT_EQ(m_Overlay.m_Lines[0].from, Vector(95, 0, 0));
	EXPECT_EQ(m_Overlay.m_Lines[2].to, Vector(100, 0, 5));
	m_Overlay.Reset();

	// With zero angles forward is +x, right is -y and up is +z. The lines come in the order
	// forward, left, up, coloured red, green and blue.
	DebugDraw::Axes(Vector(100, 0, 0), QAngle(0, 0, 0), 10.0f, true, 0.0f);
	ASSERT_EQ(m_Overlay.m_Lines.size(), 3u);
	EXPECT_EQ(m_Overlay.m_Lines[0].to, Vector(110, 0, 0));
	EXPECT_EQ(m_Overlay.m_Lines[0].r, 255);
	EXPECT_NEAR(m_Overlay.m_Lines[1].to.y, 10.0f, 1e-4) << "-right is +y";
	EXPECT_EQ(m_Overlay.m_Lines[1].g, 255);
	EXPECT_NEAR(m_Overlay.m_Lines[2].to.z, 10.0f, 1e-4);
	EXPECT_EQ(m_Overlay.m_Lines[2].b, 255);
	m_Overlay.Reset();

	// The four lines are the box's diagonals, each joining opposite corners: the first goes from
	// 100 - 2 = 98 to 100 + 2 = 102 in x.
	DebugDraw::FourLines(Vector(100, 0, 0), Vector(-2, -2, -2), Vector(2, 2, 2), 9, 9, 9, true, 0.0f);
	ASSERT_EQ(m_Overlay.m_Lines.size(), 4u);
	EXPECT_EQ(m_Overlay.m_Lines[0].from, Vector(98, -2, -2));
	EXPECT_EQ(m_Overlay.m_Lines[0].to, Vector(102, 2, 2));
}

TEST_F(DebugDrawTest, ArrowsDrawSixLinesAndTheirFacesOnlyWithAlpha)
{
	MakeViewer();
	// Width 10 gives a shaft reaching 5 to each side and a head reaching 10, which begins 10 units
	// before the end, at x 190. The outline goes from the tail at y 5 round the tip to the tail at
	// y -5. Alpha 0 leaves out the faces.
	DebugDraw::HorizontalArrow(Vector(100, 0, 0), Vector(200, 0, 0), 10.0f, 255, 0, 0, 0, true, 0.0f);
	ASSERT_EQ(m_Overlay.m_Lines.size(), 6u);
	EXPECT_TRUE(m_Overlay.m_Triangles.empty());
	// Side d x up = (1,0,0) x (0,0,1) = (0,-1,0): P0 = S - h, the head's tip at E.
	EXPECT_EQ(m_Overlay.m_Lines[0].from, Vector(100, 5, 0));
	EXPECT_EQ(m_Overlay.m_Lines[0].to, Vector(190, 5, 0));
	EXPECT_EQ(m_Overlay.m_Lines[1].to, Vector(190, 10, 0));
	EXPECT_EQ(m_Overlay.m_Lines[2].to, Vector(200, 0, 0));
	EXPECT_EQ(m_Overlay.m_Lines[5].to, Vector(100, -5, 0));
	m_Overlay.Reset();

	// Yaw 0 and length 100 describe the same arrow as above; the alpha of 128 is what adds the
	// triangles.
	DebugDraw::YawArrow(Vector(100, 0, 0), 0.0f, 100.0f, 10.0f, 255, 0, 0, 128, true, 0.0f);
	EXPECT_EQ(m_Overlay.m_Lines.size(), 6u);
	EXPECT_EQ(m_Overlay.m_Triangles.size(), 6u);
	EXPECT_EQ(m_Overlay.m_Triangles[0].a, 128);
	m_Overlay.Reset();

	DebugDraw::VerticalArrow(Vector(100, 0, 0), Vector(200, 0, 0), 10.0f, 255, 0, 0, 0, true, 0.0f);
	ASSERT_EQ(m_Overlay.m_Lines.size(), 6u);
	EXPECT_NEAR(m_Overlay.m_Lines[0].from.z, -5.0f, 1e-4) << "turned about its direction";
}

TEST_F(DebugDrawTest, TickMarkedLinesLabelEveryNthTick)
{
	DebugDraw::TickMarkedLine(Vector(100, 0, 0), Vector(200, 0, 0), 24.0f, 2, 255, 0, 0, false, 0.0f);
	EXPECT_TRUE(m_Overlay.m_Lines.empty()) << "no debug player";

	MakeViewer(true);
	// 100 / 24 holds four whole steps, so the ticks stand at 0, 24, 48, 72 and 96 units along the
	// line.
	DebugDraw::TickMarkedLine(Vector(100, 0, 0), Vector(100, 100, 0), 24.0f, 2, 255, 0, 0, false, 0.0f);
	// The line and five ticks (j = 0 .. 4), every second one white and labelled.
	ASSERT_EQ(m_Overlay.m_Lines.size(), 6u);
	EXPECT_EQ(m_Overlay.m_Lines[0].to, Vector(100, 100, 0));
	// Tick 0 keeps the line's colour and gets no label, although 0 is a multiple of 2. Green tells
	// the two colours apart, as the line itself is pure red.
	const int whites[] = {0, 0, 1, 0, 1};
	for (int j = 0; j < 5; ++j)
	{
		// Entry 0 is the long line, so tick j is entry j + 1.
		const CRecordingOverlay::Line &tick = m_Overlay.m_Lines[j + 1];
		EXPECT_EQ(tick.g, whites[j] ? 255 : 0) << j;
		EXPECT_NEAR((tick.from + tick.to).y * 0.5f, 24.0f * j, 1e-3) << j;
		EXPECT_NEAR((tick.to - tick.from).Length(), 8.0f, 1e-3) << "4 units each side";
	}
	ASSERT_EQ(m_Overlay.m_Texts.size(), 2u);
	EXPECT_EQ(m_Overlay.m_Texts[0].text, "2");
	EXPECT_EQ(m_Overlay.m_Texts[1].text, "4");
}

TEST_F(DebugDrawTest, TheTicksCrossTheLineAndTheWayTheViewFacesNotTheBodysYaw)
{
	CBasePlayer *player = MakeViewer(true);
	// The view turned a quarter left of the entity's own yaw.
	player->pl.v_angle = QAngle(30.0f, 90.0f, 0.0f);
	// If the body's yaw of 0 were used, the ticks would run along y and their x would stay 0.
	player->SetAbsoluteAngles(QAngle(0.0f, 0.0f, 0.0f));
	// A length of 30 with a step of 24 gives ticks at 0 and 24 only.
	DebugDraw::TickMarkedLine(Vector(0, 100, 0), Vector(0, 100, 30), 24.0f, 5, 255, 0, 0, false, 0.0f);
	ASSERT_EQ(m_Overlay.m_Lines.size(), 3u) << "the line and two ticks";
	// Up the line across a view along +y: each tick runs from +x to -x.
	const CRecordingOverlay::Line &tick = m_Overlay.m_Lines[1];
	EXPECT_NEAR(tick.from.x, 4.0f, 1e-3);
	EXPECT_NEAR(tick.to.x, -4.0f, 1e-3);
	EXPECT_NEAR(tick.from.y, 100.0f, 1e-3);
	EXPECT_NEAR(tick.to.y, 100.0f, 1e-3);
}

TEST_F(DebugDrawTest, TheNewestTwentyPersistentLinesAreDrawn)
{
	MakeViewer();
	for (int i = 0; i < MAX_DEBUG_LINES + 1; ++i)
		AddDebugLine(Vector(100, static_cast<float>(i), 0), Vector(110, static_cast<float>(i), 0), true, false);
	DrawDebugLines();
	ASSERT_EQ(m_Overlay.m_Lines.size(), static_cast<size_t>(MAX_DEBUG_LINES));
	bool sawFirst = false, sawLast = false;
	for (const CRecordingOverlay::Line &line : m_Overlay.m_Lines)
	{
		sawFirst = sawFirst || line.from.y == 0.0f;
		sawLast = sawLast || line.from.y == static_cast<float>(MAX_DEBUG_LINES);
		// The lines last because DrawDebugLines draws the stored ones at each call, so the overlay
		// itself gets a duration of 0.
		EXPECT_EQ(line.duration, 0.0f);
	}
	EXPECT_FALSE(sawFirst) << "the 21st replaced the first";
	EXPECT_TRUE(sawLast);
}

TEST_F(DebugDrawTest, BlockedPersistentLinesAreRed)
{
	CTestWorld world("box 100 -64 -64 110 64 64\n");
	ASSERT_EQ(world.Problems(), 0);
	MakeViewer();
	// The store is shared between tests. Filling every slot replaces lines left by an earlier one,
	// so any recorded line, such as the last, can stand for them all.
	for (int i = 0; i < MAX_DEBUG_LINES; ++i)
		AddDebugLine(Vector(50, 0, 0), Vector(200, 0, 0), false, true);
	DrawDebugLines();
	ASSERT_FALSE(m_Overlay.m_Lines.empty());
	const CRecordingOverlay::Line &line = m_Overlay.m_Lines.back();
	EXPECT_EQ(line.r, 255);
	EXPECT_EQ(line.g, 0);
	EXPECT_EQ(line.b, 0);
	EXPECT_FALSE(line.noDepthTest);
}

TEST_F(DebugDrawTest, GroundHeightAndTheGroundCrossHair)
{
	CTestWorld world("box -512 -512 -64 512 512 0\n");
	ASSERT_EQ(world.Problems(), 0);
	EXPECT_NEAR(GroundHeightBelow(Vector(0, 0, 100)), 0.0f, 0.05f) << "traces stop just short of surfaces";
	// When nothing is hit the answer is the probe's lower end, here 2952, and not a failure value.
	EXPECT_EQ(GroundHeightBelow(Vector(0, 0, 5000)), 5000.0f - 2048.0f) << "nothing within 2048 units";

	CBasePlayer *player = MakeViewer(true);
	player->SetAbsoluteOrigin(Vector(0, 0, 64));
	player->pl.v_angle = QAngle(45, 0, 0);  // down and ahead
	DrawGroundCrossHair();
	ASSERT_EQ(m_Overlay.m_Lines.size(), 2u);
	// Looking 45 degrees down from z 64, the aim meets the floor 64 units ahead. The first arm
	// starts 6 units short of that, at 58, and lies 1 unit above the floor.
	EXPECT_NEAR(m_Overlay.m_Lines[0].from.x, 64.0f - 6.0f, 0.05f);
	EXPECT_NEAR(m_Overlay.m_Lines[0].from.z, 1.0f, 0.05f);
	EXPECT_EQ(m_Overlay.m_Lines[0].r, 255);
	EXPECT_FALSE(m_Overlay.m_Lines[0].noDepthTest);
	m_Overlay.Reset();

	player->pl.v_angle = QAngle(-45, 0, 0);  // up: no floor
	DrawGroundCrossHair();
	EXPECT_TRUE(m_Overlay.m_Lines.empty());
}

TEST_F(DebugDrawTest, ThePositioningOverlayMarksWhereTheDebugPlayerAims)
{
	// A floor, and a wall 100 units east of the player.
	CTestWorld world("box -512 -512 -64 512 512 0\n"
					 "box 100 -512 0 110 512 256\n");
	ASSERT_EQ(world.Problems(), 0);
	CBasePlayer *player = MakeViewer(true);
	player->SetAbsoluteOrigin(Vector(0, 0, 64));
	// From z 64 at 45 degrees down the aim meets the floor at x 64, before the wall at x 100. In
	// air mode the level aim gives a point 300 units ahead, and the wall does not stop it.
	struct Case
	{
		const char *what;
		bool air;
		float pitch;
		Vector aimed;      // the small box's centre
		int g, b;          // its colour after red 255
		bool rulers;       // the tick-marked lines come first
	} cases[] = {
		{"aiming down at the floor: seen, white, measured", false, 45.0f, Vector(64, 0, 0), 255, 255, true},
		{"an air node point behind the wall: pink, unmeasured", true, 0.0f, Vector(300, 0, 64), 100, 100, false},
	};
	for (const Case &c : cases)
	{
		m_Overlay.Reset();
		CAI_NetworkManager::gm_bEditingAir = c.air;
		player->pl.v_angle = QAngle(c.pitch, 0, 0);
		DrawPositioningOverlay();
		// Put back before the checks, because a failed ASSERT leaves the test at once and would
		// keep this static flag set for later tests.
		CAI_NetworkManager::gm_bEditingAir = false;

		const std::vector<CRecordingOverlay::Line> &lines = m_Overlay.m_Lines;
		ASSERT_GE(lines.size(), 4u) << c.what;
		// The box's four lines are drawn last, so anything beyond four must be rulers.
		EXPECT_EQ(lines.size() > 4u, c.rulers) << c.what;
		// The box: four diagonals through the aimed point, drawn through walls.
		for (size_t i = lines.size() - 4; i < lines.size(); ++i)
		{
			// The middle of a diagonal is the box's centre whatever the box's size.
			const Vector centre = (lines[i].from + lines[i].to) * 0.5f;
			EXPECT_NEAR(centre.x, c.aimed.x, 0.1f) << c.what;
			EXPECT_NEAR(centre.y, c.aimed.y, 0.1f) << c.what;
			EXPECT_NEAR(centre.z, c.aimed.z, 0.1f) << c.what;
			EXPECT_EQ(lines[i].r, 255) << c.what;
			EXPECT_EQ(lines[i].g, c.g) << c.what;
			EXPECT_EQ(lines[i].b, c.b) << c.what;
			EXPECT_TRUE(lines[i].noDepthTest) << c.what;
		}
		if (c.rulers)
		{
			// The first ruler runs from the aimed point to the right.
			EXPECT_NEAR(lines[0].from.x, c.aimed.x, 0.1f);
			// Facing +x, right is -y, so a 400 unit ruler from y 0 ends at -400.
			EXPECT_NEAR(lines[0].to.y, -400.0f, 0.1f);
		}
	}
}

TEST_F(DebugDrawTest, ClearingOverlaysClearsEveryEntitysBits)
{
	CBaseEntity *entity = Make("prop_test");
	entity->m_debugOverlays = OVERLAY_TEXT_BIT | OVERLAY_BBOX_BIT;
	static_cast<ConCommand *>(ConVar_FindCommandBase("clear_debug_overlays"))->Run();
	EXPECT_EQ(entity->m_debugOverlays, 0);
	EXPECT_EQ(m_Overlay.m_nClears, 1);

	// TearDown restores the saved pointer whatever is stored here. The recorder's count staying at
	// 1 shows that the second command did not reach it.
	debugoverlay = nullptr;  // without an overlay nothing is drawn
	DebugDraw::Box(Vector(0, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1), 1, 1, 1, 1, 0.0f);
	DebugDraw::Grid(Vector(0, 0, 0));
	static_cast<ConCommand *>(ConVar_FindCommandBase("clear_debug_overlays"))->Run();
	EXPECT_EQ(m_Overlay.m_nClears, 1);
}
