// Server plug-in helpers.
#pragma once

#define SERVER_PLUGIN_HELPERS_INTERFACE_VERSION "ISERVERPLUGINHELPERS001"

class IServerPluginHelpers
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~IServerPluginHelpers() = default;
};
