// The local client's network channel as the engine client reports it
// (engine/inetchannelinfo.h), filled by the loopback: each update the
// server sends the client is an incoming packet, each command packet the
// client sends an outgoing one. Each packet is noted when it is sent, with
// its bytes per message group, its send time and the time it is due to
// arrive (the loopback's lag later), or as lost. The newest 64 packets of a
// flow are kept.
//
// The incoming flow's sequence number is the newest packet due by the
// current time (SetTime, each tick): the client has taken every packet due
// by then. A lost packet has latency LATENCY_LOST and is not valid. The
// loopback holds nothing back for a rate, so no packet is choked (the
// interface's answers stand). The
// averages cover the packets sent in the last second; the outgoing flow's
// latency is the round trip (the two flows' mean latencies added), as a
// ping is. No transfer streams: progress is always none (likewise).
#pragma once

#include <array>

#include "engine/inetchannelinfo.h"
#include "host/core/hostapi.h"

class HOST_API CHostNetChannelInfo final : public INetChannelInfo
{
public:
	static constexpr int KEPT_PACKETS = 64;
	using GroupBytes = std::array<int, NETGROUP_COUNT>;

	// Forgets every packet (a new connection).
	void Reset();
	// The current time in seconds (the host's real time).
	void SetTime(double now) { m_flNow = now; }
	// Notes a packet of a flow sent at `now`, due at `arrives` (ignored when
	// lost); NETGROUP_TOTAL is computed from the groups when it is 0.
	// Answers its sequence number.
	int NotePacket(int flow, const GroupBytes &bytes, double now, double arrives, bool lost);

	float GetAvgLatency(int flow) const override;
	float GetAvgLoss(int flow) const override;
	float GetAvgData(int flow) const override;
	float GetAvgPackets(int flow) const override;
	int GetSequenceNr(int flow) const override;
	int GetUpdateWindow(int flow) const override;
	bool IsValidPacket(int flow, int sequence) const override;
	float GetPacketTime(int flow, int sequence) const override;
	int GetPacketBytes(int flow, int sequence, int group) const override;
	int GetPacketLatency(int flow, int sequence) const override;

private:
	struct Packet
	{
		int m_nSequence = -1;
		double m_flSent = 0.0;
		double m_flArrives = 0.0;
		bool m_bLost = false;
		GroupBytes m_Bytes{};
	};
	struct Flow
	{
		std::array<Packet, KEPT_PACKETS> m_Ring;
		int m_nSent = 0; // packets noted
	};
	// The kept packet of that sequence that has been sent, or null.
	const Packet *Find(int flow, int sequence) const;
	// Whether the packet has arrived (or, lost, would have) by now.
	bool IsDue(const Packet &packet) const { return packet.m_flArrives <= m_flNow; }
	float MeanLatency(int flow) const;

	std::array<Flow, MAX_FLOWS> m_Flows;
	double m_flNow = 0.0;
};
