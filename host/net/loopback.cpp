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
	// A constant lag keeps the order of sending. A lost packet keeps its
	// place, empty, so that the receiver learns of the loss when it would
	// have arrived: only then does the next packet find it missing.
	const bool lost = roll < m_nLossPercent;
	if (lost)
	{
		++m_nLost;
		++m_nLostInQueue;
	}
	m_Queue.push_back(Pending{now + m_nLagMs / 1000.0, lost ? std::vector<uint8_t>() : packet, lost});
}

bool CLoopbackChannel::Receive(std::vector<uint8_t> &packet, double now)
{
	while (!m_Queue.empty() && m_Queue.front().m_flDeliverAt <= now)
	{
		Pending front = std::move(m_Queue.front());
		m_Queue.pop_front();
		if (front.m_bLost)
		{
			--m_nLostInQueue;
			++m_nLostPassed;
			continue;
		}
		packet = std::move(front.m_Packet);
		++m_nDelivered;
		return true;
	}
	return false;
}
