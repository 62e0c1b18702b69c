// Commentary nodes: playback starts and stops with its outputs and commands
// (host commands from the map refused), a view position carries the view
// there in 2 s and back in as long as it played (at most 2 s) while
// movement is blocked, a stop cancels outputs still waiting, and a disabled
// node hides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commentarytest.h"
#include "tier0/dbg.h"

namespace
{
// Fixture for commentary nodes. MakeNode() sets the keys and activates the node, and Commands()
// shows what reached the client.
class PointCommentaryNodeTest : public CommentaryTest
{
protected:
	void SetUp() override
	{
		CommentaryTest::SetUp();
		// The mode is on before a test makes its first node.
		SetCommentaryMode(true);
	}
	CPointCommentaryNode *MakeNode(std::vector<std::pair<const char *, const char *>> keys, const char *name = "node")
	{
		auto *node = MakeLogic<CPointCommentaryNode>("point_commentary_node", 0, keys, name);
		node->ActivateOnLevelStart();
		return node;
	}
	// Drops the client number and keeps the order. The engine's list is not emptied, so later
	// checks count on from the earlier commands.
	std::vector<std::string> Commands()
	{
		std::vector<std::string> texts;
		for (const auto &[client, text] : m_Engine.ClientCommands())
			texts.push_back(text);
		return texts;
	}
};
} // namespace

TEST_F(PointCommentaryNodeTest, SpawnsTheDefaultModelAndAMapNodeKeepsNumberZero)
{
	CSpewCapture spew;
	CPointCommentaryNode *node = MakeNode({});
	EXPECT_STREQ(node->GetModelPath(), "models/extras/info_speech.mdl");
	EXPECT_EQ(node->m_iNodeNumber, 0);
	EXPECT_NE(Reported(spew).find("CPointCommentaryNode: node has no commentary file.\n"), std::string::npos)
		<< Reported(spew);
	EXPECT_TRUE(node->m_fEffects & EF_NOSHADOW);
}

TEST_F(PointCommentaryNodeTest, CommandsRunOneByOneAndHostCommandsAreRefused)
{
	// Commands are split at semicolons and line breaks, but not inside quotes, so echo "a;b" stays
	// whole. The check of names ignores leading blanks and case: "  BIND k kill" is refused too.
	CPointCommentaryNode *node = MakeNode({{"commentaryfile", "c.wav"},
		{"precommands", "sv_gravity 200; quit\nexec evil.cfg\necho \"a;b\"\n  BIND k kill"},
		{"postcommands", "screenshot x;sv_gravity 600"}});
	CSpewCapture spew;
	Input(node, "StartCommentary");
	// The closing command is sent last. Its return from the client tells that the commands before
	// it have been handled.
	EXPECT_EQ(Commands(), (std::vector<std::string>{"sv_gravity 200\n", "echo \"a;b\"\n", "commentary_cvarsnotchanging\n"}));
	EXPECT_TRUE(CommentarySystem().VariablesChanging()) << "until the client's answer arrives";
	EXPECT_EQ(Reported(spew),
		"Commentary: refused the host command \" quit\" of a commentary node.\n"
		"Commentary: refused the host command \"exec evil.cfg\" of a commentary node.\n"
		"Commentary: refused the host command \"  BIND k kill\" of a commentary node.\n");
	// No client answers here, so the test runs the answer itself.
	ConCommand *done = ConsoleCommand("commentary_cvarsnotchanging");
	ASSERT_NE(done, nullptr);
	done->Run();
	EXPECT_FALSE(CommentarySystem().VariablesChanging());

	ConsoleCommand("commentary_finishnode")->Run();
	EXPECT_FALSE(node->IsActive());
	EXPECT_EQ(Commands().size(), 5u);
	// Three commands came from the start, so index 3 is the first one after the finish. screenshot
	// stands before sv_gravity in the key, so finding sv_gravity here shows that it was left out.
	EXPECT_EQ(Commands()[3], "sv_gravity 600\n");
}

TEST_F(PointCommentaryNodeTest, AStopCancelsDelayedStartOutputs)
{
	CPointCommentaryNode *node = MakeNode({{"commentaryfile", "c.wav"},
		{"OnCommentaryStarted", "probe,TakeString,Late,1,-1"},
		{"OnCommentaryStopped", "probe,TakeString,Stopped,0,-1"}});
	Input(node, "StartCommentary");
	EXPECT_TRUE(node->IsActive());
	EXPECT_EQ(node->m_nSkin, 1);
	RunFor(0.5f);
	Input(node, "StartCommentary");   // ignored while it plays
	EXPECT_TRUE(node->IsActive());
	node->StopIfPlaying();
	// The start output was due 1 s after the start and the stop came at 0.5 s. Two more seconds
	// would bring it out if it were still waiting.
	RunFor(2.0f);
	EXPECT_EQ(Fired(), (Lines{"Stopped"}));
}

