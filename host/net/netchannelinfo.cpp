/*
 * Keeps a short history of packets for each flow and answers questions about it. NotePacket writes
 * a packet into the ring slot picked by its sequence number, and the queries read the slots
 * without changing them. Questions about one packet go through Find, while the averages walk the
 * whole ring and choose packets by send time. Arrival is judged against the time last given to
 * SetTime, so that must advance before a packet in flight counts as arrived.
 */
#include "host/net/netchannelinfo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kAverageSeconds = 1.0;

bool IsFlow(int flow)
{
	return flow == FLOW_OUTGOING || flow == FLOW_INCOMING;
}
} // namespace

void CHostNetChannelInfo::Reset()
{
	// Each slot goes back to sequence -1, which no lookup matches, and numbering restarts at 0.
	// The current time is left as it was.
	m_Flows = {};
}

int CHostNetChannelInfo::NotePacket(int flow, const GroupBytes &bytes, double now, double arrives, bool lost)
{
	if (!IsFlow(flow))
		return -1;
	Flow &f = m_Flows[static_cast<size_t>(flow)];
	const int sequence = f.m_nSent++;
	Packet &packet = f.m_Ring[static_cast<size_t>(sequence % KEPT_PACKETS)];
	packet.m_nSequence = sequence;
	packet.m_flSent = now;
	// Arrival is never before sending, so no latency comes out negative. A lost packet needs the
	// time too: IsDue uses it to tell when the loss starts to count.
	packet.m_flArrives = std::max(arrives, now);
	packet.m_bLost = lost;
	packet.m_Bytes = bytes;
	if (packet.m_Bytes[NETGROUP_TOTAL] == 0)
	{
		int total = 0;
		for (int group = 0; group < NETGROUP_TOTAL; ++group)
			total += packet.m_Bytes[static_cast<size_t>(group)];
		packet.m_Bytes[NETGROUP_TOTAL] = total;
	}
	return sequence;
}

const CHostNetChannelInfo::Packet *CHostNetChannelInfo::Find(int flow, int sequence) const
{
	if (!IsFlow(flow) || sequence < 0)
		return nullptr;
	const Packet &packet = m_Flows[static_cast<size_t>(flow)].m_Ring[static_cast<size_t>(sequence % KEPT_PACKETS)];
	// A slot is reused every 64 packets, so the stored number must match: sequence 70 overwrites 6
	// in slot 6, and asking for 6 then gives null.
	return packet.m_nSequence == sequence ? &packet : nullptr;
}

int CHostNetChannelInfo::GetSequenceNr(int flow) const
{
	if (!IsFlow(flow))
		return -1;
	const Flow &f = m_Flows[static_cast<size_t>(flow)];
	if (flow == FLOW_OUTGOING)
		return f.m_nSent - 1;
	// The newest packet due: packets arrive in the order sent.
	for (int sequence = f.m_nSent - 1; sequence >= 0 && sequence >= f.m_nSent - KEPT_PACKETS; --sequence)
	{
		// A lost packet counts too once its time has passed, so a loss does not hold the number
		// back.
		if (const Packet *packet = Find(flow, sequence); packet && IsDue(*packet))
			return sequence;
	}
	return -1;
}

int CHostNetChannelInfo::GetUpdateWindow(int flow) const
{
	return IsFlow(flow) ? std::min(m_Flows[static_cast<size_t>(flow)].m_nSent, KEPT_PACKETS) : 0;
}

float CHostNetChannelInfo::GetAvgLoss(int flow) const
{
	if (!IsFlow(flow))
		return 0.0f;
	int sent = 0, lost = 0;
	for (const Packet &packet : m_Flows[static_cast<size_t>(flow)].m_Ring)
	{
		// The window is open at its old end: at time 10.0 a packet sent at 9.0 is out, one sent at
		// 9.2 is in.
		if (packet.m_nSequence < 0 || packet.m_flSent <= m_flNow - kAverageSeconds || !IsDue(packet))
			continue;
		++sent;
		lost += packet.m_bLost ? 1 : 0;
	}
	return sent > 0 ? static_cast<float>(lost) / static_cast<float>(sent) : 0.0f;
}

// Indexes m_Flows unchecked, so the caller must have validated the flow.
float CHostNetChannelInfo::MeanLatency(int flow) const
{
	double sum = 0.0;
	int count = 0;
	for (const Packet &packet : m_Flows[static_cast<size_t>(flow)].m_Ring)
	{
		if (packet.m_nSequence < 0 || packet.m_bLost || !IsDue(packet) || packet.m_flSent <= m_flNow - kAverageSeconds)
			continue;
		sum += packet.m_flArrives - packet.m_flSent;
		++count;
	}
	return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

float CHostNetChannelInfo::GetAvgLatency(int flow) const
{
	if (!IsFlow(flow))
		return 0.0f;
	// With means of 0.03 outgoing and 0.05 incoming this gives 0.08 seconds.
	if (flow == FLOW_OUTGOING)
		return MeanLatency(FLOW_OUTGOING) + MeanLatency(FLOW_INCOMING);
	return MeanLatency(FLOW_INCOMING);
}

float CHostNetChannelInfo::GetAvgData(int flow) const
{
	if (!IsFlow(flow))
		return 0.0f;
	double bytes = 0.0;
	for (const Packet &packet : m_Flows[static_cast<size_t>(flow)].m_Ring)
	{
		// Lost packets and those still in flight add their bytes as well, since only the send time
		// is tested.
		if (packet.m_nSequence >= 0 && packet.m_flSent > m_flNow - kAverageSeconds && packet.m_flSent <= m_flNow)
			bytes += packet.m_Bytes[NETGROUP_TOTAL];
	}
	return static_cast<float>(bytes / kAverageSeconds);
}

float CHostNetChannelInfo::GetAvgPackets(int flow) const
{
	if (!IsFlow(flow))
		return 0.0f;
	int count = 0;
	for (const Packet &packet : m_Flows[static_cast<size_t>(flow)].m_Ring)
	{
		if (packet.m_nSequence >= 0 && packet.m_flSent > m_flNow - kAverageSeconds && packet.m_flSent <= m_flNow)
			++count;
	}
	return static_cast<float>(count / kAverageSeconds);
}

bool CHostNetChannelInfo::IsValidPacket(int flow, int sequence) const
{
	// An outgoing packet counts once sent; an incoming one once it arrived.
	const Packet *packet = Find(flow, sequence);
	if (!packet)
		return false;
	return flow == FLOW_OUTGOING || (!packet->m_bLost && IsDue(*packet));
}

float CHostNetChannelInfo::GetPacketTime(int flow, int sequence) const
{
	const Packet *packet = Find(flow, sequence);
	return packet && !packet->m_bLost ? static_cast<float>(packet->m_flArrives) : 0.0f;
}

int CHostNetChannelInfo::GetPacketBytes(int flow, int sequence, int group) const
{
	const Packet *packet = Find(flow, sequence);
	if (!packet || group < 0 || group >= NETGROUP_COUNT)
		return 0;
	return packet->m_Bytes[static_cast<size_t>(group)];
}

int CHostNetChannelInfo::GetPacketLatency(int flow, int sequence) const
{
	const Packet *packet = Find(flow, sequence);
	if (!packet)
		return 0;
	if (packet->m_bLost)
		return LATENCY_LOST;
	return static_cast<int>(std::lround((packet->m_flArrives - packet->m_flSent) * 1000.0));
}
