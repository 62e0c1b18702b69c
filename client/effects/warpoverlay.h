// CWarpOverlay: a glow overlay whose sprites are drawn with the refracting
// material "sun/overlay" instead of the glow sprites' own material; the
// explosion and impact overlays derive from it. The named effect
// "BoltImpact" pins the first client ragdoll along the bolt's path to the
// world at the impact point (a ball-and-socket joint in the client's physics
// environment, with the skewer sound) and leaves a crossbow bolt stuck where
// the bolt struck: for 30 seconds in a game of more than one player, until
// every local temp entity is freed otherwise. A bolt that struck the sky
// does nothing. Engine main client thread only.
#pragma once

#include "client/view/glowoverlay.h"
#include "engine/ienginetrace.h"
#include "engine/ispatialpartition.h"
#include "tier1/vector.h"

class CEffectParams;

class CWarpOverlay : public CGlowOverlay
{
public:
	// Nothing behind the view (40 degrees off its axis or more) nor while
	// hidden; else one quad per sprite in "sun/overlay".
	void DrawSprites(bool cacheFullSceneState) override;
};

// Walks the client entities along a bolt's path and pins the first ragdoll
// the path passes through, by the part it passes through, to the world at
// the impact point; the bone's mass doubles so that the joint holds it.
class CRagdollBoltEnumerator : public IPartitionEnumerator
{
public:
	CRagdollBoltEnumerator(const CTraceRay &ray, const Vector &impact) : m_rayShot(ray), m_vWorld(impact) {}

	// Continues past anything that is not a ragdoll part the ray enters
	// (or when the level has no world object); stops once one is pinned.
	IterationRetval_t EnumerateElement(IHandleEntity *handleEntity) override;

	CTraceRay m_rayShot;
	Vector m_vWorld;
};

// The bolt left at the impact point, along the surface normal.
void BoltImpactEffect(const Vector &origin, const Vector &normal);
void BoltImpactCallback(const CEffectParams &params);
void PlaceStuckBolt(const Vector &origin, const Vector &normal);
