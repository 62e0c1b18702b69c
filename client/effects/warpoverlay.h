// CWarpOverlay: a glow overlay whose sprites are drawn with the refracting
// material "sun/overlay" instead of the glow sprites' own material; the
// explosion and impact overlays derive from it. The named effect
// "BoltImpact" leaves a crossbow bolt stuck where a bolt struck (nothing
// when it struck the sky): for 30 seconds in a game of more than one player,
// until every local temp entity is freed otherwise. Pinning a ragdoll to the
// world needs physics constraints, which the engine does not offer: no
// ragdoll is pinned. Engine main client thread only.
#pragma once

#include "client/view/glowoverlay.h"
#include "tier1/vector.h"

class CEffectParams;

class CWarpOverlay : public CGlowOverlay
{
public:
	// Nothing behind the view (40 degrees off its axis or more) nor while
	// hidden; else one quad per sprite in "sun/overlay".
	void DrawSprites(bool cacheFullSceneState) override;
};

// The bolt left at the impact point, along the surface normal.
void BoltImpactEffect(const Vector &origin, const Vector &normal);
void BoltImpactCallback(const CEffectParams &params);
void PlaceStuckBolt(const Vector &origin, const Vector &normal);
