// The broadcast director as the engine sees it ("HLTVDirector001"): the
// server library's auto-director of a broadcast. The slot order is the
// engine's.
#pragma once

#include "tier1/vector.h"

#define INTERFACEVERSION_HLTVDIRECTOR "HLTVDirector001"

class IHLTVServer;

class IHLTVDirector
{
public:
	virtual ~IHLTVDirector() = default;
	// Whether a broadcast server is attached.
	virtual bool HasBroadcastServer() = 0;
	// Attaches the engine's broadcast server, or detaches it for null.
	virtual void AttachBroadcastServer(IHLTVServer *server) = 0;
	virtual IHLTVServer *GetBroadcastServer() = 0;
	// The game tick the spectators see now.
	virtual int GetBroadcastTick() = 0;
	// The entity the broadcast's visibility follows; 0: the view origin.
	virtual int GetViewEntity() = 0;
	virtual Vector GetViewOrigin() = 0;
	virtual float GetDelaySeconds() = 0;
	// The game events the relay passes on to its spectators, ended by null.
	virtual const char **GetForwardedEventNames() = 0;
};
