#include "host/net/loopback.h"

#include <algorithm>

void CLoopbackChannel::SetLag(int milliseconds)
{
	m_nLagMs = std::clamp(milliseconds, 0, MAX_LAG_MS);
}

void CLoopbackChannel::SetLoss(int percent)
{
	m_nLossPercent = std::clamp(percent, 0, 100);
}

void CLoopbackChannel::Send(const std::vector<uint8_t> &packet, double now)
{
	++m_nSent;
	// One draw per packet, whatever the loss, so that changing the loss
	// keeps the rest of the sequence.
	const int roll = static_cast<int>(m_Random() % 100u);
	if (roll < m_nLossPercent)
	{
		++m_nLost;
		return;
	}
	// A constant lag keeps the order of sending.
	m_Queue.push_back(Pending{now + m_nLagMs / 1000.0, packet});
}

bool CLoopbackChannel::Receive(std::vector<uint8_t> &packet, double now)
{
	if (m_Queue.empty() || m_Queue.front().m_flDeliverAt > now)
		return false;
	packet = std::move(m_Queue.front().m_Packet);
	m_Queue.pop_front();
	++m_nDelivered;
	return true;
}
