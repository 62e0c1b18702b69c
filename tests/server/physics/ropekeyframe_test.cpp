// move_rope and keyframe_rope: chains, keys, breaking, forces and lengths.
#include <gtest/gtest.h>

#include <cstring>

#include "entitytest.h"
#include "game_shared/entity/entitydataobjects.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/util/entityutils.h"
#include "server/physics/ropekeyframe.h"
#include "spewcapture.h"

namespace
{
// Builds ropes from the entity factory, feeds them key values, then activates them and reads back
// their fields to check lengths, flags, locks and messages. Ropes find their neighbours by name,
// so a test creates the ropes it links before activating them. The tests share the fake engine's
// message list and the entity context, which the teardown empties.
class RopeTest : public EntityTest<>
{
protected:
	// Ropes watch their ends through the entities' data objects.
	void SetUp() override { g_DataObjectAccessSystem.InitSystem(); }

	// Ropes made by code come from the factory: remove every entity.
	void TearDown() override
	{
		// Must come before the leftover check, which would otherwise meet the ropes that the test
		// made.
		m_Context.RemoveListedEntities();
		ExpectNoLeftovers();
	}

	// Applies the keys before the origin and leaves activation to the caller, since the rope named
	// by next may not exist yet.
	CRopeKeyframe *Rope(const char *classname, const char *name, const char *next, const Vector &origin,
		const std::vector<std::pair<const char *, const char *>> &keys = {})
	{
		CRopeKeyframe *rope = Make<CRopeKeyframe>(classname, name);
		// A null next leaves NextKey unset, which makes the rope the last point of its chain.
		if (next)
			rope->ApplyKeyValue("NextKey", next);
		for (const auto &key : keys)
			rope->ApplyKeyValue(key.first, key.second);
		rope->SetAbsoluteOrigin(origin);
		return rope;
	}

	// A -> B -> C, activated in order.
	void Chain(const std::vector<std::pair<const char *, const char *>> &lastKeys = {})
	{
		// The points are 100 units apart from a to b and 50 from b to c, so the two measured
		// lengths can't be confused.
		a = Rope("move_rope", "a", "b", Vector(0, 0, 0));
		b = Rope("keyframe_rope", "b", "c", Vector(100, 0, 0));
		c = Rope("keyframe_rope", "c", nullptr, Vector(100, 50, 0), lastKeys);
		// Activation starts once all three exist: a names b, which is created after it.
		for (CRopeKeyframe *rope : {a, b, c})
			rope->ActivateOnLevelStart();
	}

	// Returns the growth of the message list, so messages sent earlier in the test don't count.
	size_t ForceMessages(CRopeKeyframe *rope)
	{
		const size_t before = m_Engine.SentMessages().size();
		inputdata_t data{};
		data.value.AssignVector(Vector(1, 2, 3));
		rope->InputSetForce(data);
		return m_Engine.SentMessages().size() - before;
	}

	// Plain pointers to entities that the context removes; don't use them after
	// RemoveListedEntities.
	CRopeKeyframe *a = nullptr;
	CRopeKeyframe *b = nullptr;
	CRopeKeyframe *c = nullptr;
};
}  // namespace

TEST_F(RopeTest, AChainSimulatesEverySegmentButTheLastPoint)
{
	Chain();
	EXPECT_TRUE(a->m_RopeFlags & ROPE_SIMULATE);
	EXPECT_TRUE(b->m_RopeFlags & ROPE_SIMULATE);
	EXPECT_FALSE(c->m_RopeFlags & ROPE_SIMULATE);
	EXPECT_EQ(a->m_hStartPoint.Get(), a);
	EXPECT_EQ(a->m_hEndPoint.Get(), b);
	EXPECT_EQ(b->m_hEndPoint.Get(), c);
	EXPECT_EQ(a->m_RopeLength, 100);
	EXPECT_EQ(b->m_RopeLength, 50);
	EXPECT_TRUE(a->m_bEndPointValid);
	EXPECT_FALSE(c->m_bEndPointValid);
	// The ends are always sent, owned by the ropes that hang from them.
	EXPECT_GT(b->m_nTransmitStateOwnedCounter, 0);
}

TEST_F(RopeTest, ADanglingLastPointKeepsItsRope)
{
	Chain({{"Dangling", "1"}});
	EXPECT_TRUE(c->m_RopeFlags & ROPE_SIMULATE);
	// With no next rope there is nothing to lock the far end to, so the start alone stays locked.
	EXPECT_EQ(c->m_fLockedPoints, ROPE_LOCK_START_POINT);
}

