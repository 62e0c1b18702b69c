// The client's prediction as the frame stages call it. It stands in for
// prediction until that is built: the call after each entity packet is
// recorded in the call journal. What the entities' prediction support asks
// of it is here: whether the running command is predicted for the first
// time, whether a prediction pass runs, and the number of the last entity
// packet.
#pragma once

class CPrediction
{
public:
	virtual ~CPrediction() = default;
	// After the entities of a packet took their new state (frame stage 3).
	virtual void AfterEntityPacket();

	bool IsPredicting() const { return m_bInPrediction; }
	bool IsFirstPredictionOfCommand() const { return m_bFirstTimePredicted; }
	int GetIncomingPacket() const { return m_nIncomingPacketNumber; }
	void SetPredicting(bool predicting) { m_bInPrediction = predicting; }
	void SetFirstPredictionOfCommand(bool first) { m_bFirstTimePredicted = first; }
	void SetIncomingPacket(int number) { m_nIncomingPacketNumber = number; }

private:
	bool m_bInPrediction = false;
	bool m_bFirstTimePredicted = false;
	int m_nIncomingPacketNumber = 0;
};

// The client's prediction object.
extern CPrediction *prediction;
