// The engine's render view: blend, colour modulation and view set-up
// ("VEngineRenderView012"). No operation of it is called by the client yet.
#pragma once

#define VENGINE_RENDERVIEW_INTERFACE_VERSION "VEngineRenderView012"

class IVRenderView
{
protected:
	~IVRenderView() = default;
};
