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
	Send(packet.data(), packet.size(), now);
}

void CLoopbackChannel::Send(const uint8_t *data, size_t size, double now)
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
	std::vector<uint8_t> copy;
	if (!lost)
	{
		if (!m_SpareBuffers.empty())
		{
			copy.swap(m_SpareBuffers.back());
			m_SpareBuffers.pop_back();
		}
		copy.assign(data, data + size);
	}
	m_Queue.push_back(Pending{now + m_nLagMs / 1000.0, std::move(copy), lost});
}

bool CLoopbackChannel::Receive(std::vector<uint8_t> &packet, double now)
{
	while (!m_Queue.empty() && m_Queue.front().m_flDeliverAt <= now)
	{
		Pending &front = m_Queue.front();
		if (front.m_bLost)
		{
			m_Queue.pop_front();
			--m_nLostInQueue;
			++m_nLostPassed;
			continue;
		}
		packet.swap(front.m_Packet);
		if (front.m_Packet.capacity() > 0 && m_SpareBuffers.size() < MAX_SPARE_BUFFERS)
		{
			if (m_SpareBuffers.capacity() < MAX_SPARE_BUFFERS)
				m_SpareBuffers.reserve(MAX_SPARE_BUFFERS);
			m_SpareBuffers.push_back(std::move(front.m_Packet));
		}
		m_Queue.pop_front();
		++m_nDelivered;
		return true;
	}
	return false;
}
