// Bone followers: one shadow solid per bone of the owner's model, moved to
// its bone, and traces that hit one report the owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "entitytest.h"
#include "recordingoverlay.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/physics/bonefollower.h"
#include "server/physics/physicshook.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "twoboneragdollmodel.h"

namespace
{
// The two-bone model's followers on an animated owner.
class BoneFollowerTest : public EntityTest<>
{
protected:
	// The owner stands at x = 50 with no rotation, so a bone's expected world position is its
	// model offset added to (50, 0, 0).
	void SetUp() override
	{
		m_pScene = std::make_unique<CTwoBoneRagdollModel>(m_Engine, m_Models);
		m_pOwner = Make<CBaseAnimating>("prop_dynamic");
		m_pOwner->AssignModel("models/anim.mdl");
		m_pOwner->SetAbsoluteOrigin(Vector(50.0f, 0.0f, 0.0f));
	}
	// Order matters: the followers go while their owner still exists, then the remaining listed
	// entities, then the delete list is flushed, and the model is released only when no entity of
	// the test uses it any more.
	void TearDown() override
	{
		m_Followers.DestroyFollowers();
		m_Context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		m_pScene.reset();
	}

	// Declared before m_pScene, which is built from it: members are destroyed in reverse order, so
	// the scene would go first even without TearDown.
	CTestModels m_Models{m_Engine};
	std::unique_ptr<CTwoBoneRagdollModel> m_pScene;
	CBaseAnimating *m_pOwner = nullptr;
	CBoneFollowerSet m_Followers;
};
} // namespace

TEST_F(BoneFollowerTest, EachBoneGetsAShadowSolidAndBadBonesNone)
{
	const char *names[] = {"root", "hand", "tail"};
	CSpewCapture spew;
	// A name that matches no bone still takes its slot, so follower i belongs to names[i] and the
	// count stays 3.
	m_Followers.InitFollowers(m_pOwner, 3, names);
	EXPECT_NE(spew.Text().find("ERROR: Tried to create bone follower on invalid bone tail\n"), std::string::npos);
	ASSERT_EQ(m_Followers.GetNumBoneFollowers(), 3);
	// Index 3 is one past the last slot and gives null; index 2 below gives a real slot whose
	// handle is empty.
	EXPECT_EQ(m_Followers.GetFollower(3), nullptr);
	EXPECT_EQ(m_Followers.GetFollower(2)->hFollower.Get(), nullptr);
	auto *hand = static_cast<CBoneFollower *>(m_Followers.GetFollower(1)->hFollower.Get());
	ASSERT_NE(hand, nullptr);
	EXPECT_STREQ(hand->GetClassname(), "phys_bone_follower");
	EXPECT_EQ(hand->OwnerEntity(), m_pOwner);
	EXPECT_EQ(hand->m_solidIndex, 1);
	EXPECT_EQ(hand->m_physicsBone, 1);
	EXPECT_EQ(hand->m_hitGroup, 1) << "the hand's hit box is group 1";
	ASSERT_NE(hand->PhysicsObject(), nullptr);
	ASSERT_NE(hand->PhysicsObject()->GetShadowController(), nullptr);
	EXPECT_TRUE(hand->PhysicsObject()->GetShadowController()->IsPhysicallyControlled())
		<< "collisions may neither move nor turn it, yet the owner's animation drives it";
	// The hand bone lies 10 units above the model's origin, so from (50, 0, 0) its follower starts
	// at (50, 0, 10).
	EXPECT_NEAR((hand->CurrentAbsOrigin() - Vector(50.0f, 0.0f, 10.0f)).Length(), 0.0f, 0.01f);

	// The owner moves (once its cached bones are stale): the shadows are
	// sent to the bones' new places.
	m_pOwner->SetAbsoluteOrigin(Vector(50.0f, 30.0f, 0.0f));
	m_Engine.Globals().m_flCurTime += 0.5f;
	m_Followers.UpdateFollowers();
	Vector target;
	// The controller's target is read, not the object's position: UpdateFollowers only sends the
	// shadow on its way, and no physics step runs here to carry it there.
	hand->PhysicsObject()->GetShadowController()->GetTargetPosition(&target, nullptr);
	EXPECT_NEAR((target - Vector(50.0f, 30.0f, 10.0f)).Length(), 0.0f, 0.01f);

	// Destroying empties the set, and flushing the delete list then ensures that a search by class
	// finds no leftover follower.
	m_Followers.DestroyFollowers();
	gEntList.CleanupDeleteList();
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, "phys_bone_follower"), nullptr);
	EXPECT_EQ(m_Followers.GetNumBoneFollowers(), 0);
}

