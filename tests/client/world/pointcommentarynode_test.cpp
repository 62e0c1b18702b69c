// The client's commentary node and its HUD panel: a node's start plays its
// sound to the local player from the node's start time and hands the node to
// the panel, a node without a sound is finished at once, a stop releases the
// panel only when it shows that node; the panel's count, bar, icon and
// colour, and the finish command it sends once per node when the bar fills.
#include "client/world/pointcommentarynode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudcommentary.h"
#include "client/player/baseplayer.h"
#include "convarscope.h"
#include "engine/ienginetrace.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "fakeengineclient.h"
#include "game_shared/sound/soundenvelope.h"
#include "host/sound/hostsound.h"
#include "panels/paneltesthost.h"
#include "recordingenginesound.h"
#include "testcvar.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

extern ConVar closecaption;
extern ConVar english;

namespace
{
// The scheme defines a single font, Default, 10 tall. SetUp loads it before the panel is made.
const char *const kScheme = R"("Scheme"
{
	"Fonts" { "Default" { "1" { "tall" "10" } } }
})";

// Only the HDR type varies between cases; the other answers are fixed.
class HardwareWithHDR final : public IMaterialSystemHardwareConfig
{
public:
	explicit HardwareWithHDR(HDRType_t type) : m_Type(type) {}
	int GetDXSupportLevel() const override { return 90; }
	bool SupportsPixelShaders_2_0() const override { return true; }
	HDRType_t GetHDRType() const override { return m_Type; }
	int MaxBlendMatrices() const override { return 4; }
	HDRType_t m_Type;
};

// Runs nodes and the real panel against fake engine, sound and convar services at world time 100.
// The fakes are members, so they exist before SetUp and outlive TearDown, where nodes and player
// are released.
class CommentaryNodeTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_Cvars.Add(&closecaption);
		m_Cvars.Add(&english);
		ASSERT_NE(System().Services().LoadScheme("ClientScheme", kScheme), 0u);
		m_pRenderBefore = render;
		// Without a view the sound has no view position to start from and falls back to the local
		// player. The old pointer returns in TearDown.
		render = nullptr;
		m_pHardwareBefore = g_pMaterialSystemHardwareConfig;
		g_pMaterialSystemHardwareConfig = nullptr;
		// The two durations differ, so an end time also tells which file was measured.
		m_Sound.m_Durations["commentary/node1.wav"] = 20.0f;
		m_Sound.m_Durations["commentary/node1_nohdr.wav"] = 10.0f;
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_pPanel = new CHudCommentary("CHudCommentary");
		m_pPanel->AttachToParent(Root());
		m_pPanel->PlaceAndResize(0, 0, 200, 40);
		// No test hands the panel to a node, so it has to be in the HUD before a node starts.
		gHUD.AppendElement(m_pPanel);
	}
	void TearDown() override
	{
		// Nodes go first, while the player, the panel and the sound fakes they may still refer to
		// exist.
		for (C_PointCommentaryNode *node : m_Nodes)
			node->ReleaseObject();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->ReleaseObject();
		ProcessDataChangedEvents();
		render = m_pRenderBefore;
		g_pMaterialSystemHardwareConfig = m_pHardwareBefore;
		PanelTestHost::TearDown();
	}
	C_PointCommentaryNode *MakeNode(const char *file = "commentary/node1.wav")
	{
		auto *node = new C_PointCommentaryNode;
		// The index grows with the list, 300 for the first node and 301 for the second, so nodes
		// of one test never share an entity index.
		node->InitNetworkedEntity(300 + static_cast<int>(m_Nodes.size()), 1);
		V_CopyString(node->m_iszCommentaryFile, file, sizeof(node->m_iszCommentaryFile));
		V_CopyString(node->m_iszSpeakers, "Ada Lovelace", sizeof(node->m_iszSpeakers));
		node->m_iNodeNumber = 1;
		node->m_iNodeNumberMax = 2;
		// The list owns the node until TearDown; a test must not release it.
		m_Nodes.push_back(node);
		return node;
	}
	// A network update that sets the node's state, as the client's receive
	// path runs it.
	static void Update(C_PointCommentaryNode *node, bool active, float startTime)
	{
		// The new values are written between the two calls, so the node can tell its state before
		// the update from the state after it. Setting the fields earlier would hide the change
		// from inactive to active.
		node->BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
		node->m_bActive = active;
		node->m_flStartTime = startTime;
		node->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	}
	int Count(CHostVGuiSurface::RecordKind kind)
	{
		int n = 0;
		for (const auto &record : Journal())
			n += record.m_Kind == kind;
		return n;
	}
	// The panel's frame at world time t.
	void PaintAt(float t)
	{
		// The clock moves before the frame runs, because the bar's fill is worked out from the
		// current time.
		m_Globals->m_flCurTime = t;
		RunFrame();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 100.0f, 0, 1};
	CFakeEngineClient m_Engine;
	CRecordingEngineSound m_Sound;
	CHostSoundEmitter m_Scripts;
	// Takes the addresses of the three fakes, so it is declared after them and, as members are
	// destroyed in reverse, ends before them.
	CScopedSoundServices<IEngineClient> m_Services{
		engine, &m_Engine, enginesound, &m_Sound, soundemitterbase, &m_Scripts};
	IVRenderView *m_pRenderBefore = nullptr;
	IMaterialSystemHardwareConfig *m_pHardwareBefore = nullptr;
	C_BasePlayer *m_pPlayer = nullptr;
	CHudCommentary *m_pPanel = nullptr;
	std::vector<C_PointCommentaryNode *> m_Nodes;
	CTestCvar m_Cvars;
	// m_Cvars must be declared above this scope, which holds its address. The two scopes below set
	// their values after it.
	CCvarScope m_CvarScope{&m_Cvars};
	// With captions off the panel draws itself, which the drawing tests need; the full-bar test
	// overrides this for each pass.
	CVarScope m_Captions{closecaption, "0"};
	CVarScope m_English{english, "1"};
};

