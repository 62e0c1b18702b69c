// The panel system's drawing surface over the material system
// ("MatSystemSurface005"), which the client takes from the panel surface
// service at start-up. No operation of it is called yet.
#pragma once

#define MAT_SYSTEM_SURFACE_INTERFACE_VERSION "MatSystemSurface005"

class IMatSystemSurface
{
protected:
	~IMatSystemSurface() = default;
};
