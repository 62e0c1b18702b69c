// The engine's broadcast server: relays a running game, a set delay behind
// real time, to spectators. The game's broadcast director needs of it only
// the client slot of its own relay client and a way to send a game event to
// the spectators.
#pragma once

class IGameEvent;

class IHLTVServer
{
public:
	// The client slot of the relay's own client (its player index is the
	// slot + 1).
	virtual int GetHLTVSlot() = 0;
	// Sends the event to the spectators; the event stays the caller's.
	virtual void BroadcastEvent(IGameEvent *event) = 0;

protected:
	~IHLTVServer() = default;
};