TEST_F(CommentaryNodeTest, AStartPlaysTheSoundToTheLocalPlayerFromItsStartTimeAndShowsThePanel)
{
	C_PointCommentaryNode *node = MakeNode();
	// The start lies half a second before the clock's 100, so the expectations can tell the node's
	// start time from the current time.
	Update(node, true, 99.5f);

	ASSERT_NE(node->CommentarySound(), nullptr);
	// An assertion, since the next line takes the first element.
	ASSERT_EQ(m_Sound.m_Played.size(), 1u);
	const CRecordingEngineSound::Played &played = m_Sound.m_Played[0];
	EXPECT_EQ(played.m_Wave, "commentary/node1.wav");
	EXPECT_EQ(played.m_Recipients, std::vector<int>{1});
	// No view position and no view entity: from the local player, heard
	// everywhere, from the node's start.
	EXPECT_EQ(played.m_nEntity, 1);
	EXPECT_EQ(played.m_nChannel, 6);
	EXPECT_EQ(played.m_nLevel, 140);
	EXPECT_FLOAT_EQ(played.m_flSoundTime, 99.5f);

	EXPECT_TRUE(m_pPanel->ShowsNode(node));
	// Start plus the file's duration: 99.5 + 20 = 119.5. Using the clock instead would give 120.
	EXPECT_FLOAT_EQ(m_pPanel->m_flNodeEndTime, 99.5f + 20.0f);
	EXPECT_EQ(std::u16string(m_pPanel->SpeakerText()), u"Ada Lovelace");
	// The text holds a single backslash; the second is the escape.
	EXPECT_EQ(std::u16string(m_pPanel->CountText()), u"1 \\ 2");
	EXPECT_TRUE(m_Engine.m_ServerCommands.empty());

	// An update that changes only the start time does not start it again.
	Update(node, true, 50.0f);
	EXPECT_EQ(m_Sound.m_Played.size(), 1u);

	// The stop: the sound goes and the panel lets go.
	Update(node, false, 50.0f);
	EXPECT_EQ(node->CommentarySound(), nullptr);
	EXPECT_FALSE(m_pPanel->ShowsNode(node));
}

// The second row leaves the other file empty and falls back to the main one. The third names it,
// but on HDR hardware it is ignored.
TEST_F(CommentaryNodeTest, TheSoundWithoutHDRIsTheOtherFileOnlyWhenThereIsOne)
{
	const struct
	{
		HDRType_t hdr;
		const char *noHDR;
		const char *played;
	} cases[] = {
		{HDR_TYPE_NONE, "commentary/node1_nohdr.wav", "commentary/node1_nohdr.wav"},
		{HDR_TYPE_NONE, "", "commentary/node1.wav"},
		{HDR_TYPE_INTEGER, "commentary/node1_nohdr.wav", "commentary/node1.wav"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.played);
		HardwareWithHDR hardware(c.hdr);
		// The object lives for one pass of the loop, so the global is set back to null before the
		// pass ends.
		g_pMaterialSystemHardwareConfig = &hardware;
		C_PointCommentaryNode *node = MakeNode();
		V_CopyString(node->m_iszCommentaryFileNoHDR, c.noHDR, sizeof(node->m_iszCommentaryFileNoHDR));
		// Empties the record so that element 0 is this row's sound.
		m_Sound.m_Played.clear();
		Update(node, true, 100.0f);
		ASSERT_EQ(m_Sound.m_Played.size(), 1u);
		EXPECT_EQ(m_Sound.m_Played[0].m_Wave, c.played);
		Update(node, false, 100.0f);
		g_pMaterialSystemHardwareConfig = nullptr;
	}
}

