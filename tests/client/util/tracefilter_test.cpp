// Trace helpers in the client's build: a box clipped against one entity, and
// the sphere query over the client's partition lists.
#include "game_shared/util/tracefilter.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "engine/ienginetrace.h"
#include "listpartition.h"

namespace
{
// An entity that collides with no group.
class C_GroupRefusingEntity : public C_BaseEntity
{
public:
	// The arguments are ignored, so the refusal holds for whatever group and contents mask the
	// clip passes.
	bool CollidesWithGroup(int collisionGroup, int contentsMask) const override { return false; }
};

TEST(ClientTraceFilter, ABoxClippedAgainstAnEntityOutsideTheGroupOrNoneIsAnEmptyTraceOfFractionOne)
{
	C_GroupRefusingEntity refusing;
	C_BaseEntity *entities[] = {&refusing, nullptr};
	for (C_BaseEntity *entity : entities)
	{
		SCOPED_TRACE(entity ? "outside the group" : "no entity");
		CTraceResult trace;
		// Filled in like a hit beforehand: a helper that returned without writing the trace would
		// fail all three checks.
		trace.m_flFraction = 0.3f;
		trace.m_pEnt = &refusing;
		trace.m_bStartSolid = true;
		UTIL_ClipBoxToEntity(Vector(0, 0, 0), Vector(10, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1), entity, 0,
			&trace);
		EXPECT_EQ(trace.m_flFraction, 1.0f);
		EXPECT_EQ(trace.m_pEnt, nullptr);
		EXPECT_FALSE(trace.m_bStartSolid);
	}
}

// Puts a partition of its own in place of the global one and holds two entities that differ in the
// flag 0x20, one for each side of the flag filter. All three are members, so the partition's
// pointers stay valid for the whole test.
class ClientSphereQuery : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pPartitionBefore = partition;
		partition = &m_Partition;
		m_Flagged.AddEntityFlags(0x20);
	}
	void TearDown() override { partition = m_pPartitionBefore; }
	std::vector<C_BaseEntity *> Query(int flagMask, SpatialPartitionListMask_t lists)
	{
		std::vector<C_BaseEntity *> found;
		// The condition declares the entity from Current, so the loop ends at the first null.
		for (CEntitiesInSphereQuery query(Vector(1, 2, 3), 80.0f, flagMask, lists); C_BaseEntity *entity =
				 query.Current();
			 query.Next())
			found.push_back(entity);
		return found;
	}

	CListPartition m_Partition;
	ISpatialPartition *m_pPartitionBefore = nullptr;
	C_BaseEntity m_Plain;
	C_BaseEntity m_Flagged;
};

// Client entities are filed only in the client's lists: a query of those
// lists finds them (filtered by the flag mask), one of the server's list
// finds none of them.
TEST_F(ClientSphereQuery, SearchesTheListsItIsGivenAndKeepsTheFlaggedEntities)
{
	m_Partition.m_Entities = {&m_Plain, &m_Flagged};
	// Matched to m_Entities by position: the plain entity is in the non-static list only, the
	// flagged one in the solid list too.
	m_Partition.m_Lists = {PARTITION_CLIENT_NON_STATIC_EDICTS,
		PARTITION_CLIENT_SOLID_EDICTS | PARTITION_CLIENT_NON_STATIC_EDICTS};
	const struct
	{
		const char *what;
		int flagMask;
		SpatialPartitionListMask_t lists;
		std::vector<C_BaseEntity *> found;
	} cases[] = {
		{"every client entity", 0, PARTITION_CLIENT_NON_STATIC_EDICTS, {&m_Plain, &m_Flagged}},
		{"the flagged ones", 0x20, PARTITION_CLIENT_NON_STATIC_EDICTS, {&m_Flagged}},
		{"the solid list", 0, PARTITION_CLIENT_SOLID_EDICTS, {&m_Flagged}},
		{"the server's list", 0, PARTITION_ENGINE_NON_STATIC_EDICTS, {}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		EXPECT_EQ(Query(c.flagMask, c.lists), c.found);
		// The list mask has to reach the partition unchanged, as it alone keeps client and server
		// entities apart.
		EXPECT_EQ(m_Partition.m_Masks.back(), c.lists);
	}
	EXPECT_EQ(m_Partition.m_SphereOrigins.back(), Vector(1, 2, 3));
	EXPECT_EQ(m_Partition.m_SphereRadii.back(), 80.0f);
}

TEST_F(ClientSphereQuery, HoldsAtMost256EntitiesAndNoneWithoutAPartition)
{
	// One entity 300 times is enough, since the query does not merge duplicates: the first 256 are
	// kept and 44 dropped.
	m_Partition.m_Entities.assign(300, &m_Plain);
	EXPECT_EQ(Query(0, PARTITION_CLIENT_NON_STATIC_EDICTS).size(), 256u);
	// TearDown restores the saved pointer, so clearing the global here does not outlast the test.
	partition = nullptr;
	EXPECT_TRUE(Query(0, PARTITION_CLIENT_NON_STATIC_EDICTS).empty());
}
} // namespace
