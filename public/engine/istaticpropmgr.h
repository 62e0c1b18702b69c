// The map's static props (server side).
#pragma once

#define STATICPROPMGR_SERVER_INTERFACE_VERSION "StaticPropMgrServer002"

class IStaticPropMgrServer
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~IStaticPropMgrServer() = default;
};
