// Engine tool hooks (absent on a dedicated server).
#pragma once

#define SERVER_ENGINE_TOOLS_INTERFACE_VERSION "VSERVERENGINETOOLS001"

class IServerEngineTools
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~IServerEngineTools() = default;
};
