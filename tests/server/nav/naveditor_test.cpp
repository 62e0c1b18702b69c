// The navigation editor: the listen-server host looks at the floor, marks
// and edits areas with the console commands, and hears their sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navtest.h"
#include "recordingoverlay.h"
#include "server/player/baseplayer.h"

namespace
{
// SetUp registers each of these scripts with a single wave named after the script plus ".wav",
// which lets Sounds() turn an emitted wave back into its script name.
const char *const kEditSounds[] = {"EDIT_MARK.Enable", "EDIT_MARK.Disable", "EDIT_MERGE.Enable", "EDIT_MERGE.Disable",
	"EDIT_SELECT_CORNER.MarkedArea", "EDIT_SELECT_CORNER.NoMarkedArea", "EDIT_CONNECT.Added", "EDIT_DELETE",
	"EDIT.ToggleAttribute", "EDIT_BEGIN_AREA.NotCreating", "EDIT_END_AREA.Creating", "EDIT_MOVE_CORNER.MarkedArea",
	"EDIT_SPLIT.MarkedArea", "EDIT_TOGGLE_PLACE_MODE"};

class NavEditorTest : public NavTest
{
protected:
	void SetUp() override
	{
		NavTest::SetUp();
		for (const char *sound : kEditSounds)
			m_Engine.AddSoundScript(sound, {std::string(sound) + ".wav"});
		m_Context.ReserveEdict(1);
		m_pHost = Make<CBasePlayer>("player");
		// Tests that don't move the host start with the cursor at (50, 50), the middle of the 100
		// by 100 area most of them add at the origin.
		LookDownAt(Vector(50, 50, 0));
	}
	// The host stands 64 above the point looking straight down.
	void LookDownAt(const Vector &point)
	{
		m_pHost->SetAbsoluteOrigin(point + Vector(0, 0, 64));
		Look(QAngle(90, 0, 0));
	}
	// The host's view angles (its eyes look along them).
	void Look(const QAngle &angles)
	{
		// The entity's angles and the player's view angles are separate fields, so both are set to
		// keep body and view in agreement.
		m_pHost->SetAbsoluteAngles(angles);
		m_pHost->pl.v_angle = angles;
	}
	// The sounds played since the last call.
	std::vector<std::string> Sounds()
	{
		std::vector<std::string> sounds;
		const auto &emitted = m_Engine.SoundsEmitted();
		// Starts at the first sound not yet reported. The last four characters, ".wav", are cut
		// off each name. Since a call also moves the mark forward, a test can call this and ignore
		// the result to discard earlier sounds.
		for (size_t i = m_nSoundsSeen; i < emitted.size(); ++i)
			sounds.push_back(emitted[i].wave.substr(0, emitted[i].wave.size() - 4));
		m_nSoundsSeen = emitted.size();
		return sounds;
	}

	CBasePlayer *m_pHost = nullptr;
	size_t m_nSoundsSeen = 0;
};
} // namespace

TEST_F(NavEditorTest, MarkingTheHighlightedAreaAndUnmarking)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	CNavArea *east = AddFlatArea(100, 0, 200, 100);
	// The link goes one way, from area to east, which is why marking area reports 1 connection and
	// marking east reports 0.
	area->ConnectTo(east, EAST);
	EXPECT_EQ(Nav({"nav_mark"}), "Marked Area is connected to 1 other Areas\n");
	EXPECT_EQ(Mesh().GetMarkedArea(), area);
	EXPECT_EQ(Mesh().GetHighlightedArea(), area);
	EXPECT_EQ(Sounds(), std::vector<std::string>{"EDIT_MARK.Disable"});
	EXPECT_EQ(Nav({"nav_mark"}), "Area unmarked.\n");
	EXPECT_EQ(Mesh().GetMarkedArea(), nullptr);
	EXPECT_EQ(Sounds(), std::vector<std::string>{"EDIT_MARK.Enable"});

	EXPECT_EQ(Nav({"nav_mark", std::to_string(east->m_id)}), "Marked Area is connected to 0 other Areas\n");
	EXPECT_EQ(Mesh().GetMarkedArea(), east);
	EXPECT_TRUE(Sounds().empty()) << "marking by id plays nothing";
	// The mark on east is dropped first, so the final check shows that id 0 marks nothing when
	// nothing was marked before.
	Nav({"nav_unmark"});
	EXPECT_EQ(Nav({"nav_mark", "0"}), "");
	EXPECT_EQ(Mesh().GetMarkedArea(), nullptr);
}

TEST_F(NavEditorTest, MergeWithTheSameAreaMarkedAndHighlightedGivesGuidance)
{
	AddFlatArea(0, 0, 100, 100);
	Nav({"nav_mark"});
	// Discards the sound of marking, so that the next check sees the merge's sound alone.
	Sounds();
	EXPECT_EQ(Nav({"nav_merge"}), "To merge, mark an area, highlight a second area, then invoke the merge command");
	EXPECT_EQ(Sounds(), std::vector<std::string>{"EDIT_MERGE.Disable"});
	EXPECT_EQ(Mesh().GetMarkedArea(), nullptr);
}

