// The local client's channel information: sequences, arrival, loss,
// latency, the kept window and the averages over the last second.
#include <gtest/gtest.h>

#include "host/net/netchannelinfo.h"

namespace
{
constexpr int kIn = FLOW_INCOMING;
constexpr int kOut = FLOW_OUTGOING;

CHostNetChannelInfo::GroupBytes ChannelBytes(int entities, int events)
{
	CHostNetChannelInfo::GroupBytes bytes{};
	bytes[INetChannelInfo::NETGROUP_ENTITIES] = entities;
	bytes[INetChannelInfo::NETGROUP_EVENTS] = events;
	return bytes;
}
} // namespace

TEST(NetChannelInfo, AnIncomingPacketCountsOnceItIsDueAndALostOneNever)
{
	CHostNetChannelInfo info;
	EXPECT_EQ(info.GetSequenceNr(kIn), -1);
	info.SetTime(1.0);
	EXPECT_EQ(info.NotePacket(kIn, ChannelBytes(100, 20), 1.0, 1.05, false), 0);
	EXPECT_EQ(info.NotePacket(kIn, ChannelBytes(10, 0), 1.0, 1.05, true), 1);
	// Sent, not yet arrived: the client has none.
	EXPECT_EQ(info.GetSequenceNr(kIn), -1);
	EXPECT_FALSE(info.IsValidPacket(kIn, 0));
	info.SetTime(1.05);
	EXPECT_EQ(info.GetSequenceNr(kIn), 1);
	EXPECT_TRUE(info.IsValidPacket(kIn, 0));
	EXPECT_FALSE(info.IsValidPacket(kIn, 1)) << "lost";
	EXPECT_EQ(info.GetPacketLatency(kIn, 0), 50);
	EXPECT_EQ(info.GetPacketLatency(kIn, 1), INetChannelInfo::LATENCY_LOST);
	EXPECT_FLOAT_EQ(info.GetPacketTime(kIn, 0), 1.05f);
	// The total is the groups' sum when none is given.
	EXPECT_EQ(info.GetPacketBytes(kIn, 0, INetChannelInfo::NETGROUP_TOTAL), 120);
	EXPECT_EQ(info.GetPacketBytes(kIn, 0, INetChannelInfo::NETGROUP_EVENTS), 20);
	EXPECT_EQ(info.GetPacketBytes(kIn, 0, INetChannelInfo::NETGROUP_COUNT), 0);
	EXPECT_EQ(info.GetPacketBytes(kIn, 0, -1), 0);
	EXPECT_FLOAT_EQ(info.GetAvgLoss(kIn), 0.5f);
	EXPECT_FLOAT_EQ(info.GetAvgLatency(kIn), 0.05f);
	EXPECT_FALSE(info.IsPacketChoked(kIn, 0));
	// Bad flows answer nothing.
	EXPECT_EQ(info.GetSequenceNr(5), -1);
	EXPECT_EQ(info.NotePacket(-1, ChannelBytes(1, 1), 1.0, 1.0, false), -1);
	EXPECT_FALSE(info.IsValidPacket(2, 0));
}

TEST(NetChannelInfo, TheNewest64AreKeptAndTheAveragesCoverTheLastSecond)
{
	CHostNetChannelInfo info;
	// 100 packets, 10 ms apart, 100 bytes each, out and in (in with 20 ms lag).
	for (int i = 0; i < 100; ++i)
	{
		const double now = i * 0.01;
		info.NotePacket(kOut, ChannelBytes(100, 0), now, now + 0.03, false);
		info.NotePacket(kIn, ChannelBytes(100, 0), now, now + 0.02, false);
	}
	info.SetTime(0.99);
	EXPECT_EQ(info.GetUpdateWindow(kIn), CHostNetChannelInfo::KEPT_PACKETS);
	EXPECT_EQ(info.GetSequenceNr(kOut), 99);
	EXPECT_EQ(info.GetSequenceNr(kIn), 97) << "the last two are still on their way";
	EXPECT_FALSE(info.IsValidPacket(kIn, 99 - CHostNetChannelInfo::KEPT_PACKETS)) << "fell out of the window";
	EXPECT_EQ(info.GetPacketBytes(kIn, 10, INetChannelInfo::NETGROUP_TOTAL), 0);
	EXPECT_TRUE(info.IsValidPacket(kOut, 99)) << "an outgoing packet counts once sent";
	// The 64 kept packets were all sent within the last second.
	EXPECT_FLOAT_EQ(info.GetAvgPackets(kOut), 64.0f);
	EXPECT_FLOAT_EQ(info.GetAvgData(kOut), 6400.0f);
	// The ping is the round trip.
	EXPECT_NEAR(info.GetAvgLatency(kOut), 0.05f, 1e-4f);
	info.Reset();
	EXPECT_EQ(info.GetSequenceNr(kOut), -1);
	EXPECT_EQ(info.GetUpdateWindow(kOut), 0);
}