TEST_F(RopeTest, KeysSetFlagsSegmentsAndMaterials)
{
	struct Case
	{
		// The flags are a base of 0x48 plus the key's bit: Breakable adds 0x10 and gives 0x58,
		// while Barbed adds 0x02 for "1" but nothing for "2". Type leaves the flags alone and
		// replaces the default 5 segments.
		const char *key, *value;
		int flags, segments;
	} cases[] = {
		{"Breakable", "1", 0x58, 5}, {"Collide", "1", 0x4c, 5}, {"Barbed", "1", 0x4a, 5}, {"Barbed", "2", 0x48, 5},
		{"Type", "0", 0x48, 10}, {"Type", "1", 0x48, 4}, {"Type", "2", 0x48, 2},
	};
	for (const Case &k : cases)
	{
		// A fresh rope for each case keeps one key's bits out of the next expectation.
		CRopeKeyframe *rope = Rope("keyframe_rope", nullptr, nullptr, Vector(0, 0, 0), {{k.key, k.value}});
		EXPECT_EQ(rope->m_RopeFlags, k.flags) << k.key << " " << k.value;
		EXPECT_EQ(rope->m_nSegments, k.segments) << k.key << " " << k.value;
	}

	CRopeKeyframe *plain = Rope("keyframe_rope", nullptr, nullptr, Vector(0, 0, 0), {{"RopeMaterial", "cable/red"}});
	EXPECT_STREQ(plain->m_strRopeMaterialModel, "cable/red.vmt");
	CRopeKeyframe *capital =
		Rope("keyframe_rope", nullptr, nullptr, Vector(0, 0, 0), {{"RopeMaterial", "cable/BLUE.VMT"}});
	// The extension is recognised whatever its case, so no second ".vmt" is appended.
	EXPECT_STREQ(capital->m_strRopeMaterialModel, "cable/BLUE.VMT");
}

TEST_F(RopeTest, CreatedRopesClampTheirNodes)
{
	CBaseEntity *start = Make("info_target");
	CBaseEntity *end = Make("info_target");
	end->SetAbsoluteOrigin(Vector(0, 0, -30));
	CRopeKeyframe *many = CRopeKeyframe::CreateBetween(start, end, 0, 0, 2, "cable/cable.vmt", 12);
	CRopeKeyframe *few = CRopeKeyframe::CreateBetween(start, end, 0, 0, 2, "cable/cable.vmt", 1);
	ASSERT_TRUE(many && few);
	// The requested node counts are forced into 2 to 10: 12 becomes 10 and 1 becomes 2.
	EXPECT_EQ(many->m_nSegments, 10);
	EXPECT_EQ(few->m_nSegments, 2);
	EXPECT_FALSE(many->m_RopeFlags & ROPE_INITIAL_HANG);
	EXPECT_FALSE(many->m_bCreatedFromMapFile);
	EXPECT_EQ(many->m_RopeLength, 30);

	CRopeKeyframe *hanging = CRopeKeyframe::CreateHanging(start, 0, 64, 1, "cable/cable.vmt", 4, true);
	ASSERT_NE(hanging, nullptr);
	EXPECT_EQ(hanging->m_fLockedPoints, ROPE_LOCK_START_POINT);
	EXPECT_TRUE(hanging->m_RopeFlags & ROPE_INITIAL_HANG);
	// There is no end entity to measure to, so the length is the 64 passed in.
	EXPECT_EQ(hanging->m_RopeLength, 64);
}

TEST_F(RopeTest, BreakingFreesBothSidesOnlyWhenBreakable)
{
	a = Rope("move_rope", "a", "b", Vector(0, 0, 0));
	b = Rope("keyframe_rope", "b", "c", Vector(100, 0, 0), {{"Breakable", "1"}});
	c = Rope("keyframe_rope", "c", nullptr, Vector(200, 0, 0));
	for (CRopeKeyframe *rope : {a, b, c})
		rope->ActivateOnLevelStart();

	CTakeDamageInfo info(a, a, 10.0f, 0);
	// ApplyDamage returns 0 whether or not the rope breaks, so the locked points have to tell the
	// two cases apart.
	EXPECT_EQ(c->ApplyDamage(info), 0);
	EXPECT_EQ(c->m_fLockedPoints, 3) << "not breakable";

	EXPECT_EQ(b->ApplyDamage(info), 0);
	// Breaking b lets go at b's own point: b loses its start lock and a, which ended there, loses
	// its end lock. The far end at c still holds.
	EXPECT_EQ(b->m_fLockedPoints, ROPE_LOCK_END_POINT);
	EXPECT_EQ(a->m_fLockedPoints, ROPE_LOCK_START_POINT);
	EXPECT_EQ(c->m_fLockedPoints, 3);
}