TEST_F(NavEditorTest, MergeJoinsTheMarkedAreaIntoTheHighlightedOne)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	AddFlatArea(0, 100, 100, 200);
	// The area at y 100 to 200 is marked and the one at y 0 to 100 is then highlighted. The
	// highlighted area must survive the merge and grow to y 200, while the marked one leaves the
	// list.
	LookDownAt(Vector(50, 150, 0));
	Nav({"nav_mark"});
	LookDownAt(Vector(50, 50, 0));
	Sounds();
	Nav({"nav_merge"});
	EXPECT_EQ(Sounds(), std::vector<std::string>{"EDIT_MERGE.Enable"});
	ASSERT_EQ(g_NavAreaList.Count(), 1);
	EXPECT_EQ(g_NavAreaList[0], area);
	EXPECT_FLOAT_EQ(area->m_seCorner.y, 200.0f);
}

TEST_F(NavEditorTest, CornerSelectionCyclesThroughTheFourCornersAndAll)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	Nav({"nav_mark"});
	// A fresh mark starts at 4, which stands for the whole area. Five selections give 0, 1, 2, 3
	// and 4 again, so the raise below acts on every corner.
	std::vector<int> corners = {Mesh().GetMarkedCorner()};
	for (int i = 0; i < 5; ++i)
	{
		Nav({"nav_corner_select"});
		corners.push_back(Mesh().GetMarkedCorner());
	}
	EXPECT_EQ(corners, (std::vector<int>{4, 0, 1, 2, 3, 4}));
	Nav({"nav_corner_raise"});
	// Two different corners are checked, because raising a single corner would leave the other at
	// 0.
	EXPECT_FLOAT_EQ(area->m_nwCorner.z, 1.0f) << "corner 4 raises the whole area";
	EXPECT_FLOAT_EQ(area->m_swHeight, 1.0f);
}

TEST_F(NavEditorTest, CommandsFromAnotherClientDoNothing)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	// The second player takes edict 2, and the 2 passed to Nav makes that client the sender of
	// each command.
	m_Context.ReserveEdict(2);
	Make<CBasePlayer>("player");
	for (const char *command : {"nav_mark", "nav_delete", "nav_crouch", "nav_generate", "nav_save", "nav_use_place"})
		EXPECT_EQ(Nav({command}, 2), "") << command;
	// The silent output above isn't enough, so the state each kind of command could have changed
	// is checked too: mark, area list, attributes, generation and sounds.
	EXPECT_EQ(Mesh().GetMarkedArea(), nullptr);
	EXPECT_EQ(g_NavAreaList.Count(), 1);
	EXPECT_EQ(area->m_attributes, 0);
	EXPECT_FALSE(Mesh().IsGenerating());
	EXPECT_TRUE(Sounds().empty());
}

TEST_F(NavEditorTest, ConnectMakesAOneWayLinkTowardsTheCursor)
{
	// The two areas don't touch: there is a gap from x 100 to 200. The side of the link therefore
	// follows from where the cursor lies, not from a shared edge.
	CNavArea *marked = AddFlatArea(0, 0, 100, 100);
	CNavArea *east = AddFlatArea(200, 0, 300, 100);
	Nav({"nav_mark"});
	LookDownAt(Vector(250, 50, 0));
	Nav({"nav_connect"});
	EXPECT_TRUE(marked->IsConnectedTo(east, EAST));
	EXPECT_FALSE(east->IsConnectedTo(marked, NUM_DIRECTIONS));
	EXPECT_EQ(Mesh().GetMarkedArea(), nullptr);
}

TEST_F(NavEditorTest, AttributesToggleAndDeletionRemovesTheHighlightedArea)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	Nav({"nav_jump"});
	Nav({"nav_transient"});
	// The two toggles set separate bits. The second nav_jump below must clear its own bit and
	// leave NAV_TRANSIENT in place.
	EXPECT_EQ(area->m_attributes, NAV_JUMP | NAV_TRANSIENT);
	EXPECT_EQ(Mesh().GetTransientAreas().Count(), 1);
	Nav({"nav_jump"});
	EXPECT_EQ(area->m_attributes, NAV_TRANSIENT);
	Sounds();
	Nav({"nav_delete"});
	EXPECT_EQ(Sounds(), std::vector<std::string>{"EDIT_DELETE"});
	EXPECT_EQ(g_NavAreaList.Count(), 0);
	// The transient list and the highlight hold pointers to the area, so deleting it must take it
	// out of both or they would point at freed memory.
	EXPECT_EQ(Mesh().GetTransientAreas().Count(), 0);
	EXPECT_EQ(Mesh().GetHighlightedArea(), nullptr);
}

