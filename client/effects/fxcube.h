// FX_Cube: a flat-shaded, solid-coloured box drawn for a fixed time through
// the client-side effect list (a debugging aid): six sides shaded by a
// fixed light direction, drawn in every pass until its lifetime is no
// longer above 0 (the pass in which it reaches it included).
#pragma once

#include "client/effects/effectslist.h"
#include "tier1/vector.h"

class IMaterial;

class FX_Cube : public CClientSideEffect
{
public:
	// Holds one reference on the material (may be null) until destroyed.
	explicit FX_Cube(IMaterial *material);
	~FX_Cube() override;

	void RenderFrame(double frameTime) override;
	bool IsStillActive() override { return m_flLifeTime > 0.0f; }

	Vector m_vecMins{0, 0, 0};
	Vector m_vecMaxs{0, 0, 0};
	Vector m_vecColor{0, 0, 0}; // 0..1 a channel
	float m_flLifeTime = 0.0f;  // seconds left

private:
	IMaterial *m_pMaterial;
};

// Queues a cube of the material (looked up in "ClientEffect textures", a
// missing one reported) on the effect list.
void FX_AddCube(const Vector &mins, const Vector &maxs, const Vector &colour, float lifetime,
	const char *materialName);
// A cube of half size around the centre.
void FX_AddCenteredCube(const Vector &centre, float halfSize, const Vector &colour, float lifetime,
	const char *materialName);
