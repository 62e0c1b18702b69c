// The material system's user configuration ("VMaterialSystemConfig002"):
// the debugging switches shaders read at the end of a pass.
#pragma once

#define MATERIALSYSTEM_CONFIG_VERSION "VMaterialSystemConfig002"

class IMaterialSystemConfig
{
public:
	// The debugging switch that draws every material opaque: a pass that
	// does not ask to stay translucent writes depth and does not blend.
	virtual bool NoTransparency() const = 0;

protected:
	~IMaterialSystemConfig() = default;
};
