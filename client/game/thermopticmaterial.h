// The thermoptic camouflage's refraction material ("thermoptic", shader
// "Refract"): created on first use from a "Refract" key block and kept for
// the library's lifetime; a failed creation is not tried again. Before each
// camouflaged draw UpdateThermopticMaterial sets its refraction parameters
// from the player's distortion (0..1): more distortion refracts more,
// blurs more and tints bluer, and the bump map scrolls with the time.
// Engine thread only.
#pragma once

class IMaterial;

class CThermopticMaterial
{
public:
	// The material, created on the first call; none when creation failed
	// (no material system, or it made none).
	IMaterial *Get();
	// Sets the refraction parameters the material has for distortion d at
	// time now (q = 0.2 d): "$refractamount" q + 0.035, "$bluramount"
	// 20 q + 10.525, "$refracttint" (0.85 - 0.8 q, 0.85 - 0.6 q,
	// 0.85 - 0.6 q), "$fresnelreflection" 2 q + 0.25 and "$bumptransform"
	// the translation by the positive fractional parts of a quarter of the
	// time along the 45-degree diagonal.
	void Update(float distortion, float now);

	IMaterial *m_pMaterial = nullptr;
	bool m_bTried = false;
};

// The library's record, and its material and update.
CThermopticMaterial &TheThermopticMaterial();
IMaterial *ThermopticMaterial();
void UpdateThermopticMaterial(float distortion);
