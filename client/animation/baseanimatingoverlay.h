// C_BaseAnimatingOverlay: animated models with extra animation layers on top
// of their main sequence. The server sends the layers as a growable vector
// of layer records ("DT_OverlayVars", at most 15); the count follows the
// received length.
#pragma once

#include "client/animation/baseanimating.h"
#include "tier1/utlvector.h"

// Layers an entity may have.
#define MAX_OVERLAYS 15

// One overlay layer.
struct C_AnimationLayer
{
	int m_nSequence;
	float m_flPrevCycle;
	float m_flWeight;
	int m_nOrder; // blending slot 0..14; 15: not blended
	float m_flCycle;
};

class C_BaseAnimatingOverlay : public C_BaseAnimating
{
public:
	typedef C_BaseAnimating BaseClass;

	const char *GetDeclaredClassName() override { return "C_BaseAnimatingOverlay"; }
	const char *GetNetworkClassName() override { return "C_BaseAnimatingOverlay"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	// The layer record at an index, without a range check.
	C_AnimationLayer *LayerAt(int index) { return &m_AnimOverlay[index]; }

	CUtlVector<C_AnimationLayer> m_AnimOverlay;
	float m_flPrevEventCycle[MAX_OVERLAYS] = {};
};
