// Model information (server side).
#pragma once

#define MODELINFO_SERVER_INTERFACE_VERSION "VModelInfoServer001"

class IModelInfoServer
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~IModelInfoServer() = default;
};
