// The live-edit commands against a recording editor window: what they send,
// in which order, and what they change in the game for each answer; and the
// point the debug player aims at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/gameinterface.h"
#include "server/core/io/entitycommands.h"
#include "server/core/util/editorbridge.h"
#include "server/mapents/editorbridge.h"
#include "recordingeditorwindow.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tests/server/ai/npctest.h"

namespace
{
// An entity whose position the editor may change; solid type 1 makes it a
// brush model.
class CEditableEntity : public CBaseEntity
{
public:
	int GetCapabilityFlags() override { return CBaseEntity::GetCapabilityFlags() | FCAP_WCEDIT_POSITION; }
};

// The network manager's editing flags, the picker and the recorded entities are static or global
// state, so they outlive a test; SetUp and TearDown put them back so that no test inherits an
// editing mode or a half-finished edit.
class LiveEditTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		CAI_NetworkManager::SetNetworksLoaded(false);
		// The level's manager takes an edict past the client slot: edict 1
		// stays the player's.
		ReserveEdictPastClients();
		CAI_NetworkManager::CreateLevelNetwork();
		m_Context.Track(g_pNetworkManager);
		// Name and version are what the commands put into their first request, which the tests
		// expect as "map_check_version test_edit 7".
		m_Engine.Globals().m_pszMapName = "test_edit";
		m_Engine.Globals().m_nMapVersion = 7;
		m_Engine.SetEditMode(true);
	}
	void TearDown() override
	{
		// The hull is taken only to get hold of its pointer, so it is returned at once, and then
		// handed to the context, which looks after it like the other entities.
		if (CAI_TestHull *hull = CAI_TestHull::GetTestHull())
		{
			CAI_TestHull::ReturnTestHull();
			m_Context.Track(hull);
		}
		// 300 is the distance the air editing tests start from; a test that moved it would
		// otherwise shift the results of the next one.
		CAI_NetworkManager::gm_bEditingAir = false;
		CAI_NetworkManager::gm_bEditingLinks = false;
		CAI_NetworkManager::gm_flAirEditDistance = 300.0f;
		ResetPickerState();
		Editor_ClearRecordedEntities();
		CAI_NetworkManager::ResetLevelNetwork();
		NpcTest::TearDown();
	}
	// The command as the client of slot 1 runs it; what it printed.
	std::string Command(const std::string &command)
	{
		// Client index 0 is the player in slot 1. The index goes back to -1 afterwards, so a later
		// plain RunCommand is not taken for that client's.
		g_ServerGameClients.SetCommandSourceClient(0);
		const std::string printed = RunCommand({command});
		g_ServerGameClients.SetCommandSourceClient(-1);
		return printed;
	}
	// A ground node straight ahead of a player at the origin looking east.
	CAI_GraphNode *NodeAhead(int editorId)
	{
		// Height 64 is the player's eye height, so the node lies exactly on the level line of
		// sight. It is the first node of a fresh network, which is why tests may fetch it as node
		// 0.
		CAI_GraphNode *node = g_pLevelNetwork->AddNode(Vector(200, 0, 64), 0.0f);
		node->SetType(NODE_GROUND);
		// The editor's id is separate from the node's own index: requests carry the editor's
		// number, while the game's bookkeeping uses GetId().
		g_pNetworkManager->GetEditOps()->SetWorldCraftID(node->GetId(), editorId);
		return node;
	}

	// Keeps the requests in the order they arrive. A request whose name stands in m_Refused is
	// answered with a failure, and Close() makes the editor look as if it were not running.
	CRecordingEditorWindow m_Editor;
};