TEST_F(PointCommentaryNodeTest, AViewPositionMovesTheViewAndBlocksMovementUntilTheGlideBackEnds)
{
	CBaseEntity *spot = Make<CBaseEntity>("info_target", "spot");
	spot->SetAbsoluteOrigin(Vector(200, 0, 0));
	m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, 0));
	CPointCommentaryNode *node =
		MakeNode({{"commentaryfile", "c.wav"}, {"viewposition", "spot"},
			{"OnCommentaryStopped", "probe,TakeString,Stopped,0,-1"}});
	ASSERT_TRUE(node->ControlsView());
	Input(node, "StartCommentary");
	// The mover is looked up only after a short run, once the node has had time to make it.
	RunFor(0.015f);
	CBaseEntity *mover = node->m_hViewPositionMover.Get();
	ASSERT_NE(mover, nullptr);
	EXPECT_EQ(m_pPlayer->ViewEntity(), mover);
	CUserCmd command;
	Command(IN_FORWARD | IN_JUMP | IN_ATTACK, &command);
	// Attack stays, since only movement is blocked; jump counts as movement.
	EXPECT_EQ(command.buttons, IN_ATTACK) << "movement keys are dropped";
	EXPECT_EQ(command.forwardmove, 0.0f);

	RunFor(1.5f);
	const Vector eye = m_pPlayer->GetEyePoint();
	// The view glides evenly from the eye point, not from the player's origin, to x = 200. About
	// 1.5 s of the 2 s have passed, so it is 75 percent of the way, and the band allows 5 percent
	// on either side.
	EXPECT_GT(mover->CurrentAbsOrigin().x, eye.x + (200.0f - eye.x) * 0.70f);
	EXPECT_LT(mover->CurrentAbsOrigin().x, eye.x + (200.0f - eye.x) * 0.80f);
	node->StopIfPlaying();   // after about 1.5 s of playback: back in about 1.5 s
	EXPECT_TRUE(node->PreventsChangesWhileMoving());
	EXPECT_EQ(CommentarySystem().ActiveNode(), node) << "active until the glide back ends";
	// Still short of the 1.5 s that the way back takes, so the output and the player's own view
	// have to wait. The next 0.2 s carry it past the end.
	RunFor(1.4f);
	EXPECT_TRUE(Fired().empty());
	EXPECT_EQ(m_pPlayer->ViewEntity(), mover);
	RunFor(0.2f);
	EXPECT_EQ(Fired(), (Lines{"Stopped"}));
	EXPECT_EQ(m_pPlayer->ViewEntity(), nullptr);
	EXPECT_FALSE(node->PreventsChangesWhileMoving());
	EXPECT_EQ(CommentarySystem().ActiveNode(), nullptr);
	EXPECT_EQ(Command(IN_FORWARD), IN_FORWARD);
}

TEST_F(PointCommentaryNodeTest, PreventMovementBlocksOnlyWhileTheNodeIsActive)
{
	CPointCommentaryNode *node = MakeNode({{"commentaryfile", "c.wav"}, {"prevent_movement", "1"}});
	EXPECT_EQ(Command(IN_FORWARD), IN_FORWARD);
	Input(node, "StartCommentary");
	EXPECT_EQ(Command(IN_FORWARD | IN_DUCK), 0);
	node->StopIfPlaying();
	// This node has no view position, so there is no glide back and movement is free right after
	// the stop.
	EXPECT_EQ(Command(IN_FORWARD), IN_FORWARD);
}

TEST_F(PointCommentaryNodeTest, StartDisabledHidesUntilEnabled)
{
	CPointCommentaryNode *node = MakeNode({{"commentaryfile", "c.wav"}, {"start_disabled", "1"}});
	EXPECT_TRUE(node->m_fEffects & EF_NODRAW);
	CTraceRay ray;
	CTraceResult trace;
	// Even a mask with all bits set does not hit the node.
	EXPECT_FALSE(node->RayTestCollision(ray, 0xFFFFFFFF, trace)) << "ordinary traces pass through nodes";
	Input(node, "Enable");
	EXPECT_FALSE(node->m_fEffects & EF_NODRAW);
	Input(node, "StartCommentary");
	EXPECT_TRUE(node->IsActive()) << "inputs start a node whatever its visibility";
	// The node is still playing here, so hiding works on an active node too.
	Input(node, "Disable");
	EXPECT_TRUE(node->m_fEffects & EF_NODRAW);
}
