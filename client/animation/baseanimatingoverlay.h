// C_BaseAnimatingOverlay: animated models with extra animation layers on top
// of their main sequence. The server sends the layers as a growable vector
// of layer records ("DT_OverlayVars", at most 15); the count follows the
// received length. Each layer has its own interpolation history; when a
// layer switched sequence between two updates its older samples are
// rewritten with the new sequence so the old cycle is never blended into
// the new one. Layers are blended into the pose by their order slot, fire
// their client events as their cycle passes them and widen the render
// bounds by their sequences' boxes.
#pragma once

#include "client/animation/animationlayer.h"
#include "client/animation/baseanimating.h"
#include "client/core/entity/interpolatedvar.h"
#include "tier1/utlvector.h"

class C_BaseAnimatingOverlay : public C_BaseAnimating
{
public:
	typedef C_BaseAnimating BaseClass;
	typedef CInterpolatedVar<C_AnimationLayer> LayerHistory;

	C_BaseAnimatingOverlay() = default;
	~C_BaseAnimatingOverlay() override;
	C_BaseAnimatingOverlay(const C_BaseAnimatingOverlay &) = delete;
	C_BaseAnimatingOverlay &operator=(const C_BaseAnimatingOverlay &) = delete;

	const char *GetDeclaredClassName() override { return "C_BaseAnimatingOverlay"; }
	const char *GetNetworkClassName() override { return "C_BaseAnimatingOverlay"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	void FireSequenceEvents(StudioModelHeader *model) override;
	void AccumulateLayers(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
		const float *poseParameters, float currentTime, int boneMask) override;

	// The layer record at an index, without a range check.
	C_AnimationLayer *LayerAt(int index) { return &m_AnimOverlay[index]; }

	// The received layer count: histories follow it (see the resize callback).
	void SetLayerCount(int count);
	// Rewrites the older samples of every history whose layer switched
	// sequence before the interpolated moment.
	void RepairLayerHistories(StudioModelHeader *model, float currentTime);
	// Widens the box by the sequence boxes of the weighted layers (none when
	// ragdolled or without the model's sequences).
	void WidenBoundsByLayers(StudioModelHeader *model, Vector &mins, Vector &maxs);
	// The layer indices by order slot (MAX_OVERLAYS: empty); a later layer
	// claiming a taken slot gets order MAX_OVERLAYS.
	void AssignLayerSlots(int slots[MAX_OVERLAYS]);

	CUtlVector<C_AnimationLayer> m_AnimOverlay;
	CUtlVector<LayerHistory *> m_iv_AnimOverlay;
	float m_flPrevEventCycle[MAX_OVERLAYS] = {};
};