TEST_F(LiveEditTest, OutsideEditModeEveryCommandIsSilentAndSendsNothing)
{
	m_Engine.SetEditMode(false);
	MakePlayer(Vector(0, 0, 0));
	// Player and node are in place so that a command which ignored the mode would have something
	// to delete or send.
	NodeAhead(5);
	for (const char *command : {"wc_create", "wc_destroy", "wc_destroy_undo", "wc_air_node_edit",
			 "wc_air_edit_further", "wc_air_edit_nearer", "wc_link_edit", "wc_update_safe_entities"})
		EXPECT_EQ(Command(command), "") << command;
	EXPECT_TRUE(m_Editor.m_Requests.empty());
	EXPECT_FALSE(CAI_NetworkManager::gm_bEditingAir);
	EXPECT_FALSE(CAI_NetworkManager::gm_bEditingLinks);
	EXPECT_EQ(g_pLevelNetwork->GetNode(0)->GetType(), NODE_GROUND);
}

TEST_F(LiveEditTest, UpdateEntityPrintsAndSendsOnlyInEditMode)
{
	ConVar *developer = static_cast<ConVar *>(ConVar_FindCommandBase("developer"));
	ASSERT_NE(developer, nullptr);
	// The variable is shared by the whole process, so it is set back at the end; the checks in
	// between are EXPECTs, which let the test run on to that line even when they fail.
	developer->SetIntValue(1);
	CEditableEntity *prop = Make<CEditableEntity>("prop_edit", "crate");
	prop->SetAbsoluteOrigin(Vector(10, 20, 30));
	Editor_RecordEntity(prop);

	m_Engine.SetEditMode(false);
	EXPECT_EQ(RunCommand({"wc_update_entity", "crate"}), "");
	EXPECT_TRUE(m_Editor.m_Requests.empty());

	m_Engine.SetEditMode(true);
	EXPECT_EQ(RunCommand({"wc_update_entity", "crate"}),
		"prop_edit\n   origin 10.000000 20.000000 30.000000\n   angles 0.000000 0.000000 0.000000\n");
	// Both are sent although neither has changed since the entity was recorded.
	EXPECT_EQ(m_Editor.m_Requests.size(), 2u) << "its angles and its origin";
	developer->SetIntValue(0);
}

TEST_F(LiveEditTest, AirDistanceMovesOnlyInAirModeAndLinkEditWaitsForTheRebuild)
{
	Command("wc_air_edit_further");
	EXPECT_EQ(CAI_NetworkManager::gm_flAirEditDistance, 300.0f);
	Command("wc_air_node_edit");
	ASSERT_TRUE(CAI_NetworkManager::gm_bEditingAir);
	Command("wc_air_edit_further");
	Command("wc_air_edit_further");
	Command("wc_air_edit_nearer");
	// Two steps out and one back from 300 give 310, a step of 10 each way; the first command,
	// given outside air mode, added nothing.
	EXPECT_EQ(CAI_NetworkManager::gm_flAirEditDistance, 310.0f);

	Command("wc_link_edit");
	EXPECT_TRUE(CAI_NetworkManager::gm_bEditingLinks);
	Command("wc_link_edit");
	EXPECT_FALSE(CAI_NetworkManager::gm_bEditingLinks);
	// Link editing is off at this point, so the next command would switch it on if the changed
	// graph did not hold it back.
	g_pNetworkManager->GraphChanged();
	Command("wc_link_edit");
	EXPECT_FALSE(CAI_NetworkManager::gm_bEditingLinks) << "a graph waiting for its rebuild has no link editing";
	EXPECT_TRUE(m_Editor.m_Requests.empty()) << "none of these asks the editor";
}

TEST_F(LiveEditTest, AFailedVersionCheckAbortsAndDisconnects)
{
	MakePlayer(Vector(0, 0, 0));
	NodeAhead(5);
	m_Editor.m_Refused = {"map_check_version"};
	EXPECT_EQ(Command("wc_destroy"), "\nAborting map_edit\nWC/Engine map versions different...\n\n");
	// The version check goes out first and its refusal ends the command: no node_delete follows
	// and the node keeps its type.
	EXPECT_EQ(m_Editor.m_Requests, (std::vector<std::string>{"map_check_version test_edit 7"}));
	EXPECT_EQ(m_Engine.ServerCommands(), (std::vector<std::string>{"disconnect\n"}));
	EXPECT_EQ(g_pLevelNetwork->GetNode(0)->GetType(), NODE_GROUND);

	// A closed window gives a different message from a refused version, but ends in the same way,
	// with a second disconnect.
	m_Editor.Close();
	EXPECT_EQ(Command("wc_destroy_undo"), "\nAborting map_edit\nVavedodori not running...\n\n");
	EXPECT_EQ(m_Engine.ServerCommands().size(), 2u);
}

