// A material proxy: an object the engine's material system creates, by name,
// for a material that lists it, and calls each time it binds that material
// for drawing. The client library answers "<name>_IMaterialProxy003" from its
// CreateInterface with a new proxy on every request; the material system
// releases each proxy it no longer uses. The bound object handed to OnBind
// is the drawn object's renderable (IClientRenderable), or null.
#pragma once

class IMaterial;
class KeyValues;

// The suffix of a proxy's interface name.
#define IMATERIALPROXY_INTERFACE_SUFFIX "_IMaterialProxy003"

class IMaterialProxy
{
public:
	// Reads the proxy's keys and finds its material variables; false when
	// the proxy cannot be used.
	virtual bool Init(IMaterial *material, KeyValues *keyValues) = 0;
	virtual void OnBind(void *boundObject) = 0;
	// The material system is done with the proxy: it destroys itself.
	virtual void Release() = 0;
	virtual ~IMaterialProxy() = default;
};
