// The loopback channel: lag, loss from its own seeded generator, bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/net/loopback.h"

// Drives a loopback channel with explicit times instead of a clock, so each result depends only on
// the settings, the seed and the times passed in. Send takes the loss setting in force at that
// moment and queues the packet; Receive hands over at most one packet per call, once its lag has
// passed. The lost count rises at Send, the passed count only when Receive gets beyond the lost
// packet's due time.
TEST(Loopback, PacketsArriveAfterTheLagInOrder)
{
	CLoopbackChannel channel;
	// Lag is in milliseconds while times are in seconds: a packet sent at 1.0 is due at 1.1, one
	// sent at 1.05 at 1.15.
	channel.SetLag(100);
	channel.Send({1}, 1.0);
	channel.Send({2}, 1.05);
	std::vector<uint8_t> packet;
	EXPECT_FALSE(channel.Receive(packet, 1.09));
	ASSERT_TRUE(channel.Receive(packet, 1.1));
	EXPECT_EQ(packet, std::vector<uint8_t>{1});
	EXPECT_FALSE(channel.Receive(packet, 1.12));
	ASSERT_TRUE(channel.Receive(packet, 1.2));
	EXPECT_EQ(packet, std::vector<uint8_t>{2});
	EXPECT_EQ(channel.GetDeliveredCount(), 2);
}

// The queue keeps its order when it grows while wrapped round its slots,
// lost packets among the rest.
TEST(Loopback, AQueueGrownWhileWrappedKeepsItsOrder)
{
	CLoopbackChannel channel;
	channel.SetLag(100);
	std::vector<uint8_t> packet;
	uint8_t next = 0;
	for (int i = 0; i < 5; ++i)
		channel.Send({next++}, 1.0);
	// Taking three of the five leaves 3 and 4 queued, so the front is no longer at the first slot
	// when the next sends force growth.
	for (uint8_t expected = 0; expected < 3; ++expected)
	{
		ASSERT_TRUE(channel.Receive(packet, 1.1));
		EXPECT_EQ(packet, std::vector<uint8_t>{expected});
	}
	for (int i = 0; i < 20; ++i)
	{
		// Only the send with i == 7 is lost; five values went before this loop, so the missing
		// value is 12.
		channel.SetLoss(i == 7 ? 100 : 0);
		channel.Send({next++}, 2.0);
	}
	// 2 left over + 20 sent - 1 lost = 21: a lost packet is not pending.
	EXPECT_EQ(channel.GetPendingCount(), 21);
	std::vector<uint8_t> received;
	while (channel.Receive(packet, 2.1))
		received.push_back(packet.at(0));
	std::vector<uint8_t> expected;
	for (uint8_t value = 3; value < next; ++value)
	{
		if (value != 5 + 7)
			expected.push_back(value);
	}
	EXPECT_EQ(received, expected);
	EXPECT_EQ(channel.GetLostPassedCount(), 1);
	EXPECT_EQ(channel.GetPendingCount(), 0);
}

TEST(Loopback, SettingsAreClampedToTheirRanges)
{
	CLoopbackChannel channel;
	const struct
	{
		int lag, loss, wantLag, wantLoss;
	} cases[] = {{-5, -1, 0, 0}, {1000, 100, 1000, 100}, {5000, 250, 1000, 100}, {250, 20, 250, 20}};
	for (const auto &c : cases)
	{
		channel.SetLag(c.lag);
		channel.SetLoss(c.loss);
		EXPECT_EQ(channel.GetLag(), c.wantLag);
		EXPECT_EQ(channel.GetLoss(), c.wantLoss);
	}
}

TEST(Loopback, LossRepeatsForASeedAndIsNearItsShare)
{
	auto run = [](uint32_t seed) {
		CLoopbackChannel channel;
		channel.SetSeed(seed);
		channel.SetLoss(20);
		std::vector<bool> lost;
		for (int i = 0; i < 2000; i++)
		{
			// The change in the lost count around each send shows whether that packet was dropped.
			const int before = channel.GetLostCount();
			channel.Send({static_cast<uint8_t>(i)}, 0.0);
			lost.push_back(channel.GetLostCount() != before);
		}
		return lost;
	};
	const std::vector<bool> first = run(7);
	EXPECT_EQ(first, run(7));
	EXPECT_NE(first, run(8));
	const long lostCount = std::count(first.begin(), first.end(), true);
	// 20% of 2000 is 400; the bounds leave 100 either side, over five standard deviations (about
	// 18).
	EXPECT_GT(lostCount, 300);
	EXPECT_LT(lostCount, 500);

	CLoopbackChannel none;
	none.SetLoss(0);
	CLoopbackChannel all;
	all.SetLoss(100);
	for (int i = 0; i < 100; i++)
	{
		none.Send({1}, 0.0);
		all.Send({1}, 0.0);
	}
	EXPECT_EQ(none.GetLostCount(), 0);
	EXPECT_EQ(all.GetLostCount(), 100);
}

// With lag, a loss is missed only where the lost packet would have arrived:
// the packets sent before it still arrive first, none of them preceded by a
// loss, and the one after it is.
TEST(Loopback, ALossIsPassedOnlyWhenTheLostPacketWouldHaveArrived)
{
	CLoopbackChannel channel;
	channel.SetLag(100);
	channel.Send({1}, 1.0);
	channel.SetLoss(100);
	channel.Send({2}, 1.25);
	channel.SetLoss(0);
	channel.Send({3}, 1.5);
	EXPECT_EQ(channel.GetLostCount(), 1);
	EXPECT_EQ(channel.GetPendingCount(), 2);
	std::vector<uint8_t> packet;
	ASSERT_TRUE(channel.Receive(packet, 1.1));
	EXPECT_EQ(packet, std::vector<uint8_t>{1});
	EXPECT_EQ(channel.GetLostPassedCount(), 0);
	// The lost packet would have been due at 1.35, so at 1.3 it is not yet passed.
	EXPECT_FALSE(channel.Receive(packet, 1.3));
	EXPECT_EQ(channel.GetLostPassedCount(), 0);
	// Nothing is delivered at 1.4, yet this call moves past the loss; packet 3 is due only at 1.6.
	EXPECT_FALSE(channel.Receive(packet, 1.4));
	EXPECT_EQ(channel.GetLostPassedCount(), 1);
	ASSERT_TRUE(channel.Receive(packet, 1.6));
	EXPECT_EQ(packet, std::vector<uint8_t>{3});
	EXPECT_EQ(channel.GetLostPassedCount(), 1);
	EXPECT_EQ(channel.GetPendingCount(), 0);
	EXPECT_EQ(channel.GetDeliveredCount(), 2);
}