TEST_F(NavEditorTest, AreasAreDrawnBetweenTwoCorners)
{
	LookDownAt(Vector(10, 20, 0));
	Nav({"nav_begin_area"});
	EXPECT_EQ(Mesh().GetEditMode(), NAV_EDIT_CREATING_AREA);
	// Run between the two corners on purpose: a guarded command must leave the half-made area and
	// the mark alone.
	Nav({"nav_mark"});
	EXPECT_EQ(Mesh().GetMarkedArea(), nullptr) << "guarded commands wait while an area is being made";
	LookDownAt(Vector(110, 70, 0));
	// The host has moved since the last command, so the cursor is brought up to date before the
	// second corner is taken from it.
	Mesh().UpdateEditCursor();
	Nav({"nav_end_area"});
	EXPECT_EQ(Mesh().GetEditMode(), NAV_EDIT_NORMAL);
	ASSERT_EQ(g_NavAreaList.Count(), 1);
	// The cursor: where the view meets the floor (1/32 above it).
	for (int axis = 0; axis < 3; ++axis)
	{
		// The tolerance of 0.05 leaves room for the cursor's height of 1/32, about 0.031, above
		// the floor.
		EXPECT_NEAR(g_NavAreaList[0]->m_nwCorner[axis], Vector(10, 20, 0)[axis], 0.05f);
		EXPECT_NEAR(g_NavAreaList[0]->m_seCorner[axis], Vector(110, 70, 0)[axis], 0.05f);
	}
	EXPECT_EQ(Mesh().GetMarkedArea(), nullptr) << "no area was marked";
}

TEST_F(NavEditorTest, PlaceModeGuardsTheEditsAndPaints)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	Nav({"nav_set_place_mode", "1"});
	// Sent twice to show that the argument sets the mode. A plain toggle would have switched it
	// off again.
	Nav({"nav_set_place_mode", "1"});
	EXPECT_TRUE(Mesh().IsPlaceMode());
	Nav({"nav_crouch"});
	EXPECT_EQ(area->m_attributes, 0) << "attribute toggles wait in place mode";
	Nav({"nav_use_place", "bunker"});
	Nav({"nav_toggle_place_painting"});
	EXPECT_TRUE(Mesh().IsPlacePainting());
	// Switching painting on has already given the place in use to the area under the cursor, with
	// no further update. The name used above is place 3.
	EXPECT_EQ(area->m_place, 3u);
	Nav({"nav_set_place_mode", "0"});
	EXPECT_FALSE(Mesh().IsPlaceMode());
}

TEST_F(NavEditorTest, TheSplitLineFollowsTheViewAndSnapsToTheGrid)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	LookDownAt(Vector(40, 60, 0));
	// At a pitch of 89 instead of 90 the view keeps a small horizontal part, so the yaw decides
	// which way it points. The cursor moves by about one unit, too little to change the snapping.
	Look(QAngle(89, 0, 0));
	Mesh().UpdateEditCursor();
	EXPECT_TRUE(Mesh().IsSplitAlongX()) << "looking along x";
	// Looking along x, the line is placed by the cursor's y: 60 / 25 is 2.4, which rounds to 2 and
	// gives 50.
	EXPECT_FLOAT_EQ(Mesh().GetSplitCoordinate(), 50.0f);
	Look(QAngle(89, 90, 0));
	Mesh().UpdateEditCursor();
	EXPECT_FALSE(Mesh().IsSplitAlongX());
	Nav({"nav_split"});
	ASSERT_EQ(g_NavAreaList.Count(), 2);
	// Looking along y, the line is placed by x instead: 40 / 25 is 1.6, which rounds to 2 and
	// gives 50.
	EXPECT_FLOAT_EQ(g_NavAreaList[0]->m_seCorner.x, 50.0f) << "40 snapped to the 25-unit grid";
	// The split replaces the old area with two new ones, so a pointer to the old one must not be
	// used afterwards.
	EXPECT_FALSE(g_NavAreaList.HasElement(area));
}

TEST_F(NavEditorTest, DrawingShowsTheHighlightedAreaInformationOnTheFrameItIsHighlighted)
{
	CRecordingOverlay overlay;
	IDebugOverlay *saved = debugoverlay;
	// The recorder is local to this test, so the global pointer is put back at the end, before the
	// recorder goes out of scope.
	debugoverlay = &overlay;
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	area->m_place = 1;
	area->m_attributes = NAV_CROUCH | NAV_STAND;
	area->SetBlocked(true);
	ScopedNavVar edit(nav_edit, "1");
	ScopedNavVar info(nav_show_area_info, "0");
	Mesh().Update();
	EXPECT_EQ(Mesh().GetHighlightedArea(), area);
	std::vector<std::string> texts;
	for (const auto &text : overlay.m_Texts)
		texts.push_back(text.text);
	// The text is built from the id, the name of place 1, the two attributes and the blocked
	// state, each followed by a space.
	EXPECT_EQ(texts, std::vector<std::string>{"Area #" + std::to_string(area->m_id) + " Bridge CROUCH STAND BLOCKED \n"});
	EXPECT_FALSE(overlay.m_Lines.empty());
	// Emptied before the second frame, so that any text found afterwards was drawn in that frame.
	overlay.Reset();
	m_Engine.Globals().m_flCurTime += 0.015f;
	Mesh().Update();
	EXPECT_TRUE(overlay.m_Texts.empty()) << "with nav_show_area_info 0 only on the first frame";
	debugoverlay = saved;
}
