// The temp-entity system: the one entry through which the server sends temp
// entities, one operation per kind, reached through g_pTempEnts. Every
// operation first applies the prediction rule (IPredictionSystem::
// ShouldSuppress: the player whose client already predicted the effect
// leaves the filter, and nothing is sent when nobody remains), then fills
// the kind's singleton and plays it back with the delay.
//
// Operations are in the system's slot order. The decal kinds, the named
// client effects and the beam that follows an entity are sent here; the
// other kinds' operations apply the rule and send nothing until their kinds
// are built.
#pragma once

#include "server/effects/predictionsystem.h"
#include "tier1/vector.h"

class CEffectParams;
class IRecipientFilter;

class ITempEntsSystem : public IPredictionSystem
{
public:
	virtual void ArmorRicochet(IRecipientFilter &filter, float delay, const Vector *position,
		const Vector *direction) = 0;
	virtual void BeamFollow(IRecipientFilter &filter, float delay, int entityIndex, int modelIndex, int haloIndex,
		float life, float width, float endWidth, float fadeLength, float r, float g, float b, float a) = 0;
	virtual void BeamPoints(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end,
		int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
		int fadeLength, float amplitude, int r, int g, int b, int a, int speed) = 0;
	virtual void BloodStream(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction,
		int r, int g, int b, int a, int amount) = 0;
	virtual void BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex,
		int decalIndex) = 0;
	virtual void ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		float distance, int decalIndex) = 0;
	virtual void Bubbles(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float height,
		int modelIndex, int count, float speed) = 0;
	virtual void BubbleTrail(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs,
		float waterHeight, int modelIndex, int count, float speed) = 0;
	virtual void Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start,
		int entityIndex, int hitbox, int decalIndex) = 0;
	virtual void MetalSparks(IRecipientFilter &filter, float delay, const Vector *position,
		const Vector *direction) = 0;
	virtual void EnergySplash(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		bool explosive) = 0;
	virtual void PlayerDecal(IRecipientFilter &filter, float delay, const Vector *position, int player,
		int entityIndex) = 0;
	virtual void Smoke(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
		int frameRate) = 0;
	virtual void Sparks(IRecipientFilter &filter, float delay, const Vector *position, int magnitude,
		int trailLength, const Vector *direction) = 0;
	virtual void WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex) = 0;
	virtual void MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &origin, const QAngle &angles,
		float scale, int type) = 0;
	virtual void Dust(IRecipientFilter &filter, float delay, const Vector &position, const Vector &direction,
		float size, float speed) = 0;
	virtual void DispatchEffect(IRecipientFilter &filter, float delay, const Vector &origin, const char *effectName,
		const CEffectParams &params) = 0;
};

class CTempEntsSystem : public ITempEntsSystem
{
public:
	void ArmorRicochet(IRecipientFilter &filter, float delay, const Vector *position,
		const Vector *direction) override;
	void BeamFollow(IRecipientFilter &filter, float delay, int entityIndex, int modelIndex, int haloIndex,
		float life, float width, float endWidth, float fadeLength, float r, float g, float b, float a) override;
	void BeamPoints(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end, int modelIndex,
		int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
		float amplitude, int r, int g, int b, int a, int speed) override;
	void BloodStream(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction, int r,
		int g, int b, int a, int amount) override;
	void BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex,
		int decalIndex) override;
	void ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		float distance, int decalIndex) override;
	void Bubbles(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float height,
		int modelIndex, int count, float speed) override;
	void BubbleTrail(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs,
		float waterHeight, int modelIndex, int count, float speed) override;
	void Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start, int entityIndex,
		int hitbox, int decalIndex) override;
	void MetalSparks(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction) override;
	void EnergySplash(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		bool explosive) override;
	void PlayerDecal(IRecipientFilter &filter, float delay, const Vector *position, int player,
		int entityIndex) override;
	void Smoke(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
		int frameRate) override;
	void Sparks(IRecipientFilter &filter, float delay, const Vector *position, int magnitude, int trailLength,
		const Vector *direction) override;
	void WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex) override;
	void MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &origin, const QAngle &angles, float scale,
		int type) override;
	void Dust(IRecipientFilter &filter, float delay, const Vector &position, const Vector &direction, float size,
		float speed) override;
	void DispatchEffect(IRecipientFilter &filter, float delay, const Vector &origin, const char *effectName,
		const CEffectParams &params) override;
};

// The one system, and the pointer every sender uses (it points at the system
// from load on; tests may point it at a recorder of their own).
extern CTempEntsSystem g_TempEntsSystem;
extern ITempEntsSystem *g_pTempEnts;
