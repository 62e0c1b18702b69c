// The post-processing materials held per level: the client effect
// "PrecachePostProcessingEffects" takes a reference on each material of the
// vision chains, the camera effect and the HDR passes (texture group
// "ClientEffect textures") when a level loads, and gives them back when it
// ends. Only hardware of DirectX level 90 or more gets them; a missing or
// error material is passed over.
#pragma once

#include "client/core/clienteffectprecache.h"

class IMaterial;

class CPostProcessingEffectsPrecache final : public CClientEffect
{
public:
	static constexpr int MATERIAL_COUNT = 23;
	// The materials, in the order they are taken.
	static const char *const MATERIAL_NAMES[MATERIAL_COUNT];

	void Cache(bool precache) override;
	int HeldCount() const { return m_nHeld; }

private:
	IMaterial *m_Held[MATERIAL_COUNT] = {};
	int m_nHeld = 0;
};

// The library's one instance, registered with the precache system at load.
CPostProcessingEffectsPrecache *PrecachePostProcessingEffects();
