// The engine's colour-correction system.
// No operation of it is called by the libraries yet.
#pragma once

#define COLOR_CORRECTION_INTERFACE_VERSION "COLORCORRECTION_VERSION_1"

class IColorCorrectionSystem
{
protected:
	~IColorCorrectionSystem() = default;
};
