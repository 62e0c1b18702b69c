// The sprite renderer, the drawing base of sprite entities: draws one frame
// of a sprite model as a quad set by the sprite's orientation (facing the
// view, upright, or along the given angles), brightened or faded by the
// render mode and, for glows, by how much of it the view sees.
#pragma once

#include "client/view/pixelvisibility.h"
#include "tier1/vector.h"

class C_BaseEntity;
class CSpriteModelData;
struct EngineModel;

class C_SpriteRenderer
{
public:
	virtual ~C_SpriteRenderer() = default;

	// Draws the frame of the sprite model at the origin (or at the
	// attachment of the entity it is attached to); 1 when a quad was drawn.
	// The scale may grow with the distance for a glow.
	int DrawSprite(C_BaseEntity *entity, const EngineModel *model, const Vector &origin, const QAngle &angles,
		float frame, C_BaseEntity *attachedTo, int attachment, int renderMode, int renderEffects, int brightness,
		int red, int green, int blue, float scale, float hdrColourScale);

	// How much of a glow shows, 0..1 (a 2-unit proxy for a plain renderer).
	virtual float GlowBlend(CSpriteModelData *sprite, const Vector &origin, int renderMode, int renderEffects,
		int alpha, float *scale);

protected:
	// The glow blend with a visibility proxy of that size, through the
	// renderer's own query handle.
	float ProxyGlowBlend(float proxySize, CSpriteModelData *sprite, const Vector &origin, int renderMode,
		int renderEffects, int alpha, float *scale);

	PixelVisHandle m_QueryHandle = 0;
};

// The blend of a glow of the given visibility parameters: the seen fraction,
// faded past 1200 units; the scale grows with the distance (not in render
// mode 9), and render effect 14 takes the alpha instead of the fade.
float StandardGlowBlend(const PixelVisQueryParams &params, PixelVisHandle *handle, int renderMode,
	int renderEffects, int alpha, float *scale);

// Width over height of the sprite's frame (1 without data or extent).
float SpriteAspectRatio(const CSpriteModelData *sprite);

// The three axes of a sprite of the orientation type (0..4) at the origin;
// none are set for a bad type or a direction within a degree of vertical.
void GetSpriteAxes(int type, const Vector &origin, const QAngle &angles, Vector &forward, Vector &right, Vector &up);

// One quad of the sprite's frame through the material system's dynamic mesh.
void DrawSpriteModel(C_BaseEntity *entity, CSpriteModelData *sprite, const Vector &origin, float scale, float frame,
	int renderMode, int red, int green, int blue, int alpha, const Vector &forward, const Vector &right,
	const Vector &up, float hdrColourScale);
