// point_tesla: bursts only while on (or on "DoSpark"), spaced by a random
// interval, with a random beam count; the message's fields in order.
#include <gtest/gtest.h>

#include <set>

#include "logictest.h"
#include "server/mapents/tesla.h"
#include "tier1/bitbuf.h"

namespace
{
// Drives point_tesla through its keys, inputs and the clock, and judges it by the messages the
// test engine recorded. Bursts() decodes the whole record again at each call, so tests compare
// running totals and not just what is new. MakeTesla() also activates the entity, which MakeLogic
// alone leaves to the caller.
class TeslaTest : public LogicTest
{
protected:
	struct Burst
	{
		Vector origin;
		int source;
		float radius;
		int rgba[4];
		int beams;
		float width;
		float lifetime;
	};

	std::vector<Burst> Bursts() const
	{
		std::vector<Burst> bursts;
		for (const auto &message : m_Engine.SentMessages())
		{
			// Other recorded messages have a different layout and would be misread as bursts.
			if (!message.entityMessage)
				continue;
			CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
			Burst burst{};
			reader.ReadCoordVector(burst.origin);
			burst.source = reader.ReadShort();
			burst.radius = reader.ReadFloat();
			for (int &c : burst.rgba)
				c = reader.ReadByte();
			burst.beams = reader.ReadChar();
			burst.width = reader.ReadFloat();
			burst.lifetime = reader.ReadFloat();
			EXPECT_FALSE(reader.IsOverflowed());
			// Ending exactly on the last bit shows that no field was missed or read at the wrong
			// width.
			EXPECT_EQ(reader.m_iCurBit, message.bits);
			bursts.push_back(burst);
		}
		return bursts;
	}

	CTesla *MakeTesla(std::vector<std::pair<const char *, const char *>> keys)
	{
		CTesla *tesla = MakeLogic<CTesla>("point_tesla", 0, keys, "tesla");
		tesla->ActivateOnLevelStart();
		return tesla;
	}
};

TEST_F(TeslaTest, OffSendsNothingUntilTurnOnOrDoSpark)
{
	CTesla *tesla = MakeTesla({{"m_bOn", "0"}, {"interval_min", "1"}, {"interval_max", "1"}});
	EXPECT_STREQ(tesla->m_iszSpriteName, "sprites/physbeam.vmt");
	RunFor(5.0f);
	EXPECT_TRUE(Bursts().empty());

	Input(tesla, "DoSpark");
	EXPECT_EQ(Bursts().size(), 1u) << "DoSpark sends once whether on or off";
	RunFor(3.0f);
	EXPECT_EQ(Bursts().size(), 1u);

	Input(tesla, "TurnOn");
	// Bursts fall about 1, 2 and 3 seconds after TurnOn, the first after a full interval, which
	// takes the total from 1 to 4. The extra 0.05 leaves room for tick rounding.
	RunFor(3.05f);
	EXPECT_EQ(Bursts().size(), 4u);
	Input(tesla, "TurnOff");
	RunFor(3.0f);
	EXPECT_EQ(Bursts().size(), 4u) << "TurnOff stops it at once";
}

TEST_F(TeslaTest, BurstsAreOneToThreeSecondsApartWithTwoToFourBeams)
{
	CTesla *tesla = MakeTesla({{"m_bOn", "1"}, {"interval_min", "1"}, {"interval_max", "3"},
		{"beamcount_min", "2"}, {"beamcount_max", "4"}, {"m_Color", "10 20 30 40"}, {"m_flRadius", "64"}});
	std::vector<float> times;
	std::set<int> counts;
	size_t seen = 0;
	// Forty bursts at most 3 seconds apart need about 120 seconds; the cap of 20000 ticks, 300
	// seconds, ends the loop if bursts stop coming.
	for (int tick = 0; tick < 20000 && times.size() < 40; ++tick)
	{
		// Stepping one tick at a time dates each burst to within a tick, hence the 0.016 tolerance
		// on the gaps below.
		RunFor(0.015f);
		const std::vector<Burst> bursts = Bursts();
		if (bursts.size() > seen)
		{
			seen = bursts.size();
			times.push_back(m_Engine.Globals().m_flCurTime);
			const Burst &burst = bursts.back();
			counts.insert(burst.beams);
			EXPECT_EQ(burst.source, tesla->EntityIndex()) << "an unknown source starts at the tesla";
			EXPECT_EQ(burst.radius, 64.0f);
			EXPECT_EQ(burst.rgba[0], 10);
			EXPECT_EQ(burst.rgba[3], 40);
			EXPECT_GE(burst.width, 5.0f);
			EXPECT_LE(burst.width, 5.0f);
			EXPECT_GE(burst.lifetime, 0.3f);
			EXPECT_LE(burst.lifetime, 0.55f);
		}
	}
	ASSERT_EQ(times.size(), 40u);
	for (size_t i = 1; i < times.size(); ++i)
	{
		EXPECT_GE(times[i] - times[i - 1], 1.0f - 0.016f);
		EXPECT_LE(times[i] - times[i - 1], 3.0f + 0.016f);
	}
	// Both ends of the range have to turn up, and nothing outside it.
	EXPECT_EQ(counts, (std::set<int>{2, 3, 4}));
}

TEST_F(TeslaTest, SourceEntityAndSignedBeamCount)
{
	MakeLogic<CTesla>("info_target", 0, {}, "spark_source")->AssignLocalOrigin(Vector(8.0f, 16.0f, 32.0f));
	CTesla *tesla = MakeTesla({{"m_SourceEntityName", "spark_source"}, {"beamcount_min", "130"},
		{"beamcount_max", "130"}});
	Input(tesla, "DoSpark");
	const std::vector<Burst> bursts = Bursts();
	// Equal bounds of 130 take the chance out of the count, which then arrives as 130 - 256 =
	// -126.
	ASSERT_EQ(bursts.size(), 1u);
	EXPECT_EQ(bursts[0].origin, Vector(8.0f, 16.0f, 32.0f));
	// The count travels as a signed byte.
	EXPECT_EQ(bursts[0].beams, -126);
}
} // namespace
