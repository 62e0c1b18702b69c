// The engine's network system.
// No operation of it is called by the libraries yet.
#pragma once

#define NETWORK_SYSTEM_INTERFACE_VERSION "NetworkSystemVersion001"

class INetworkSystem
{
protected:
	~INetworkSystem() = default;
};
