// The material system's description of the graphics hardware's capabilities.
#pragma once

#define MATERIAL_SYSTEM_HARDWARE_CONFIG_INTERFACE_VERSION "MaterialSystemHardwareConfig012"

// HDR kinds the hardware offers.
enum HDRType_t
{
	HDR_TYPE_NONE = 0,
	HDR_TYPE_INTEGER = 1,
	HDR_TYPE_FLOAT = 2,
};

class IMaterialSystemHardwareConfig
{
public:
	// The DirectX support level: 80, 81, 90, 95, ...
	virtual int GetDXSupportLevel() const = 0;
	virtual bool SupportsPixelShaders_2_0() const = 0;
	virtual HDRType_t GetHDRType() const = 0;
	// Bone matrices one vertex may blend.
	virtual int MaxBlendMatrices() const = 0;
	// Whether clipping at a plane (the water passes' height clip, an
	// entity's clip plane) is done by the hardware's near plane rather than
	// by user clip planes. The body answers as hardware without it.
	virtual bool UseFastClipping() const { return false; }
	// Whether the hardware antialiases what it draws. The body answers as
	// hardware without it.
	virtual bool IsAAEnabled() const { return false; }

protected:
	~IMaterialSystemHardwareConfig() = default;
};
