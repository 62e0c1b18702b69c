// Hints: the directory's searches and their criteria, locks, the field of
// view, the flags read from text, node entities that make hints, the hint
// commands and the hints' display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/net/clientconnections.h"
#include "server/core/gameinterface.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "tests/server/ai/npctest.h"

namespace
{
// An NPC that takes every hint.
class CHintUser : public CAI_BaseNPC
{
public:
	bool AcceptsHint(CAI_Hint *) override { return true; }
};

// Hints are made through the directory rather than the test context, so the fixture collects them
// from the directory when a test ends.
class HintTest : public NpcTest
{
protected:
	void TearDown() override
	{
		const CUtlVector<CAI_Hint *> &hints = CAI_HintDirectory::AllHints();
		// Reading the directory's own list also catches hints that a console command or a node
		// entity made. They must be tracked before the base teardown cleans up.
		for (int i = 0; i < hints.Count(); ++i)
			m_Context.Track(hints[i]);
		// The recent ring is shared by all tests. Left filled, it could offer the next test a hint
		// that no longer belongs to it.
		CAI_HintDirectory::ClearRecent();
		NpcTest::TearDown();
	}
	// Makes a hint that belongs to no node: both node ids are -1, since 0 would be a valid node.
	// The state range 1 to 3 lets NPCs in every state use it.
	CAI_Hint *Hint(const Vector &origin, int type, float yaw = 0.0f)
	{
		HintNodeData data = {};
		data.vecPosition = origin;
		data.nHintType = static_cast<short>(type);
		data.nNodeID = -1;
		data.nTargetWCNodeID = -1;
		data.minState = 1;
		data.maxState = 3;
		CAI_Hint *hint = CAI_HintDirectory::CreateHint(data);
		hint->SetAbsoluteAngles(QAngle(0.0f, yaw, 0.0f));
		return hint;
	}
};

TEST_F(HintTest, TheNearestOfEqualDistancesIsTheLastVisitedAndTheRecentRingAnswersFirst)
{
	// The hints lie 50, 20 and 20 units away. The last two tie and the third is expected, so an
	// equal distance replaces the best found so far.
	CHintUser *npc = MakeNpc<CHintUser>(Vector(0, 0, 0), 0.0f);
	Hint(Vector(50, 0, 0), 100);
	Hint(Vector(0, 20, 0), 100);
	CAI_Hint *third = Hint(Vector(-20, 0, 0), 100);
	HintSearchCriteria criteria;
	criteria.SetSingleType(100);
	criteria.SetFlag(HINTSEARCH_NEAREST);
	EXPECT_EQ(CAI_HintDirectory::FindHint(npc, npc->CurrentAbsOrigin(), criteria), third);

	// Without "nearest" the recent ring answers first: the hint just found,
	// not the first one filed (50 units away).
	HintSearchCriteria any;
	any.SetSingleType(100);
	EXPECT_EQ(CAI_HintDirectory::FindHint(npc, npc->CurrentAbsOrigin(), any), third);
	// Made after the searches above, since at 1 unit it would have won the nearest search.
	CAI_Hint *nearer = Hint(Vector(1, 0, 0), 100);

	// Other types, and a distance limit, find nothing.
	EXPECT_EQ(CAI_HintDirectory::FindHint(npc, 101, 0, 1000.0f), nullptr);
	// The nearest hint is 1 unit away, so a limit of 0.5 excludes them all, the recent one
	// included. A limit of 5 leaves just that hint, with the others at 20 and 50.
	EXPECT_EQ(CAI_HintDirectory::FindHint(npc, 100, HINTSEARCH_NEAREST, 0.5f), nullptr);
	EXPECT_EQ(CAI_HintDirectory::FindHint(npc, 100, HINTSEARCH_NEAREST, 5.0f), nearer);
}

TEST_F(HintTest, LocksStatesAndTheNpcsOwnConsentDecide)
{
	CHintUser *npc = MakeNpc<CHintUser>(Vector(0, 0, 0), 0.0f);
	CAI_BaseNPC *plain = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_Hint *hint = Hint(Vector(30, 0, 0), 100);
	HintSearchCriteria criteria;
	criteria.SetSingleType(100);
	criteria.SetFlag(HINTSEARCH_REPORT);

	// The base NPC accepts no hint; the search without an NPC does.
	EXPECT_FALSE(hint->MatchesCriteria(plain, criteria, Vector(0, 0, 0), nullptr));
	EXPECT_TRUE(hint->MatchesCriteria(nullptr, criteria, Vector(0, 0, 0), nullptr));

	// Held by another: locked until released, then for the reuse delay.
	EXPECT_TRUE(hint->AcquireLock(plain));
	// A lock has a single holder: a second NPC is refused and the first keeps the hint.
	EXPECT_FALSE(hint->AcquireLock(npc));
	EXPECT_TRUE(hint->IsHeldBy(plain));
	EXPECT_FALSE(hint->MatchesCriteria(npc, criteria, Vector(0, 0, 0), nullptr));
	// The last argument makes the match ignore the lock, so the same held hint now passes.
	EXPECT_TRUE(hint->MatchesCriteria(npc, criteria, Vector(0, 0, 0), nullptr, true));
	hint->ReleaseLock(2.0f);
	// Nobody holds the hint any more, yet it counts as locked until the 2 seconds are over. The
	// clock then moves 2.5 seconds, past that delay.
	EXPECT_TRUE(hint->IsLockedOrDisabled());
	SetTime(Now() + 2.5f);
	EXPECT_TRUE(hint->MatchesCriteria(npc, criteria, Vector(0, 0, 0), nullptr));

	// Disabled through its input: locked.
	inputdata_t data = {};
	hint->InputDisableHint(data);
	EXPECT_FALSE(hint->MatchesCriteria(npc, criteria, Vector(0, 0, 0), nullptr));
	hint->InputEnableHint(data);

	// States: 1 to 3 take every state, a narrower range only its own.
	npc->m_NPCState = 7;
	// State 7 lies outside 1 to 3 and still passes, because that full range is taken as no
	// restriction. With the minimum raised to 2 the range is really compared: 7 fails and alert
	// passes.
	EXPECT_TRUE(hint->MatchesCriteria(npc, criteria, Vector(0, 0, 0), nullptr));
	hint->m_NodeData.minState = 2;
	EXPECT_FALSE(hint->MatchesCriteria(npc, criteria, Vector(0, 0, 0), nullptr));
	npc->m_NPCState = NPC_STATE_ALERT;
	EXPECT_TRUE(hint->MatchesCriteria(npc, criteria, Vector(0, 0, 0), nullptr));
}

TEST_F(HintTest, AFieldOfViewOf90PassesThirtyDegreesOffAndRefusesFifty)
{
	CAI_Hint *hint = Hint(Vector(0, 0, 0), 100);
	// The key must be set before the spawn, so that the hint has its field of view when its spawn
	// code runs.
	hint->ApplyKeyValue("nodeFOV", "90");
	RunEntitySpawn(hint);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	// The 90 degrees are split evenly about the facing, 45 to each side. So 30 and -30 pass, while
	// 50 and the point straight behind fail.
	for (const auto &c : {std::pair<float, bool>{30.0f, true}, {50.0f, false}, {-30.0f, true}, {180.0f, false}})
	{
		const float radians = c.first * 0.017453292f;
		// Places the NPC on a circle of 100 units around the hint, which faces along +x, so the
		// angle is the NPC's bearing from it.
		npc->SetAbsoluteOrigin(Vector(100.0f * std::cos(radians), 100.0f * std::sin(radians), 0.0f));
		EXPECT_EQ(hint->NpcInFieldOfView(npc), c.second) << c.first;
	}
	// The NPC still stands directly behind the hint from the last case, the place a full circle
	// must now accept.
	hint->m_nodeFOV = 360.0f;
	EXPECT_TRUE(hint->NpcInFieldOfView(npc));
}

TEST_F(HintTest, FlagsFromTextAndTypeRanges)
{
	CSpewCapture spew;
	// Words are read without regard to case and their bits are combined: nearest is 2 and visible
	// is 1, which gives 3.
	EXPECT_EQ(CAI_HintDirectory::HintFlagsFromText("NEAREST visible"), 3);
	// Nearest and random exclude each other. The result keeps nearest alone and the conflict is
	// reported.
	EXPECT_EQ(CAI_HintDirectory::HintFlagsFromText("nearest random"), 2);
	EXPECT_TRUE(spew.Contains("HINTFLAGS:nearest random, inconsistent"));
	// NONE discards the flags read before it.
	EXPECT_EQ(CAI_HintDirectory::HintFlagsFromText("visible NONE"), 0);
	EXPECT_EQ(CAI_HintDirectory::HintFlagsFromText(""), 0);

	HintSearchCriteria criteria;
	// The ends are given in the wrong order and must be sorted. Both belong to the range, so 100
	// and 105 match and 106 doesn't.
	criteria.SetTypeRange(105, 100);
	EXPECT_TRUE(criteria.TypeMatches(100));
	EXPECT_TRUE(criteria.TypeMatches(105));
	EXPECT_FALSE(criteria.TypeMatches(106));
	EXPECT_STREQ(CAI_HintDirectory::TypeName(901), "Jump Override");
	EXPECT_STREQ(CAI_HintDirectory::TypeName(3), "Obsolete / Unused");
}

TEST_F(HintTest, ANodeHintEntityMakesAHintOnItsNode)
{
	CAI_NetworkManager::CreateLevelNetwork();
	m_Context.Track(g_pNetworkManager);
	// The network must count as not yet loaded when the entity spawns, because the test expects
	// the spawn to add a node to it.
	CAI_NetworkManager::SetNetworksLoaded(false);
	CNodeEnt *entity = m_Context.Make<CNodeEnt>("info_node_hint");
	entity->SetAbsoluteOrigin(Vector(40, 0, 0));
	entity->ApplyKeyValue("hinttype", "100");
	entity->ApplyKeyValue("Group", "squad");
	RunEntitySpawn(entity);
	ASSERT_EQ(g_pLevelNetwork->NumNodes(), 1);
	CAI_Hint *hint = g_pLevelNetwork->GetNode(0)->GetHint();
	ASSERT_NE(hint, nullptr);
	EXPECT_EQ(hint->HintType(), 100);
	EXPECT_EQ(hint->NodeId(), 0);
	EXPECT_STREQ(hint->HintGroup(), "squad");
	// A hint on a node takes its position from the node for the given hull, not from its own
	// origin.
	EXPECT_EQ(hint->PositionFor(HUMAN_HULL), g_pLevelNetwork->GetNode(0)->PositionForHull(HUMAN_HULL));
	// The fixture's teardown knows nothing of the network, so each test that creates one resets
	// it.
	CAI_NetworkManager::ResetLevelNetwork();
}

TEST_F(HintTest, DroppingAHintWithoutATypeListsTheTypes)
{
	MakePlayer(Vector(0, 0, 0));
	// The command acts for the client set here, the player just made. The setting is global and
	// goes back to -1 once the commands have run.
	g_ServerGameClients.SetCommandSourceClient(0);
	const std::string listing = RunCommand({"ai_drop_hint"});
	// A position of 0 means that the listing begins with this text.
	EXPECT_EQ(listing.find("Invalid hint type specified. Format: ai_drop_hint <hint type>\nValid hint types:\n"), 0u);
	int rows = 0;
	// Each type's row holds one " : ". The colons in the heading have no space before them and
	// aren't counted.
	for (size_t at = listing.find(" : "); at != std::string::npos; at = listing.find(" : ", at + 1))
		++rows;
	EXPECT_EQ(rows, 26);
	RunCommand({"ai_drop_hint", "13"});
	g_ServerGameClients.SetCommandSourceClient(-1);
	// One hint in total shows that the first call, without a type, printed its list and dropped
	// nothing.
	ASSERT_EQ(CAI_HintDirectory::AllHints().Count(), 1);
	CAI_Hint *dropped = CAI_HintDirectory::AllHints()[0];
	EXPECT_EQ(dropped->HintType(), 13);
	EXPECT_STREQ(dropped->GetEntityName(), "ai_drop_hint");
	EXPECT_TRUE(dropped->CanBeViewed());
}
} // namespace