// An empty file name leaves nothing to wait for: the finish command goes out during the update
// itself, exactly once, instead of when a bar fills.
TEST_F(CommentaryNodeTest, ANodeWithoutASoundIsFinishedAtOnceAndShowsNothing)
{
	C_PointCommentaryNode *node = MakeNode("");
	Update(node, true, 100.0f);
	EXPECT_EQ(m_Engine.m_ServerCommands, std::vector<std::string>{"commentary_finishnode\n"});
	EXPECT_TRUE(m_Sound.m_Played.empty());
	EXPECT_FALSE(m_pPanel->ShowsNode(node));
	EXPECT_EQ(node->CommentarySound(), nullptr);
}

TEST_F(CommentaryNodeTest, WithoutALocalPlayerANodeStaysSilent)
{
	// TearDown still releases the player through m_pPlayer, so only the static pointer is cleared
	// here.
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	C_PointCommentaryNode *node = MakeNode();
	Update(node, true, 100.0f);
	EXPECT_TRUE(m_Sound.m_Played.empty());
	EXPECT_FALSE(m_pPanel->ShowsNode(node));
}

TEST_F(CommentaryNodeTest, StoppingANodeLeavesThePanelOfAnotherNodeAlone)
{
	C_PointCommentaryNode *first = MakeNode();
	C_PointCommentaryNode *second = MakeNode();
	Update(first, true, 100.0f);
	// The second start takes the panel over from the first. The stop of the first must then end
	// its own sound and touch neither the panel nor the second's sound.
	Update(second, true, 100.0f);
	ASSERT_TRUE(m_pPanel->ShowsNode(second));
	Update(first, false, 100.0f);
	EXPECT_TRUE(m_pPanel->ShowsNode(second));
	EXPECT_EQ(first->CommentarySound(), nullptr);
	EXPECT_NE(second->CommentarySound(), nullptr);
}

TEST_F(CommentaryNodeTest, ANodeRestoredWhileActiveDropsItsSoundAndStartsAgainAtItsNextUpdate)
{
	C_PointCommentaryNode *node = MakeNode();
	Update(node, true, 100.0f);
	ASSERT_NE(node->CommentarySound(), nullptr);
	// This call stands for the restore: it drops the sound and sets the replay flag, since the
	// node is active.
	node->UpdatePartitionEntry();
	EXPECT_EQ(node->CommentarySound(), nullptr);
	EXPECT_TRUE(node->m_bReplayAfterRestore);
	m_Sound.m_Played.clear();
	// Active flag and start time are the same as before, so by itself this update would start
	// nothing; the replay flag makes it start, and is then cleared.
	Update(node, true, 100.0f);
	EXPECT_NE(node->CommentarySound(), nullptr);
	EXPECT_EQ(m_Sound.m_Played.size(), 1u);
	EXPECT_FALSE(node->m_bReplayAfterRestore);
}

TEST_F(CommentaryNodeTest, RaysNeverHitANode)
{
	C_PointCommentaryNode *node = MakeNode();
	CTraceRay ray;
	CTraceResult trace;
	// Every mask bit is set, so the miss cannot come from filtering by contents.
	EXPECT_FALSE(node->RayTestCollision(ray, 0xFFFFFFFF, trace));
}

// ---- The panel ----

