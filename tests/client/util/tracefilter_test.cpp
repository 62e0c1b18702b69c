// Trace helpers in the client's build: a box clipped against one entity.
#include "game_shared/util/tracefilter.h"

#include <gtest/gtest.h>

#include "client/core/entity/baseentity.h"
#include "engine/ienginetrace.h"

namespace
{
// An entity that collides with no group.
class C_GroupRefusingEntity : public C_BaseEntity
{
public:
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
} // namespace
