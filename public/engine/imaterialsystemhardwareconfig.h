// The material system's description of the graphics hardware's capabilities.
// No operation of it is called by the libraries yet.
#pragma once

#define MATERIAL_SYSTEM_HARDWARE_CONFIG_INTERFACE_VERSION "MaterialSystemHardwareConfig012"

class IMaterialSystemHardwareConfig
{
protected:
	~IMaterialSystemHardwareConfig() = default;
};
