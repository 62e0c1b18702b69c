#include "game_shared/entity/predictableid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
class PredictableIdTest : public ::testing::Test
{
protected:
	void SetUp() override { CPredictableEntityId::ResetInstanceCounters(); }
	void TearDown() override { CPredictableEntityId::ResetInstanceCounters(); }

	static CPredictableEntityId Make(int player, int command, const char *cls, const char *module, int line)
	{
		CPredictableEntityId id;
		id.Init(player, command, cls, module, line);
		return id;
	}
};

TEST_F(PredictableIdTest, HashIsCrc32OfLowerCasedNamesAndLineBytes)
{
	// CRC-32 of "grenadeweapon.cpp" followed by 77 as four little-endian
	// bytes, computed independently (Python's zlib.crc32).
	EXPECT_EQ(ClassFileLineHash("Grenade", "WEAPON.cpp", 77), 0x25662151u);
	EXPECT_EQ(ClassFileLineHash("GRENADE", "weapon.CPP", 77), ClassFileLineHash("grenade", "weapon.cpp", 77));
	EXPECT_NE(ClassFileLineHash("grenade", "weapon.cpp", 78), ClassFileLineHash("grenade", "weapon.cpp", 77));
	// Names are copied into 512-byte buffers: longer ones are cut at 511
	// characters (nothing is written past the buffer).
	const std::string cut(511, 'g');
	EXPECT_EQ(ClassFileLineHash((cut + "rest").c_str(), (cut + "more").c_str(), 77),
		ClassFileLineHash(cut.c_str(), cut.c_str(), 77));
}

TEST_F(PredictableIdTest, InitPacksFieldsAndCountsInstancesPerCommand)
{
	CPredictableEntityId a = Make(35, 1030, "grenade", "weapon.cpp", 10);
	EXPECT_EQ(a.PlayerIndex(), 35 & 31);
	EXPECT_EQ(a.CommandNumber(), 1030 % 1024);
	EXPECT_EQ(a.Hash(), static_cast<int>(ClassFileLineHash("grenade", "weapon.cpp", 10) & 0xFFFu));
	EXPECT_EQ(a.Instance(), 0);
	EXPECT_EQ(Make(35, 1030, "grenade", "weapon.cpp", 10).Instance(), 1);
	// Another place in the same command counts on its own.
	EXPECT_EQ(Make(35, 1030, "rocket", "weapon.cpp", 10).Instance(), 0);
	// The next command starts again at 0.
	EXPECT_EQ(Make(35, 1031, "grenade", "weapon.cpp", 10).Instance(), 0);
}

TEST_F(PredictableIdTest, SeventeenthInstanceWrapsAndFullTableAnswersZero)
{
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(Make(1, 5, "x", "m", 1).Instance(), i);
	EXPECT_EQ(Make(1, 5, "x", "m", 1).Instance(), 0);

	CPredictableEntityId::ResetInstanceCounters();
	for (int place = 0; place < 256; ++place)
		EXPECT_EQ(NextPredictionInstance(9, 100000 + place), 0);
	EXPECT_EQ(NextPredictionInstance(9, 100000), 1);
	// A 257th place: the table is full, the answer 0, and it stays 0.
	EXPECT_EQ(NextPredictionInstance(9, 5), 0);
	EXPECT_EQ(NextPredictionInstance(9, 5), 0);
}

TEST_F(PredictableIdTest, InitKeepsAcknowledgedBitAndMatchesIgnoreIt)
{
	CPredictableEntityId a;
	a.SetAcknowledged(true);
	a.Init(2, 3, "x", "m", 1);
	EXPECT_TRUE(a.IsAcknowledged());
	CPredictableEntityId b;
	b.SetRaw(a.GetRaw() & ~1u);
	EXPECT_TRUE(a.Matches(b));
	EXPECT_FALSE(a.Differs(b));
	b.SetInstance(b.Instance() + 1);
	EXPECT_TRUE(a.Differs(b));
}

TEST_F(PredictableIdTest, DescribeReadsTheFourFieldsAndAck)
{
	CPredictableEntityId id;
	id.SetPlayerIndex(3);
	id.SetCommandNumber(700);
	id.SetRaw(id.GetRaw() | (1234u << 16));
	id.SetInstance(2);
	id.SetAcknowledged(true);
	EXPECT_EQ(std::string(id.Describe()), "pl(3) cmd(700) hash(1234) inst(2) ack(true)");
	id.SetAcknowledged(false);
	EXPECT_EQ(std::string(id.Describe()), "pl(3) cmd(700) hash(1234) inst(2) ack(false)");
}
} // namespace
