#include "host/net/loopback.h"

#include <algorithm>

void CLoopbackChannel::PopFront()
{
	m_nFirst = (m_nFirst + 1) % m_Ring.size();
	--m_nQueued;
}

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
	if (m_nQueued == m_Ring.size())
	{
		std::vector<Pending> grown(m_Ring.empty() ? 8 : m_Ring.size() * 2);
		for (size_t i = 0; i < m_nQueued; ++i)
			grown[i] = std::move(Queued(i));
		m_Ring.swap(grown);
		m_nFirst = 0;
	}
	Pending &slot = Queued(m_nQueued);
	slot.m_flDeliverAt = now + m_nLagMs / 1000.0;
	slot.m_Packet = std::move(copy);
	slot.m_bLost = lost;
	++m_nQueued;
}

bool CLoopbackChannel::Receive(std::vector<uint8_t> &packet, double now)
{
	while (m_nQueued > 0 && Queued(0).m_flDeliverAt <= now)
	{
		Pending &front = Queued(0);
		if (front.m_bLost)
		{
			PopFront();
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
		PopFront();
		++m_nDelivered;
		return true;
	}
	return false;
}
