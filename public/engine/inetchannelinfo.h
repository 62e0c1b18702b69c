// What the engine knows of a network channel: the server asks it of each
// client's channel (IEngineServer::GetPlayerNetInfo), the client of its own
// channel to the server (IEngineClient::GetNetChannelInfo; none while not
// connected). Two flows: FLOW_OUTGOING (the packets this side sends) and
// FLOW_INCOMING (those it receives). Each packet of a flow has a sequence
// number counting from 0; the engine keeps the newest GetUpdateWindow(flow)
// of them, and asking after any other sequence answers "not valid", time 0,
// no bytes. A packet's bytes are split by message group (NETGROUP_*); the
// group NETGROUP_TOTAL holds the whole packet. The bodies answer as a
// channel that knows no packets.
#pragma once

#define FLOW_OUTGOING 0
#define FLOW_INCOMING 1
#define MAX_FLOWS 2

class INetChannelInfo
{
public:
	// Message groups of a packet's bytes.
	enum
	{
		NETGROUP_GENERIC = 0,      // what fits no other group (the packet's headers)
		NETGROUP_LOCALPLAYER = 1,  // the local player's own entity data
		NETGROUP_OTHERPLAYERS = 2, // other players' entity data
		NETGROUP_ENTITIES = 3,     // all other entity data
		NETGROUP_SOUNDS = 4,
		NETGROUP_EVENTS = 5,       // temp entities and game events
		NETGROUP_USERMESSAGES = 6,
		NETGROUP_ENTMESSAGES = 7,
		NETGROUP_VOICE = 8,
		NETGROUP_STRINGTABLE = 9,
		NETGROUP_MOVE = 10,        // user commands
		NETGROUP_STRINGCMD = 11,
		NETGROUP_SIGNON = 12,
		NETGROUP_TOTAL = 13,
		NETGROUP_COUNT = 14
	};
	// The latency of a packet that never arrived (a milliseconds code).
	static constexpr int LATENCY_LOST = 9999;

	// Averages over the last second: latency in seconds (the client's
	// FLOW_OUTGOING: the round trip, as a ping), lost packets as a fraction
	// of those sent (0 to 1).
	virtual float GetAvgLatency(int flow) const = 0;
	virtual float GetAvgLoss(int flow) const = 0;
	// Held-back packets as a fraction of those sent, bytes and packets per
	// second.
	virtual float GetAvgChoke(int flow) const { return 0.0f; }
	virtual float GetAvgData(int flow) const { return 0.0f; }
	virtual float GetAvgPackets(int flow) const { return 0.0f; }
	// The newest sequence number of a flow (the newest packet sent for
	// FLOW_OUTGOING, the newest received for FLOW_INCOMING); -1 before any.
	virtual int GetSequenceNr(int flow) const { return -1; }
	// How many of the newest packets the engine keeps.
	virtual int GetUpdateWindow(int flow) const { return 0; }
	// A transfer in progress on the flow: bytes received and total; false
	// (both 0) when none.
	virtual bool GetStreamProgress(int flow, int *received, int *total) const
	{
		if (received)
			*received = 0;
		if (total)
			*total = 0;
		return false;
	}
	// Whether the engine keeps the packet and it was sent (FLOW_OUTGOING) or
	// arrived (FLOW_INCOMING).
	virtual bool IsValidPacket(int flow, int sequence) const { return false; }
	// When the packet arrived (seconds), 0 when it is not kept.
	virtual float GetPacketTime(int flow, int sequence) const { return 0.0f; }
	// The packet's bytes of one group (NETGROUP_TOTAL: all of it); 0 for a
	// group out of range or a packet not kept.
	virtual int GetPacketBytes(int flow, int sequence, int group) const { return 0; }
	// The packet's latency in milliseconds (LATENCY_LOST for a lost one) and
	// whether the sender held it back for its rate; 0 and false when not kept.
	virtual int GetPacketLatency(int flow, int sequence) const { return 0; }
	virtual bool IsPacketChoked(int flow, int sequence) const { return false; }

protected:
	~INetChannelInfo() = default;
};
