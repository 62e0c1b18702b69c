// A vehicle's bones asked for one at a time (its attachments' chains): each
// chain set up alone gives exactly what the whole set-up gives its bones, and
// while the cache stays fresh every bone it gives, whichever chain is built
// later, is the whole set-up's of the moment the cache was stamped.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game_shared/animation/bonecache.h"
#include "server/physics/propjeep.h"
#include "vehicletest.h"

namespace
{
class VehicleBonesTest : public VehicleTest
{
protected:
	void SetUp() override
	{
		VehicleTest::SetUp();
		m_pJeep = SpawnVehicle<CPropJeep>("prop_vehicle_jeep", kBuggyModel, kBuggyScript, "jeep");
		ASSERT_EQ(m_pJeep->BoneCount(), 7);
	}

	// A pose that moves every bone but the body's own animation: the wheels'
	// heights and spins (autoplay layers), the cannon's aim, the jeep turned.
	void Pose(float s)
	{
		const char *const heights[] = {"vehicle_wheel_fl_height", "vehicle_wheel_fr_height",
			"vehicle_wheel_rl_height", "vehicle_wheel_rr_height"};
		const char *const spins[] = {"vehicle_wheel_fl_spin", "vehicle_wheel_fr_spin", "vehicle_wheel_rl_spin",
			"vehicle_wheel_rr_spin"};
		for (int i = 0; i < 4; ++i)
		{
			m_pJeep->AssignPoseParameterByName(heights[i], 0.17f * s + 0.2f * static_cast<float>(i));
			m_pJeep->AssignPoseParameterByName(spins[i], 37.0f * s - 50.0f * static_cast<float>(i));
		}
		m_pJeep->AssignPoseParameterByName("vehicle_weapon_yaw", 31.0f * s - 40.0f);
		m_pJeep->AssignPoseParameterByName("vehicle_weapon_pitch", 7.0f * s - 9.0f);
		m_pJeep->SetAbsoluteOrigin(Vector(13.0f * s, -7.5f * s, 3.25f));
		m_pJeep->SetAbsoluteAngles(QAngle(2.5f * s, 33.0f * s, -4.0f * s));
	}

	// Every bone as the whole set-up gives it now.
	std::vector<Matrix3x4> WholeSetUp()
	{
		std::vector<Matrix3x4> matrices(MAXSTUDIOBONES);
		m_pJeep->SetupBones(matrices.data(), BONE_USED_BY_HITBOX_ATTACHMENT);
		return matrices;
	}

	Matrix3x4 Bone(int bone)
	{
		Matrix3x4 out;
		m_pJeep->CopyBoneToWorld(bone, out);
		return out;
	}

	static bool Same(const Matrix3x4 &a, const Matrix3x4 &b) { return memcmp(&a, &b, sizeof(Matrix3x4)) == 0; }

	void Tick() { m_Engine.Globals().m_flCurTime += 0.015f; }

	CPropJeep *m_pJeep = nullptr;
};
} // namespace

TEST_F(VehicleBonesTest, EachChainAloneGivesTheWholeSetUpsBits)
{
	for (float s : {0.0f, 0.4f, 1.3f, 2.0f})
	{
		Pose(s);
		Tick();
		const std::vector<Matrix3x4> whole = WholeSetUp();
		for (int bone = 0; bone < 7; ++bone)
		{
			m_pJeep->ExpireBoneCache();
			EXPECT_TRUE(Same(Bone(bone), whole[bone])) << "bone " << bone << " at pose " << s;
		}
	}
}

TEST_F(VehicleBonesTest, AFreshCacheGivesTheBonesOfTheMomentItWasStamped)
{
	Pose(0.5f);
	Tick();
	const std::vector<Matrix3x4> stamped = WholeSetUp();
	m_pJeep->ExpireBoneCache();
	ASSERT_TRUE(Same(Bone(0), stamped[0])) << "the body's chain alone";

	// A tick later, the jeep moved and its cannon turned: the cache is still
	// fresh, and the chains built now are those of the moment it was stamped.
	Pose(1.5f);
	Tick();
	EXPECT_TRUE(Same(Bone(6), stamped[6])) << "the cannon's chain";
	EXPECT_TRUE(Same(Bone(2), stamped[2])) << "a wheel's chain";
	CBoneCache *cache = m_pJeep->BoneCache();
	ASSERT_NE(cache, nullptr);
	for (int bone = 0; bone < 7; ++bone)
	{
		const Matrix3x4 *cached = cache->CachedBoneMatrix(bone);
		ASSERT_NE(cached, nullptr);
		EXPECT_TRUE(Same(*cached, stamped[bone])) << "the whole cache, bone " << bone;
	}

	// Expired, the cache is stamped anew with the pose of now.
	const std::vector<Matrix3x4> now = WholeSetUp();
	m_pJeep->ExpireBoneCache();
	EXPECT_TRUE(Same(Bone(5), now[5]));
	EXPECT_FALSE(Same(now[5], stamped[5])) << "the pose did move the cannon";
	EXPECT_TRUE(Same(m_pJeep->BoneCache()->CachedBoneMatrix(3)[0], now[3]));
}
