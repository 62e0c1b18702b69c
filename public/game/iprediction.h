// The client library's prediction as the engine drives it
// ("VClientPrediction001"): set up once the client started, then per frame
// Update, and around each packet of entity state the before/after calls.
#pragma once

#include "tier1/vector.h"

#define VCLIENT_PREDICTION_INTERFACE_VERSION "VClientPrediction001"

class IPrediction
{
public:
	virtual ~IPrediction() = default;
	virtual void InitPrediction() = 0;
	virtual void ShutdownPrediction() = 0;
	// Once a frame: the frame of the newest entity state, whether it is
	// valid, the newest command the server acknowledged and the newest
	// command built.
	virtual void Update(int startFrame, bool validFrame, int incomingAcknowledged, int outgoingCommand) = 0;
	virtual void BeforeEntityPacket(int commandsAcknowledged, int incomingPacket) = 0;
	virtual void AfterEntityPacket() = 0;
	// After all network data of a frame; whether prediction is on.
	virtual bool AfterNetworkData(int commandsAcknowledged) = 0;
	// A full (uncompressed) packet arrived: nothing predicted is kept.
	virtual void OnUncompressedPacket() = 0;
	// The local player's water level (0 to 3), origin and angles.
	virtual int GetWaterLevel() = 0;
	virtual void GetViewPosition(Vector &origin) = 0;
	virtual void SetViewPosition(const Vector &origin) = 0;
	virtual void GetViewDirection(QAngle &angles) = 0;
	virtual void SetViewDirection(const QAngle &angles) = 0;
	virtual void GetLocalViewDirection(QAngle &angles) = 0;
	virtual void SetLocalViewDirection(const QAngle &angles) = 0;
};
