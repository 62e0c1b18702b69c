// The client's prediction as the frame stages call it. It stands in for
// prediction until that is built: the call after each entity packet is
// recorded in the call journal.
#pragma once

class CPrediction
{
public:
	virtual ~CPrediction() = default;
	// After the entities of a packet took their new state (frame stage 3).
	virtual void AfterEntityPacket();
};

// The client's prediction object.
extern CPrediction *prediction;
