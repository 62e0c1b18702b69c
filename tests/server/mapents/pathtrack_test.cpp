// Path nodes: linking and the alternate branch, walking along a track (past
// its end, stopping at disabled nodes, the loop of coincident nodes),
// the nearest node of a chain, facing, and the corner's inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movertest.h"
#include "server/mapents/pathtrack.h"
#include "spewcapture.h"
#include "tier1/matrix3x4.h"

namespace
{
class PathTrackTest : public MoverTest
{
protected:
	// A null target or altpath means the key is left out, not that it is given empty.
	struct NodeSpec
	{
		const char *name, *target, *altpath;
		Vector origin;
		int spawnflags;
	};
	// Makes the nodes, then activates them all (linking).
	std::vector<CPathTrack *> Track(const std::vector<NodeSpec> &nodes)
	{
		// Two passes are needed because links are found by name: "a" may point to "b" before "b"
		// exists. Activating each node as it is made would find dead ends.
		std::vector<CPathTrack *> made;
		for (const NodeSpec &spec : nodes)
		{
			std::vector<std::pair<std::string, std::string>> keys;
			if (spec.target)
				keys.push_back({"target", spec.target});
			if (spec.altpath)
				keys.push_back({"altpath", spec.altpath});
			CPathTrack *node = Spawn<CPathTrack>("path_track", spec.name, keys);
			node->m_spawnflags = spec.spawnflags;
			// The nodes have no parent, so the absolute and local origins are set to the same
			// place to keep them in agreement.
			node->SetAbsoluteOrigin(spec.origin);
			node->AssignLocalOrigin(spec.origin);
			made.push_back(node);
		}
		for (CPathTrack *node : made)
			node->ActivateOnLevelStart();
		return made;
	}
};
} // namespace

TEST_F(PathTrackTest, WalkingAlongFollowsTheTrackAndExtendsPastItsEnd)
{
	std::vector<CPathTrack *> t = Track({{"a", "b", nullptr, Vector(0, 0, 0), 0}, {"b", "c", nullptr, Vector(100, 0, 0), 0},
		{"c", nullptr, nullptr, Vector(100, 100, 0), 0}});
	EXPECT_EQ(t[1]->PreviousTrack(), t[0]);
	Vector position(0, 0, 0);
	CPathTrack *after = nullptr;
	// 100 units reach b and the other 50 go toward c. The result is the last node reached, b, and
	// the extra argument receives the one ahead, c.
	EXPECT_EQ(t[0]->WalkAlong(position, 150.0f, false, &after), t[1]);
	EXPECT_EQ(position, Vector(100, 50, 0));
	EXPECT_EQ(after, t[2]);

	position = Vector(100, 0, 0);
	EXPECT_EQ(t[1]->WalkAlong(position, -60.0f, false), t[1]) << "backward along the previous link, short of a";
	EXPECT_NEAR(position.x, 40.0f, 1e-4f);

	position = Vector(0, 0, 0);
	// The track is 200 long, so 50 units are left over at c. They continue in the direction from b
	// to c, giving y = 150, and null tells that the end was passed.
	EXPECT_EQ(t[0]->WalkAlong(position, 250.0f, false), nullptr);
	EXPECT_EQ(position, Vector(100, 150, 0)) << "straight on past the last node";

	t[2]->ReceiveInput("DisablePath", nullptr, nullptr, variant_t(), 0);
	position = Vector(0, 0, 0);
	// The same distance with the third argument true, which makes the walk heed disabled nodes. It
	// ends at b, the last node before the disabled c.
	EXPECT_EQ(t[0]->WalkAlong(position, 250.0f, true), nullptr);
	EXPECT_EQ(position, Vector(100, 0, 0)) << "stops before the disabled node";
}