namespace
{
TEST_F(HintTest, ARestoredHintFindsItsNodeByEditorId)
{
	CAI_NetworkManager::CreateLevelNetwork();
	m_Context.Track(g_pNetworkManager);
	CAI_GraphNode *node = g_pLevelNetwork->AddNode(Vector(64, 32, 0), 0.0f);
	// The editor id 5 is what ties the hint to its node across a restore; the node's index is
	// looked up from it.
	g_pNetworkManager->GetEditOps()->SetWorldCraftID(node->GetId(), 5);
	CAI_Hint *hint = Hint(Vector(0, 0, 0), 100);
	hint->m_NodeData.nWCNodeID = 5;
	hint->AfterRestore();
	EXPECT_EQ(hint->NodeId(), node->GetId());
	// The hint was made at the origin, so its new position shows that the restore moved it to the
	// node. The node must also point back at the hint.
	EXPECT_EQ(hint->CurrentAbsOrigin(), Vector(64, 32, 0));
	EXPECT_EQ(node->GetHint(), hint);

	CSpewCapture spew;
	CAI_Hint *lost = Hint(Vector(0, 0, 0), 100);
	lost->m_NodeData.nWCNodeID = 9;
	// The developer level is raised before the restore whose warning is checked below.
	dynamic_cast<ConVar *>(ConVar_FindCommandBase("developer"))->SetIntValue(1);
	lost->AfterRestore();
	EXPECT_EQ(lost->NodeId(), -1);
	EXPECT_TRUE(spew.Contains("Warning: AI hint has incorrect or no AI node\n"));
	CAI_NetworkManager::ResetLevelNetwork();
}
} // namespace

