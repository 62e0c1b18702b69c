/*
 * Checks the table that links animation event names, numbers and types. The fixture precaches a
 * level before each test body, so the shared events already hold numbers up to 30 and private ones
 * start at 31. Captured spew shows which refusals print a warning and which stay silent.
 */
#include <gtest/gtest.h>

#include "game_shared/animation/animeventregistry.h"
#include "levelregistries.h"
#include "spewcapture.h"

namespace
{
class AnimEventRegistryTest : public ::testing::Test
{
protected:
	AnimEventRegistryTest() { m_World.Precache(); }

	testlevel::CWorld m_World;
};

TEST_F(AnimEventRegistryTest, SharedEventsHaveTheirNumbersAndTypes)
{
	struct Case
	{
		const char *name;
		int number;
		int32 type;
	};
	const Case cases[] = {
		{"AE_EMPTY", 0, 1},
		{"ae_npc_leftfoot", 1, 1},
		{"AE_NPC_WEAPON_FIRE", 14, 9},
		{"AE_CL_PLAYSOUND", 15, 16},
		{"AE_MUZZLEFLASH", 21, 16},
		{"AE_NPC_SET_INTERACTION_CANTDIE", 30, 1},
	};
	for (const Case &c : cases)
	{
		// Names match whatever their case: this table asks for "ae_npc_leftfoot", a later test for
		// "AE_NPC_LEFTFOOT".
		EXPECT_EQ(AnimEventNumberOfName(c.name), c.number) << c.name;
		EXPECT_EQ(AnimEventTypeOfNumber(c.number), c.type) << c.name;
	}
	EXPECT_STREQ(AnimEventNameOfNumber(14), "AE_NPC_WEAPON_FIRE");
	EXPECT_EQ(AnimEventTypeOfNumber(31), -1);
	EXPECT_EQ(AnimEventNameOfNumber(-1), nullptr);
	EXPECT_EQ(AnimEventNumberOfName("AE_NOTHING"), -1);
}

TEST_F(AnimEventRegistryTest, SharedCollisionsFailWithoutAMessage)
{
	CSpewCapture spew;
	// The first call collides by name although its number is new, the second by number although
	// its name is new.
	EXPECT_FALSE(RegisterSharedAnimEvent("AE_EMPTY", 100, 1));
	EXPECT_FALSE(RegisterSharedAnimEvent("AE_NEW", 3, 1));
	EXPECT_EQ(AnimEventNumberOfName("AE_NEW"), -1);
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(AnimEventRegistryTest, PrivateEventsFollowTheHighestNumber)
{
	{
		// The inner scope keeps this expected warning out of the second capture, which must stay
		// empty.
		CSpewCapture spew;
		EXPECT_EQ(RegisterPrivateAnimEvent("AE_NPC_LEFTFOOT"), -1);
		EXPECT_EQ(spew.Text(SPEW_WARNING), "***\nShared<->Private Event collision!\n***\n");
	}
	CSpewCapture spew;
	EXPECT_EQ(RegisterPrivateAnimEvent("AE_WALKER_STOMP"), 31);
	EXPECT_EQ(RegisterPrivateAnimEvent("AE_WALKER_SHRUG"), 32);
	// Registering a name again returns its number and uses up none, so 33 stays unknown.
	EXPECT_EQ(RegisterPrivateAnimEvent("ae_walker_stomp"), 31);
	EXPECT_EQ(AnimEventTypeOfNumber(31), 1);
	EXPECT_EQ(AnimEventTypeOfNumber(32), 1);
	EXPECT_EQ(AnimEventTypeOfNumber(33), -1);
	EXPECT_EQ(spew.Text(), "");

	// A new level numbers them afresh.
	const int32 version = AnimEventListVersion();
	ResetAnimEventNumbering();
	m_World.Precache();
	EXPECT_EQ(AnimEventListVersion(), version + 1);
	EXPECT_EQ(AnimEventNumberOfName("AE_WALKER_STOMP"), -1);
	// Numbers follow the order of registration within a level: this name was 32 before the reset.
	EXPECT_EQ(RegisterPrivateAnimEvent("AE_WALKER_SHRUG"), 31);
}
} // namespace