TEST_F(PathTrackTest, AlternateBranchTakesForwardOrWithFlag4BackwardWalkers)
{
	// Both a and alt lead to b, so b could take either as its previous node. The link from a, the
	// main path, must win.
	std::vector<CPathTrack *> t = Track({{"a", "b", "alt", Vector(0, 0, 0), 0}, {"b", nullptr, "alt", Vector(100, 0, 0), 0},
		{"alt", "b", nullptr, Vector(0, 100, 0), 0}, {"r", "a", "alt", Vector(-100, 0, 0), SF_PATH_ALTREVERSE}});
	EXPECT_EQ(t[1]->PreviousTrack(), t[0]) << "the rejoining branch did not overwrite the main previous link";
	EXPECT_EQ(t[0]->NextTrack(), t[1]);
	t[0]->ReceiveInput("EnableAlternatePath", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(t[0]->NextTrack(), t[2]);
	t[0]->ReceiveInput("ToggleAlternatePath", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(t[0]->NextTrack(), t[1]);

	// On a node with this flag the alternate replaces the previous link instead of the next one.
	t[3]->ReceiveInput("EnableAlternatePath", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(t[3]->NextTrack(), t[0]) << "flag 0x4: forward walkers keep the main link";
	EXPECT_EQ(t[3]->PreviousTrack(), t[2]);
	// The node alt was given no altpath, so the input must leave its flag clear.
	t[2]->ReceiveInput("EnableAlternatePath", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(t[2]->m_spawnflags & SF_PATH_ALTERNATE) << "only with an alternate";
}

TEST_F(PathTrackTest, LoopOfCoincidentNodesStopsWithAWarning)
{
	// The three nodes share one place, so each step covers no distance and the 50 units would
	// never be used up. The walk has to give up by itself.
	CSpewCapture spew;
	std::vector<CPathTrack *> t = Track({{"p1", "p2", nullptr, Vector(10, 10, 0), 0}, {"p2", "p3", nullptr, Vector(10, 10, 0), 0},
		{"p3", "p1", nullptr, Vector(10, 10, 0), 0}});
	Vector position(10, 10, 0);
	EXPECT_NE(t[0]->WalkAlong(position, 50.0f, false), nullptr);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Bad sequence of path_tracks from p1\n");
	EXPECT_EQ(position, Vector(10, 10, 0));
	EXPECT_EQ(t[0]->NearestOnChain(Vector(0, 0, 0)), t[0]) << "a closed loop: no warning";
	// The same text as before: the chain search ended on the closed loop without adding a second
	// warning.
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Bad sequence of path_tracks from p1\n");
}

TEST_F(PathTrackTest, NearestOnChainMeasuresHorizontallyAndFacingFollowsTheTrack)
{
	std::vector<CPathTrack *> t = Track({{"a", "b", nullptr, Vector(0, 0, 0), 0}, {"b", "c", nullptr, Vector(100, 0, 500), 0},
		{"c", "a", nullptr, Vector(100, 100, 0), 0}});
	// Seen from above, b is about 14 units away and both a and c about 91. With height counted, b
	// at z = 500 would be the farthest.
	EXPECT_EQ(t[0]->NearestOnChain(Vector(90, 10, 0)), t[1]) << "height does not count";
	Vector facing;
	// The angles are turned back into a direction so it can be compared with the line to b,
	// including its steep climb.
	AnglesToForward(t[0]->FacingAngles(true), facing);
	Vector toB(100, 0, 500);
	VectorNormalize(toB);
	for (int axis = 0; axis < 3; ++axis)
		EXPECT_NEAR(facing[axis], toB[axis], 1e-4f) << "toward b, axis " << axis;
	AnglesToForward(t[0]->FacingAngles(false), facing);
	// The last node c targets a, so c is the node before a. The line to (100, 100, 0) has equal x
	// and y parts of 1/√2.
	EXPECT_NEAR(facing.x, 0.70710678f, 1e-4f) << "backward: toward the previous node c";
	EXPECT_NEAR(facing.y, 0.70710678f, 1e-4f);
	// From here on the node's own angles are used, whatever the neighbours and the direction of
	// travel.
	t[1]->m_eOrientationType = TrackOrientation_FacePathAngles;
	t[1]->AssignLocalAngles(QAngle(0, 33, 0));
	EXPECT_EQ(t[1]->FacingAngles(false), QAngle(0, 33, 0));

	// Linking gives these warnings, so the capture must begin before the nodes are activated.
	CSpewCapture spew;
	std::vector<CPathTrack *> lone = Track({{"self", "self", nullptr, Vector(0, 0, 0), 0}, {"dead", "nowhere", nullptr, Vector(0, 0, 0), 0}});
	EXPECT_NE(spew.Text(SPEW_WARNING).find("ERROR: path_track (self) refers to itself as a target!\n"), std::string::npos);
	EXPECT_NE(spew.Text(SPEW_WARNING).find("Dead end link: nowhere\n"), std::string::npos);
	// The link to itself is dropped, so a walk cannot stay on this node forever.
	EXPECT_EQ(lone[0]->NextTrack(), nullptr);
}

TEST_F(PathTrackTest, WalkMarksAndCornerInputs)
{
	std::vector<CPathTrack *> t = Track({{"a", nullptr, nullptr, Vector(0, 0, 0), 0}});
	// Starting and ending are static calls for all nodes together, so each start needs its end
	// before the next one.
	CPathTrack::StartWalkMarking();
	EXPECT_FALSE(t[0]->WasWalked());
	t[0]->MarkWalked();
	EXPECT_TRUE(t[0]->WasWalked());
	CPathTrack::EndWalkMarking();
	CPathTrack::StartWalkMarking();
	// The mark belongs to the walk in which it was made; a new start makes it void without
	// touching the node.
	EXPECT_FALSE(t[0]->WasWalked()) << "a new walk";
	CPathTrack::EndWalkMarking();

	CPathCorner *corner = Spawn<CPathCorner>("path_corner", "corner", {{"wait", "2.5"}, {"OnPass", "probe,TakeString,passed,0,-1"}});
	EXPECT_FLOAT_EQ(corner->GetActionDelay(), 2.5f);
	variant_t next;
	next.AssignString(MakePooledString("corner2"));
	// Replaces the corner's target by name, and the name need not belong to any entity yet.
	Input(corner, "SetNextPathCorner", next);
	EXPECT_STREQ(corner->m_target, "corner2");
	Input(corner, "InPass");
	RunFor(0.015f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"passed"}));
}