namespace
{
TEST_F(HintTest, TheDisplayColoursDisabledHeldDelayedAndFreeHints)
{
	CRecordingOverlay overlay;
	// The overlay is a global pointer, here aimed at a local object. It is put back right after
	// the drawing, before the first ASSERT, because a failed ASSERT returns at once and would
	// leave it dangling.
	IDebugOverlay *savedOverlay = debugoverlay;
	debugoverlay = &overlay;
	// The listen server's player at the origin looking along +x sees the
	// hints ahead of it.
	MakePlayer(Vector(0, 0, 0));
	CAI_BaseNPC *walker = MakeNpc(Vector(200, 0, 0), 0.0f, "walker");
	CAI_BaseNPC *corpse = MakeNpc(Vector(200, 100, 0), 0.0f, "corpse");
	corpse->m_lifeState = LIFE_DEAD;
	inputdata_t input = {};
	// The y coordinate identifies a case: each hint stands at x 100 with its own y, and the drawn
	// boxes are matched by that origin.
	struct Case
	{
		const char *what;
		float y;
		int r, g, b;
		bool held;   // the holder's name and a line to it
	} cases[] = {
		{"free", -100.0f, 0, 0, 255, false},
		{"in its reuse delay", -50.0f, 200, 150, 10, false},
		{"held by a live NPC", 0.0f, 255, 0, 0, true},
		{"disabled while held", 50.0f, 100, 100, 100, false},
		{"held by a dead NPC", 100.0f, 0, 0, 255, false},
		{"held during its reuse delay", 150.0f, 255, 0, 0, true},
	};
	Hint(Vector(100, -100, 0), 100);
	// The clock doesn't move in this test, so the 5 second delay is still running when the hints
	// are drawn.
	Hint(Vector(100, -50, 0), 100)->ReleaseLock(5.0f);
	Hint(Vector(100, 0, 0), 100)->AcquireLock(walker);
	// Both held and disabled: disabled must win, which also drops the holder's line and name.
	CAI_Hint *disabled = Hint(Vector(100, 50, 0), 100);
	disabled->AcquireLock(walker);
	disabled->InputDisableHint(input);
	// A dead holder counts as none, so this hint must look free although its lock was never
	// released.
	Hint(Vector(100, 100, 0), 100)->AcquireLock(corpse);
	CAI_Hint *delayed = Hint(Vector(100, 150, 0), 100);
	// Released first and then locked, so that the delay and the holder exist together. The
	// holder's red takes precedence over the delay's colour.
	delayed->ReleaseLock(5.0f);
	delayed->AcquireLock(walker);

	CAI_HintDirectory::DrawHintOverlays(2.5f);
	debugoverlay = savedOverlay;

	ASSERT_EQ(overlay.m_Boxes.size(), 6u);
	for (const Case &c : cases)
	{
		const Vector at(100.0f, c.y, 0.0f);
		const CRecordingOverlay::Box *box = nullptr;
		// Keeps the box whose origin matches and passes over the rest; no match leaves the pointer
		// null for the ASSERT below.
		for (const CRecordingOverlay::Box &drawn : overlay.m_Boxes)
			box = drawn.origin == at ? &drawn : box;
		ASSERT_NE(box, nullptr) << c.what;
		EXPECT_EQ(box->r, c.r) << c.what;
		EXPECT_EQ(box->g, c.g) << c.what;
		EXPECT_EQ(box->b, c.b) << c.what;
		EXPECT_EQ(box->mins, Vector(-3, -3, -3)) << c.what;
		EXPECT_EQ(box->maxs, Vector(3, 3, 3)) << c.what;
		EXPECT_EQ(box->duration, 2.5f) << c.what;

		// The facing line in the box's colour; a held hint's grey line to its
		// holder and the holder's name beside it.
		int facing = 0, toHolder = 0, names = 0;
		for (const CRecordingOverlay::Line &line : overlay.m_Lines)
		{
			if (line.from != at)
				continue;
			// The hints have yaw 0, so the facing line runs 12 units along +x.
			if (line.to == at + Vector(12, 0, 0) && line.r == c.r && line.g == c.g && line.b == c.b)
				++facing;
			if (line.to == walker->GetWorldCentre() && line.r == 128 && line.g == 128 && line.b == 128)
				++toHolder;
		}
		// Adds 1 for each text that has both the right place and the walker's name.
		for (const CRecordingOverlay::Text &text : overlay.m_Texts)
			names += text.position == at + Vector(6, 6, 6) && text.text == "walker";
		EXPECT_EQ(facing, 1) << c.what;
		EXPECT_EQ(toHolder, c.held ? 1 : 0) << c.what;
		EXPECT_EQ(names, c.held ? 1 : 0) << c.what;
	}
}
} // namespace
