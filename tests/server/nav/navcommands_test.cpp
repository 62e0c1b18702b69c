// The navigation mesh's console commands: the place-name completion and the
// mesh-wide strip. (Each entry's default, flags and help
// are checked with the server's other console entries.)
#include <gtest/gtest.h>

#include "navtest.h"
#include "tier1/convar.h"

namespace
{
class NavCommandsTest : public NavTest
{
};
} // namespace

TEST_F(NavCommandsTest, UsePlaceCompletesPlaceNames)
{
	ConCommand *usePlace = static_cast<ConCommand *>(ConVar_FindCommandBase("nav_use_place"));
	ASSERT_NE(usePlace, nullptr);
	EXPECT_TRUE(usePlace->HasCompletion());
}

TEST_F(NavCommandsTest, StripClearsApproachesAndEncountersOfEveryAreaButKeepsHidingSpots)
{
	CNavArea *west = AddFlatArea(-300, -300, -200, -200);
	CNavArea *middle = AddFlatArea(-200, -300, -100, -200);
	CNavArea *east = AddFlatArea(-100, -300, 0, -200);
	CNavArea *areas[] = {west, middle, east};
	// Middle is linked with both neighbours in both directions, so a path can enter it on one side
	// and leave on the other, and it has encounters for the strip to remove.
	middle->ConnectTo(west, WEST);
	middle->ConnectTo(east, EAST);
	west->ConnectTo(middle, EAST);
	east->ConnectTo(middle, WEST);
	Mesh().DestroyHidingSpots();
	for (CNavArea *area : areas)
	{
		area->m_approach[0].here = area;
		area->m_approach[0].next = middle;
		area->m_approachCount = 1;
		area->FindHidingSpots();
		area->BuildEncounters();
	}
	// Without these two guards the checks after the strip could pass on a mesh that had nothing to
	// strip or nothing to keep.
	ASSERT_GT(middle->m_encounters.Count(), 0);
	ASSERT_GT(west->m_hidingSpots.Count(), 0);
	// Taken before the command runs, since the strip must leave this count as it was.
	const int westSpots = west->m_hidingSpots.Count();

	Nav({"nav_strip"});
	for (CNavArea *area : areas)
	{
		EXPECT_EQ(area->m_approachCount, 0) << area->GetID();
		EXPECT_EQ(area->m_encounters.Count(), 0) << area->GetID();
	}
	EXPECT_EQ(west->m_hidingSpots.Count(), westSpots);
}
