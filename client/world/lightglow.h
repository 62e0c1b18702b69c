// The light glow, C_LightGlow ("CLightGlow", table "DT_LightGlow"): one glow
// sprite shown at a light source through its own overlay, which the glow
// overlay system tests for visibility and draws. The glow fades in between
// a minimum and a maximum distance from the view, fades out again up to an
// outer maximum when that is above the maximum, and a directional glow is
// black seen from behind. The distance rule is measured from where the glow
// was when it arrived; the drawing follows the entity every frame.
//
// The overlay is on while the server sends the entity and off while it does
// not. With equal minimum and maximum distances the glow is at full colour
// from the maximum on and black nearer.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/view/glowoverlay.h"

class C_LightGlowOverlay : public CGlowOverlay
{
public:
	// The sprite's own sizes, and its colour by the distance rule.
	void ComputeSpriteLook(float dot, int sprite, float &horzSize, float &vertSize, Vector &color) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f}; // where the distance rule measures from
	Vector m_vecDirection{1.0f, 0.0f, 0.0f};
	int m_nMinDist = 0;
	int m_nMaxDist = 0;
	int m_nOuterMaxDist = 0;
	bool m_bOneSided = false;
};

class C_LightGlow : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	C_LightGlow();

	const char *GetDeclaredClassName() override { return "C_LightGlow"; }
	const char *GetNetworkClassName() override { return "C_LightGlow"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void NotifyTransmitState(int state) override;
	void SimulateFrame() override;

	int m_nHorizontalSize = 0;
	int m_nVerticalSize = 0;
	int m_nMinDist = 0;
	int m_nMaxDist = 0;
	int m_nOuterMaxDist = 0;
	int m_spawnflags = 0;
	float m_flGlowProxySize = 0.0f;
	C_LightGlowOverlay m_Glow;
};
