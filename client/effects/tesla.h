// Electric arcs and short coloured impact glows: the tesla discharge that the
// client tesla entity asks for (FX_BuildTesla), single arcs (FX_TeslaBeam),
// arcs across an entity's hit boxes, the impact glow (CImpactOverlay) and the
// named client effects "TeslaZap", "TeslaHitboxes", "GunshipImpact" and
// "CommandPointer". Arcs are tesla beams of the beam renderer.
// Engine main client thread only.
#pragma once

#include "client/effects/warpoverlay.h"
#include "client/view/glowoverlay.h"
#include "client/view/pixelvisibility.h"
#include "tier1/vector.h"

class C_BaseEntity;
class CEffectParams;

// One tesla discharge.
struct TeslaZapParams
{
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_vecAngles{0.0f, 0.0f, 0.0f};
	int m_nEntIndex = 0;              // the source entity
	const char *m_pModelName = "";    // the beam material
	float m_flBeamWidth = 0.0f;
	int m_nBeams = 0;
	Vector m_vColor{0.0f, 0.0f, 0.0f}; // 0..1 per channel
	float m_flTimeVisible = 0.0f;
	float m_flRadius = 0.0f;
};

// The request's arcs: two thirds of them spread evenly round a ring (from a
// random yaw), the rest in random directions; each tries four times to hit
// something within the radius, glows and splashes where it hits a visible
// point, and is drawn to wherever its last try ended.
void FX_BuildTesla(const TeslaZapParams &params);
// One arc from the request's origin to the end point.
void FX_TeslaBeam(C_BaseEntity *source, const TeslaZapParams &params, const Vector &end, const char *material,
	float width, const Vector &colour, int flags, float life);
// An arc between two hit boxes of the entity (numbered from 1), one out into
// the world when a trace from the entity's centre finds a surface, and a
// short light at the entity. The width and time visible are not used.
void FX_TeslaHitboxZap(C_BaseEntity *entity, int startHitbox, int endHitbox, float width, const Vector &colour,
	float timeVisible);
// How many arcs "TeslaHitboxes" draws for a magnitude: magnitude + 0.5
// truncated, none below 1, and never more than a discharge can hold.
int TeslaHitboxArcCount(float magnitude);
// An impact glow one unit out from the surface, of the colour given.
void FX_GunshipImpact(const Vector &origin, const Vector &normal, float r, float g, float b);
// Whether the point is hidden from the main view: by a line trace to the view
// origin without a handle, by a pixel-visibility query with one.
bool IsPointOccluded(const Vector &point, PixelVisHandle *handle);

// The callbacks of the named effects.
void TeslaZapCallback(const CEffectParams &data);
void TeslaHitboxesCallback(const CEffectParams &data);
void GunshipImpactCallback(const CEffectParams &data);
void CommandPointerCallback(const CEffectParams &data);

// A glow that lives 0.1 s, fading linearly from its base colour to black
// while its sprite grows, drawn as the warp overlay's "sun/overlay" quad.
class CImpactOverlay : public CWarpOverlay
{
public:
	// Each frame: ages the glow; false (remove it) once 0.1 s old.
	bool KeepAlive() override;

	float m_flLifetime = 0.0f;
	Vector m_vBaseColors[MAX_SPRITES];
};
