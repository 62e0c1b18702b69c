// Three brush entities of the map that the client only adapts a little:
//
// C_Func_LOD ("CFunc_LOD", "DT_Func_LOD": "m_fDisappearDist", 5000 until
// received) fades out with distance, fully drawn up to its disappear
// distance and gone "lod_TransitionDist" (800) units beyond it.
// C_FuncOccluder ("CFuncOccluder", "DT_FuncOccluder": "m_bActive",
// "m_nOccluderIndex") is never drawn; after every update it switches the
// engine's occluder of its index on or off.
// C_FuncTrackTrain ("CFuncTrackTrain", "DT_FuncTrackTrain") works out its
// long axis when it arrives and makes its sounds come from the point of its
// centre line nearest the listener.
// C_FuncAreaPortalWindow ("CFuncAreaPortalWindow",
// "DT_FuncAreaPortalWindow") is a brush window over an area portal that
// grows opaque with distance (so the area behind can be culled), with an
// optional brush model drawn behind it.
#pragma once

#include "client/core/entity/baseentity.h"

class C_Func_LOD : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_Func_LOD"; }
	const char *GetNetworkClassName() override { return "C_Func_LOD"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	int GetFadeAlpha() override;

	float m_fDisappearDist = 5000.0f;
};

class C_FuncOccluder : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_FuncOccluder"; }
	const char *GetNetworkClassName() override { return "C_FuncOccluder"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	bool WantsToBeDrawn() override { return false; }
	int DrawModelNow(int flags) override { return 0; }

	bool m_bActive = false;
	int m_nOccluderIndex = 0;
};

class C_FuncTrackTrain : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_FuncTrackTrain"; }
	const char *GetNetworkClassName() override { return "C_FuncTrackTrain"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// On creation: the long axis (x when its extent beats both others, else
	// y when it beats z, else z), the length along it and the sound radius,
	// half the diagonal of the cross-section.
	void OnDataChanged(int updateType) override;
	// Radius: the sound radius; origin: the point of the centre line (the
	// long axis through the world centre) nearest the listener, the line's
	// end beyond it; angles: the collision angles. False while dormant.
	bool GetSoundPlacement(Vector *origin, QAngle *angles, float *radius, const Vector *listenerOrigin,
		int channel = 0) override;

	int m_nLongAxis = 0;
	float m_flRadius = 0.0f;
	float m_flLength = 0.0f;
};

class C_FuncAreaPortalWindow : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_FuncAreaPortalWindow"; }
	const char *GetNetworkClassName() override { return "C_FuncAreaPortalWindow"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	bool IsTranslucentModel() override { return true; }
	// Always 255: the distance fade is applied while drawing.
	void ComputeBlendAmount() override;
	bool AcceptsProjectedTextures(int) override { return false; }
	// The window at its distance blend, then the background brush (when its
	// index names a brush model) at full blend; 1 when drawn.
	int DrawModelNow(int flags) override;
	// The translucency limit near the window, rising linearly from the fade
	// start to opaque at the fade distance; the distance from the view being
	// drawn to the collision box, scaled by the local player's zoom. When
	// both distances are equal the window is opaque from there on.
	float ComputeFadeAlpha();

	float m_flFadeStartDist = 0.0f;
	float m_flFadeDist = 0.0f;
	float m_flTranslucencyLimit = 0.0f;
	int m_iBackgroundModelIndex = -1;
};
