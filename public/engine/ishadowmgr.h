// The engine's shadow manager ("VEngineShadowMgr002"). No operation of it is
// called by the client yet.
#pragma once

#define ENGINE_SHADOWMGR_INTERFACE_VERSION "VEngineShadowMgr002"

class IShadowMgr
{
protected:
	~IShadowMgr() = default;
};
