// Ragdoll magnets: which magnet a dying entity gets (the nearer, a targeted
// one ending the search, never a disabled one), the bar magnet's measure and
// end planes, and the pull vectors (a bar whose ends meet, a pull at the
// centre).
#include <gtest/gtest.h>

#include <cfloat>

#include "effectentitytest.h"
#include "server/effects/ragdollmagnet.h"

namespace
{
// Places magnets and bodies at chosen points and asks which magnet wins, how far it measures and
// how it pulls. The search weighs distance against each magnet's radius, but a magnet whose target
// names the body is taken at once. A magnet with spawn flag 2 is a bar from its origin to its axis
// point and measures differently from a point magnet, until those two points coincide.
class RagdollMagnetTest : public EffectEntityTest
{
protected:
	CRagdollMagnet *Magnet(const Vector &origin, const std::vector<std::pair<std::string, std::string>> &keys)
	{
		CRagdollMagnet *magnet = Make<CRagdollMagnet>("phys_ragdollmagnet");
		for (const auto &[key, value] : keys)
			magnet->ApplyKeyValue(key.c_str(), value.c_str());
		magnet->SetAbsoluteOrigin(origin);
		return magnet;
	}
	CBaseEntity *Body(const char *name, const Vector &origin)
	{
		CBaseEntity *body = Make<CIoTestEntity>("info_target", name);
		body->SetAbsoluteOrigin(origin);
		return body;
	}
};
} // namespace

TEST_F(RagdollMagnetTest, TheNearerMagnetWins)
{
	CBaseEntity *body = Body("victim", Vector(0, 0, 0));
	// The three stand 150, 100 and 50 units from the body. The last reaches only 40, so it drops
	// out, and 100 beats 150.
	Magnet(Vector(150, 0, 0), {{"radius", "200"}, {"force", "1000"}});
	CRagdollMagnet *near = Magnet(Vector(0, 100, 0), {{"radius", "200"}, {"force", "1000"}});
	Magnet(Vector(50, 0, 0), {{"radius", "40"}});
	EXPECT_EQ(CRagdollMagnet::FindBestMagnet(body), near) << "the nearest is out of its own reach";
}

TEST_F(RagdollMagnetTest, ATargetedMagnetEndsTheSearchAndADisabledOneNeverWins)
{
	CBaseEntity *body = Body("victim", Vector(0, 0, 0));
	Magnet(Vector(10, 0, 0), {{"radius", "200"}});
	// The match by name overrides both distance and reach: this magnet is 1000 units away with a
	// radius of 1, and still beats the ones at 10 and 5.
	CRagdollMagnet *targeted = Magnet(Vector(1000, 0, 0), {{"target", "victim"}, {"radius", "1"}});
	CRagdollMagnet *later = Magnet(Vector(5, 0, 0), {{"radius", "200"}});
	EXPECT_EQ(CRagdollMagnet::FindBestMagnet(body), targeted);
	CBaseEntity *other = Body("other", Vector(0, 0, 0));
	EXPECT_EQ(CRagdollMagnet::FindBestMagnet(other), later) << "targeted elsewhere, it is skipped";
	Input(targeted, "Disable");
	Input(later, "Disable");
	EXPECT_NE(CRagdollMagnet::FindBestMagnet(body), targeted);
	EXPECT_NE(CRagdollMagnet::FindBestMagnet(body), later);
	// At 1 unit this would be the nearest of all, so only its disabled start can keep it from
	// winning.
	CRagdollMagnet *off = Magnet(Vector(1, 0, 0), {{"radius", "200"}, {"StartDisabled", "1"}});
	EXPECT_NE(CRagdollMagnet::FindBestMagnet(body), off);
}

TEST_F(RagdollMagnetTest, ABarMeasuresSidewaysBetweenItsEnds)
{
	CRagdollMagnet *bar = Magnet(Vector(0, 0, 0), {{"spawnflags", "2"}, {"axis", "100 0 0"}, {"radius", "50"}});
	// The distance is the larger of the two sideways offsets, not their diagonal: (50, 10, 40)
	// gives 40, where the diagonal would be about 41.2. Points on the end planes, x = 0 and x =
	// 100, still count; one unit beyond either gives FLT_MAX, which no radius can cover.
	const struct
	{
		Vector point;
		float distance;
	} cases[] = {
		{Vector(50, 30, 0), 30.0f}, {Vector(50, 10, 40), 40.0f}, {Vector(0, 5, 0), 5.0f},
		{Vector(100, 0, 7), 7.0f}, {Vector(-1, 0, 0), FLT_MAX}, {Vector(101, 0, 0), FLT_MAX},
	};
	for (const auto &c : cases)
		EXPECT_NEAR(bar->DistanceTo(c.point), c.distance, 1e-3f) << c.point.x << " " << c.point.y << " " << c.point.z;

	CBaseEntity *body = Body("victim", Vector(50, 30, 0));
	const Vector pull = bar->GetPullVector(body);
	EXPECT_NEAR(pull.x, 0.0f, 1e-4f) << "toward the nearest point of the line";
	// The nearest point of the bar is (50, 0, 0), so the direction is (0, -1, 0), scaled by the
	// full force and not weakened by the distance of 30.
	EXPECT_NEAR(pull.y, -bar->m_force, 1e-3f);
}

TEST_F(RagdollMagnetTest, PullsWithoutADirectionAreNone)
{
	// A bar whose ends meet is a point magnet; a body at the magnet's centre
	// has no way to be pulled.
	CRagdollMagnet *stub = Magnet(Vector(10, 0, 0), {{"spawnflags", "2"}, {"axis", "10 0 0"}, {"force", "500"}});
	// The axis key is a point in the world, not an offset: it equals the origin here, so the bar
	// has no length.
	EXPECT_FALSE(stub->IsBarMagnet());
	EXPECT_NEAR(stub->DistanceTo(Vector(13, 4, 0)), 5.0f, 1e-4f);
	CBaseEntity *body = Body("victim", Vector(20, 0, 0));
	const Vector pull = stub->GetPullVector(body);
	EXPECT_NEAR(pull.x, -500.0f, 1e-3f);
	CBaseEntity *centred = Body("centred", Vector(10, 0, 0));
	// With no offset there is no direction to normalize, so the result has to be exactly zero.
	EXPECT_EQ(stub->GetPullVector(centred), Vector(0, 0, 0));
}