TEST_F(LiveEditTest, DestroyMarksTheNodeDeletedAndUndoBringsItBack)
{
	MakePlayer(Vector(0, 0, 0));
	CAI_GraphNode *node = NodeAhead(5);

	// Only the deletion is refused here; the version check passes, so the command gets as far as
	// asking. The game's node may change only after the editor has agreed, or the two would
	// disagree about the map.
	m_Editor.m_Refused = {"node_delete"};
	EXPECT_EQ(Command("wc_destroy"), "Vavedodori failed on deletion...\n");
	EXPECT_EQ(node->GetType(), NODE_GROUND) << "a refusal changes nothing";

	m_Editor.m_Refused.clear();
	m_Editor.m_Requests.clear();
	Command("wc_destroy");
	EXPECT_EQ(m_Editor.m_Requests, (std::vector<std::string>{"map_check_version test_edit 7", "node_delete 5"}));
	// The node stays in the network under its index and is only marked, which is what lets undo
	// revive the same object.
	EXPECT_EQ(node->GetType(), NODE_DELETED);
	EXPECT_EQ(CAI_NetworkManager::gm_iLastDeletedNode, node->GetId());
	EXPECT_TRUE(g_pNetworkManager->GetEditOps()->m_debugNetOverlays & bits_debugNeedRebuild);

	m_Editor.m_Requests.clear();
	Command("wc_destroy_undo");
	// Undo sends the class, the old editor id 5 and the node's position, so that the editor's new
	// entity matches the node the game still has.
	EXPECT_EQ(m_Editor.m_Requests,
		(std::vector<std::string>{"map_check_version test_edit 7", "node_create info_node 5 200 0 64"}));
	EXPECT_EQ(node->GetType(), NODE_GROUND);
	EXPECT_EQ(CAI_NetworkManager::gm_iLastDeletedNode, -1);
	m_Editor.m_Requests.clear();
	// The remembered id is -1 after one undo. The version is still checked before the command
	// finds nothing to do.
	Command("wc_destroy_undo");
	EXPECT_EQ(m_Editor.m_Requests, (std::vector<std::string>{"map_check_version test_edit 7"})) << "nothing left to undo";
}

TEST_F(LiveEditTest, CreateGivesThePlayerItsBoxAndTheTestHullBackOnEveryWayOut)
{
	CBasePlayer *player = MakePlayer(Vector(0, 0, 0));
	// The aim hits nothing: the placement is rejected after the version check.
	Command("wc_create");
	EXPECT_EQ(m_Editor.m_Requests, (std::vector<std::string>{"map_check_version test_edit 7"}));
	// The player must be a solid box again even though the placement failed; left non-solid, it
	// would stay so for the rest of the game.
	EXPECT_EQ(player->CollisionProp()->SolidKind(), SOLID_BBOX);
	EXPECT_FALSE(player->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID);
	// Capturing starts before the hull is taken, because taking it is the moment a hull still out
	// would be reported.
	CSpewCapture spew;
	ASSERT_NE(CAI_TestHull::GetTestHull(), nullptr);
	EXPECT_FALSE(spew.Contains("never returned")) << "the placement gave the hull back";
	// Returned here because TearDown takes the hull once more.
	CAI_TestHull::ReturnTestHull();
}