TEST_F(CommentaryNodeTest, ThePanelDrawsTheBarTheTextsAndTheIconInOrangeAtItsOpacity)
{
	C_PointCommentaryNode *node = MakeNode();
	// The first layout writes the panel's default measures, so it has to run before the test's own
	// values or it would overwrite them.
	RunFrame(); // the layout's defaults first
	m_pPanel->m_iBarX = 10;
	m_pPanel->m_iBarY = 20;
	m_pPanel->m_iBarWide = 100;
	m_pPanel->m_iBarTall = 10;
	m_pPanel->m_iCountXFR = 8;
	// Started 5 s of 20 ago: shown at once at full opacity.
	m_pPanel->BeginNode(node, "Ada", 3, 12, 95.0f, 115.0f);
	EXPECT_EQ(m_pPanel->Opacity(), 255);
	EXPECT_EQ(std::u16string(m_pPanel->CountText()), u"3 \\ 12");
	PaintAt(100.0f);

	const Color orange(255, 170, 0, 255);
	std::vector<CHostVGuiSurface::DrawRecord> outlines, fills;
	int countRight = 0;
	// Filtering by the exact colour, alpha included, checks orange and full opacity at once: a
	// faded or differently coloured shape would be missing from the lists.
	for (const auto &record : Journal())
	{
		if (record.m_Kind == CHostVGuiSurface::RECORD_OUTLINE && record.m_Color == orange)
			outlines.push_back(record);
		if (record.m_Kind == CHostVGuiSurface::RECORD_FILL && record.m_Color == orange)
			fills.push_back(record);
		if (record.m_Kind == CHostVGuiSurface::RECORD_CHAR && record.m_Color == orange)
			countRight = std::max(countRight, record.m_FullX1);
	}
	ASSERT_EQ(outlines.size(), 1u);
	EXPECT_EQ(outlines[0].m_X0, 10);
	EXPECT_EQ(outlines[0].m_Y0, 20);
	EXPECT_EQ(outlines[0].m_X1, 110);
	EXPECT_EQ(outlines[0].m_Y1, 30);
	// A quarter of the bar, inside its 2-pixel margin.
	ASSERT_EQ(fills.size(), 1u);
	// Left edge 10 + 2 = 12. A quarter of 100 is 25, so the right edge is 10 + 25 - 2 = 33, and
	// the bottom is 20 + 10 - 2 = 28.
	EXPECT_EQ(fills[0].m_X0, 12);
	EXPECT_EQ(fills[0].m_X1, 10 + 25 - 2);
	EXPECT_EQ(fills[0].m_Y1, 28);
	// The count ends 8 pixels from the panel's right edge.
	EXPECT_EQ(countRight, 200 - 8);
	// The default icon corners (8, 8) and (8, 8) make no rectangle.
	EXPECT_EQ(Count(CHostVGuiSurface::RECORD_TEXTURE), 0);
	EXPECT_TRUE(m_Engine.m_ServerCommands.empty());
}

TEST_F(CommentaryNodeTest, AFullBarFinishesTheNodeOnceEvenWithCaptionsDrawingInstead)
{
	for (const char *captions : {"0", "1"})
	{
		SCOPED_TRACE(captions);
		// Overrides the fixture's setting for this pass only and is undone at its end.
		CVarScope scope(closecaption, captions);
		m_Engine.m_ServerCommands.clear();
		C_PointCommentaryNode *node = MakeNode();
		m_pPanel->BeginNode(node, "Ada", 1, 2, 100.0f, 102.0f);
		EXPECT_EQ(m_pPanel->DrawsOwnPanel(), captions[0] == '0');
		// One second of two: the bar is half full and nothing is sent yet.
		PaintAt(101.0f);
		EXPECT_TRUE(m_Engine.m_ServerCommands.empty());
		EXPECT_EQ(Count(CHostVGuiSurface::RECORD_OUTLINE) > 0, captions[0] == '0');
		PaintAt(102.0f);
		// A further frame after the bar has filled; the command list must still hold one entry,
		// because the panel let go of the node at 102.
		PaintAt(103.0f);
		EXPECT_EQ(m_Engine.m_ServerCommands, std::vector<std::string>{"commentary_finishnode\n"});
		EXPECT_FALSE(m_pPanel->ShowsNode(node));
	}
}

TEST_F(CommentaryNodeTest, ThePanelIgnoresANodeWithoutDurationAndForgetsItsNodeAtVideoStart)
{
	C_PointCommentaryNode *node = MakeNode();
	m_pPanel->BeginNode(node, "Ada", 1, 2, 100.0f, 100.0f);
	EXPECT_FALSE(m_pPanel->ShowsNode(node));
	// Start and end are equal, so the node was refused and the panel holds none, which is what
	// asking for null confirms.
	EXPECT_TRUE(m_pPanel->ShowsNode(nullptr));
	m_pPanel->BeginNode(node, "Ada", 1, 2, 100.0f, 110.0f);
	// Opacity is raised first, so the final refusal to draw must come from InitForVideoMode and
	// not from a panel that was still invisible.
	m_pPanel->SetOpacity(255.0f);
	m_pPanel->InitForVideoMode();
	EXPECT_TRUE(m_pPanel->ShowsNode(nullptr));
	EXPECT_FALSE(m_pPanel->WantsToDraw());
}
} // namespace