TEST_F(RopeTest, SetForceWalksTheChainAndStopsAtARopeAlreadyPushed)
{
	Chain();
	EXPECT_EQ(ForceMessages(a), 3u) << "every rope of the chain, c too";
	const CFakeEngine::SentMessage &last = m_Engine.SentMessages().back();
	EXPECT_TRUE(last.entityMessage);
	EXPECT_TRUE(last.reliable);
	// Three 32-bit floats make 96 bits, so z starts at byte 8.
	EXPECT_EQ(last.bits, 96);
	float z = 0;
	memcpy(&z, last.data.data() + 8, 4);
	EXPECT_EQ(z, 3.0f);

	// A -> B -> A: two messages.
	CRopeKeyframe *x = Rope("move_rope", "x", "y", Vector(0, 0, 0));
	CRopeKeyframe *y = Rope("keyframe_rope", "y", "x", Vector(10, 0, 0));
	x->ActivateOnLevelStart();
	y->ActivateOnLevelStart();
	// The walk pushes x, then y, and stops on meeting x again.
	EXPECT_EQ(ForceMessages(x), 2u);

	// A -> B -> C -> B: the walk ends when it comes back to B (a walk that
	// stopped only on coming back to A would never end).
	c->AttachEnd(b, 0);
	// The first call already pushed these three ropes, yet all are pushed again: being already
	// pushed counts within one walk, not across calls.
	EXPECT_EQ(ForceMessages(a), 3u);
}

TEST_F(RopeTest, AResizingRopeFollowsItsEndsWithTheSlack)
{
	a = Rope("move_rope", "a", "b", Vector(0, 0, 0), {{"spawnflags", "1"}, {"Slack", "25"}});
	b = Rope("keyframe_rope", "b", nullptr, Vector(100, 0, 0), {{"Dangling", "1"}});
	// Same ends as a but without the spawnflag, as a control that must not resize.
	CRopeKeyframe *fixed = Rope("move_rope", "f", "b", Vector(0, 0, 0));
	a->ActivateOnLevelStart();
	fixed->ActivateOnLevelStart();
	b->ActivateOnLevelStart();
	EXPECT_EQ(a->m_RopeLength, 100) << "initialisation measures without the slack";
	b->AssignLocalOrigin(Vector(0, 60, 0));
	b->CurrentAbsOrigin();  // the transform is rebuilt and the watchers told
	// The new distance is 60, and the slack of 25 brings it to 85.
	EXPECT_EQ(a->m_RopeLength, 85);
	EXPECT_EQ(fixed->m_RopeLength, 100);
}

TEST_F(RopeTest, NarrowNetworkFieldsAreClampedWithAWarning)
{
	// Starts capturing before the keys are applied, so a warning from either the keys or the
	// activation is caught.
	CSpewCapture spew;
	a = Rope("move_rope", "a", "b", Vector(0, 0, 0), {{"Slack", "5000"}});
	b = Rope("keyframe_rope", "b", nullptr, Vector(20000, 0, 0));
	a->ActivateOnLevelStart();
	EXPECT_EQ(a->m_Slack, 2047);
	// The distance of 20000 is cut to 16383, which is 2^14 - 1; the slack limit of 2047 is 2^11 -
	// 1.
	EXPECT_EQ(a->m_RopeLength, 16383);
	EXPECT_NE(spew.Text().find("Rope slack 5000 does not fit its network field: clamped to 2047\n"), std::string::npos);
	EXPECT_NE(spew.Text().find("Rope length 20000"), std::string::npos);
}

TEST_F(RopeTest, HangByNeedsBothEnds)
{
	a = Rope("move_rope", "a", "b", Vector(0, 0, 0));
	b = Rope("keyframe_rope", "b", nullptr, Vector(100, 0, 0));
	a->ActivateOnLevelStart();
	EXPECT_TRUE(a->HangBy(0.0f));
	EXPECT_EQ(a->m_RopeLength, 100);
	// Slack can go negative, while the length stays at the measured 100.
	EXPECT_EQ(a->m_Slack, -51);
	// b names no next rope, so it has no second end and the call reports failure.
	EXPECT_FALSE(b->HangBy(0.0f));
}

TEST_F(RopeTest, RemovalReleasesTheEndsAndTheTeardownResolvesNoHandle)
{
	Chain();
	// Saved rather than written as a number, because other ropes may hold b too; the test needs
	// just the drop of one.
	const int owned = b->m_nTransmitStateOwnedCounter;
	// A rope removed mid-level lets go of its end at once, not when the
	// delete list is emptied.
	UTIL_RemoveEntity(a);
	EXPECT_EQ(b->m_nTransmitStateOwnedCounter, owned - 1);

	// The level's teardown removes the whole chain, then frees it: no
	// destructor reads a handle of an entity being freed beside it.
	CSpewCapture spew;
	// Frees a, b and c while the capture is running; TearDown's later call then finds them gone.
	m_Context.RemoveListedEntities();
	EXPECT_EQ(spew.Text().find("in destructor"), std::string::npos) << spew.Text();
}
