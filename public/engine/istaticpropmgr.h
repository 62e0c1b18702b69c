// The map's static props (server side).
#pragma once

#define STATICPROPMGR_SERVER_INTERFACE_VERSION "StaticPropMgrServer002"

class IHandleEntity;

class IStaticPropMgrServer
{
public:
	// Whether the handle entity is one of the map's static props (which have
	// no entity). The body answers as an engine without static props does.
	virtual bool IsStaticProp(IHandleEntity *handle) const { return false; }

protected:
	~IStaticPropMgrServer() = default;
};