TEST_F(LiveEditTest, UpdatesNameTheEntityByItsRecordedClassAndOrigin)
{
	CEditableEntity *prop = Make<CEditableEntity>("prop_edit", "crate");
	prop->SetAbsoluteOrigin(Vector(10, 20, 30));
	Editor_RecordEntity(prop);
	// Moved after recording, so the two places differ: the request must find the entity by the old
	// origin, x 10, and carry the new one, x 11, as the value.
	prop->SetAbsoluteOrigin(Vector(11, 20, 30));
	prop->SetAbsoluteAngles(QAngle(0, 90, 0));
	EXPECT_TRUE(NWCEdit::UpdateEntityPosition(prop));
	EXPECT_EQ(m_Editor.m_Requests,
		(std::vector<std::string>{
			"entity_set_keyvalue prop_edit 10.000000 20.000000 30.000000 \"angles\" \"0.000000 90.000000 0.000000\"",
			"entity_set_keyvalue prop_edit 10.000000 20.000000 30.000000 \"origin\" \"11.000000 20.000000 30.000000\""}));

	// Recorded again: the next update names the new place. A brush model only
	// moved sends its origin alone.
	m_Editor.m_Requests.clear();
	prop->CollisionProp()->SetSolidKind(SOLID_BSP);
	prop->SetAbsoluteOrigin(Vector(12, 20, 30));
	EXPECT_TRUE(NWCEdit::UpdateEntityPosition(prop));
	EXPECT_EQ(m_Editor.m_Requests,
		(std::vector<std::string>{
			"entity_set_keyvalue prop_edit 11.000000 20.000000 30.000000 \"origin\" \"12.000000 20.000000 30.000000\""}));

	// Without the capability it is only printed.
	m_Editor.m_Requests.clear();
	CBaseEntity *plain = Make<CBaseEntity>("info_target", "plain");
	EXPECT_FALSE(NWCEdit::UpdateEntityPosition(plain));
	EXPECT_TRUE(m_Editor.m_Requests.empty());
}
TEST_F(LiveEditTest, TheAimedPositionIsWhereTheDebugPlayersViewMeetsTheWorldOrTheAirNodePoint)
{
	// The top of the box is at height 0 and serves as the floor.
	CTestWorld world("box -512 -512 -64 512 512 0\n");
	ASSERT_EQ(world.Problems(), 0);
	// Eye at (0, 0, 64).
	CBasePlayer *player = MakePlayer(Vector(0, 0, 0));
	// From an eye at height 64, a pitch of 45 degrees down meets the floor 64 units ahead. In air
	// mode the 300 units are measured horizontally: at 45 degrees the point also drops 300, to 64
	// - 300 = -236, which is below the floor, so the world does not stop it.
	struct Case
	{
		const char *what;
		bool debugPlayer, air;
		float pitch;
		Vector expected;
	} cases[] = {
		{"not the debug player: the zero vector", false, false, 45.0f, Vector(0, 0, 0)},
		{"down and ahead: the floor 64 units on", true, false, 45.0f, Vector(64, 0, 0)},
		{"air nodes: 300 units out along the view", true, true, 0.0f, Vector(300, 0, 64)},
		{"air nodes looking down: 300 units out horizontally", true, true, 45.0f, Vector(300, 0, -236)},
	};
	for (const Case &c : cases)
	{
		ResetPickerState();
		if (c.debugPlayer)
			Command("picker");
		ASSERT_EQ(UTIL_DebugPlayer(), c.debugPlayer ? player : nullptr) << c.what;
		CAI_NetworkManager::gm_bEditingAir = c.air;
		player->pl.v_angle = QAngle(c.pitch, 0, 0);
		// Starts as something other than zero, so that the first case shows the zero vector really
		// being written.
		Vector aimed(1, 2, 3);
		DebugAimedPosition(aimed);
		// Traces stop just short of the surface they meet.
		EXPECT_NEAR(aimed.x, c.expected.x, 0.1f) << c.what;
		EXPECT_NEAR(aimed.y, c.expected.y, 0.1f) << c.what;
		EXPECT_NEAR(aimed.z, c.expected.z, 0.1f) << c.what;
	}
}
} // namespace