TEST_F(BoneFollowerTest, ATraceHittingAFollowerReportsItsOwnerAndHitGroup)
{
	const char *names[] = {"hand"};
	m_Followers.InitFollowers(m_pOwner, 1, names);
	CBaseEntity *hand = m_Followers.GetFollower(0)->hFollower.Get();
	ASSERT_NE(hand, nullptr);
	CTraceRay ray;
	// The line runs along x at the hand's height and through its position at x = 50.
	ray.InitLine(Vector(0.0f, 0.0f, 10.0f), Vector(100.0f, 0.0f, 10.0f));
	CTraceResult trace;
	ASSERT_TRUE(hand->RayTestCollision(ray, 0xFFFFFFFF, trace));
	EXPECT_EQ(trace.m_pEnt, m_pOwner);
	EXPECT_EQ(trace.m_nHitGroup, 1);
	EXPECT_EQ(trace.m_nPhysicsBone, 1);
	// The line is 100 units long, so 0.48 means a hit at x = 48, on the near face of the solid, 2
	// units before the bone.
	EXPECT_NEAR(trace.m_flFraction, 0.48f, 0.01f);

	ray.InitLine(Vector(0.0f, 0.0f, 30.0f), Vector(100.0f, 0.0f, 30.0f));
	// The trace still holds the hit from above, so the null entity below shows that a miss resets
	// the result as well.
	EXPECT_FALSE(hand->RayTestCollision(ray, 0xFFFFFFFF, trace));
	EXPECT_EQ(trace.m_pEnt, nullptr);
}

TEST_F(BoneFollowerTest, AFollowerWithoutPhysicsIsStillKeptAndRemoved)
{
	const char *names[] = {"hand"};
	// With no environment no physics object can be made. The global is put back right after the
	// call, before any assertion can leave the test.
	IPhysicsEnvironment *environment = std::exchange(g_pPhysicsEnvironment, nullptr);
	m_Followers.InitFollowers(m_pOwner, 1, names);
	g_pPhysicsEnvironment = environment;
	CBaseEntity *hand = m_Followers.GetFollower(0)->hFollower.Get();
	ASSERT_NE(hand, nullptr) << "its handle is stored";
	EXPECT_EQ(hand->PhysicsObject(), nullptr);
	m_Followers.DestroyFollowers();
	gEntList.CleanupDeleteList();
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, "phys_bone_follower"), nullptr);
}

TEST_F(BoneFollowerTest, TheBoxBitsDrawTheHitBoxesOfTheFollowersSolidInYellow)
{
	const char *names[] = {"hand"};
	m_Followers.InitFollowers(m_pOwner, 1, names);
	CBaseEntity *hand = m_Followers.GetFollower(0)->hFollower.Get();
	ASSERT_NE(hand, nullptr);
	CRecordingOverlay overlay;
	IDebugOverlay *saved = std::exchange(debugoverlay, &overlay);
	hand->m_debugOverlays = OVERLAY_BBOX_BIT;
	hand->DrawDebugShapes();
	// Only the hand's box (physics bone 1), at the follower, and no base
	// drawing without the surrounding-box bit.
	ASSERT_EQ(overlay.m_Boxes.size(), 1u);
	EXPECT_EQ(overlay.m_Boxes[0].mins, Vector(-4, -4, 0));
	EXPECT_EQ(overlay.m_Boxes[0].maxs, Vector(4, 4, 8));
	EXPECT_EQ(overlay.m_Boxes[0].origin, hand->CurrentAbsOrigin());
	// Yellow is full red and full green without blue: 255 + 255 + 0 = 510.
	EXPECT_EQ(overlay.m_Boxes[0].r + overlay.m_Boxes[0].g + overlay.m_Boxes[0].b, 510) << "yellow";
	// Emptied so that the next count covers the second drawing alone.
	overlay.m_Boxes.clear();
	hand->m_debugOverlays = OVERLAY_ABSBOX_BIT;
	hand->DrawDebugShapes();
	EXPECT_EQ(overlay.m_Boxes.size(), 2u) << "the hit box, then the base's surrounding box";
	hand->m_debugOverlays = 0;
	debugoverlay = saved;
}
