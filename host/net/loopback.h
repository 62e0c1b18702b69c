// The host's loopback between the server and a local client: per client a
// channel each way that delivers packets after a lag and drops a share of
// them, drawn from the loopback's own random generator (seeded by
// "loopback_seed"), never the game's, so that a run repeats exactly.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "host/core/hostapi.h"

class HOST_API CLoopbackChannel
{
public:
	static constexpr int MAX_LAG_MS = 1000;

	// Lag in milliseconds (0 .. 1000) and loss in percent (0 .. 100); values
	// outside are clamped.
	void SetLag(int milliseconds);
	void SetLoss(int percent);
	void SetSeed(uint32_t seed) { m_Random.seed(seed); }
	int GetLag() const { return m_nLagMs; }
	int GetLoss() const { return m_nLossPercent; }

	// Queues a packet sent at `now` (seconds); a lost one is only counted.
	void Send(const std::vector<uint8_t> &packet, double now);
	void Send(const uint8_t *data, size_t size, double now);
	// The oldest packet whose lag has passed at `now`; false when none. The
	// buffer that packet held before is kept for a packet sent later, so a
	// receiver that keeps its packet from call to call lets packets go
	// round without new memory.
	bool Receive(std::vector<uint8_t> &packet, double now);

	int GetSentCount() const { return m_nSent; }
	int GetLostCount() const { return m_nLost; }
	// The lost packets whose time to arrive has passed (with lag, a packet
	// lost now is missed only once the packets sent before it arrived).
	int GetLostPassedCount() const { return m_nLostPassed; }
	int GetDeliveredCount() const { return m_nDelivered; }
	int GetPendingCount() const { return static_cast<int>(m_nQueued) - m_nLostInQueue; }

private:
	struct Pending
	{
		double m_flDeliverAt;
		std::vector<uint8_t> m_Packet;
		bool m_bLost;
	};
	// The queued packets, oldest first, in a ring of reused slots that
	// doubles when full (a queue of blocks would take a new block every few
	// packets).
	std::vector<Pending> m_Ring;
	size_t m_nFirst = 0;
	size_t m_nQueued = 0;
	Pending &Queued(size_t position) { return m_Ring[(m_nFirst + position) % m_Ring.size()]; }
	void PopFront();
	// Buffers of delivered packets, for the next ones sent.
	static constexpr size_t MAX_SPARE_BUFFERS = 8;
	std::vector<std::vector<uint8_t>> m_SpareBuffers;
	std::mt19937 m_Random{1};
	int m_nLagMs = 0;
	int m_nLossPercent = 0;
	int m_nSent = 0;
	int m_nLost = 0;
	int m_nLostInQueue = 0;
	int m_nLostPassed = 0;
	int m_nDelivered = 0;
};

// Both directions of one client.
struct CLoopbackConnection
{
	CLoopbackChannel m_ToClient;
	CLoopbackChannel m_ToServer;
};
