// What the game's weapons and view model share to draw their vision looks:
// the pixel-shader versions the looks need, the looks' materials (looked up
// by name in "Other textures" on every draw; a missing one, or the error
// material, prints "Fuck me...\n" on the developer console and answers
// none), the eye vector the look's shader reads, and the draw with a look's
// material forced on the model. A forced draw also records the look's name
// in the call journal (per-frame recording). Engine thread only.
#pragma once

#include "tier1/vector.h"

class IMaterial;

// Version 1.4 pixel shaders come with DirectX level 8.1, 2.0 with level 9.
bool SupportsPixelShaders14();
bool SupportsPixelShaders20();
IMaterial *FindVisionLookMaterial(const char *name);
// Sets "$eyevec" to (direction, weight); false when the material has none.
bool SetVisionEyeVector(IMaterial *material, const Vector &direction, float weight);
// Records the forced look (a static name) for the draw that follows.
void RecordForcedLook(const char *look);

// Forces a look's material on the model renderer for the draws made while
// it lives, and records the look's name.
class CForcedLook
{
public:
	CForcedLook(IMaterial *material, const char *look);
	~CForcedLook();
	CForcedLook(const CForcedLook &) = delete;
	CForcedLook &operator=(const CForcedLook &) = delete;
};
