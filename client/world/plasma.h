// The networked plasma, C_Plasma ("CPlasma", table "DT_Plasma"): a burning
// ball the client draws as six animated flame sprites fanned out around its
// origin (each a smaller share of the scale, the first on the axis) and a
// flickering glow above them. The scale eases to each received target over
// the received seconds (-1: at once); while the scale is above 0.1 it burns
// a "PlasmaGlowFade" decal onto the world at its origin every 0.05 s.
// Nothing moves while flag 0x1 (on) is clear.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/sprite.h"

struct ReceiveProxyData;

// A flame of the plasma: a sprite with the horizontal direction it is pushed
// out along.
class C_PlasmaSprite : public C_Sprite
{
public:
	~C_PlasmaSprite() override = default;
	const char *GetDeclaredClassName() override { return "C_PlasmaSprite"; }

	Vector m_vecMoveDir{0.0f, 0.0f, 0.0f};
};

class C_Plasma : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	static constexpr int NUM_CHILD_FLAMES = 6;
	static constexpr int PLASMA_ACTIVE = 0x1;

	C_Plasma();
	~C_Plasma() override;

	const char *GetDeclaredClassName() override { return "C_Plasma"; }
	const char *GetNetworkClassName() override { return "C_Plasma"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The creating update builds the sprites.
	void OnDataChanged(int updateType) override;
	// The frame's scale, animation, placement, decals and glow, while on.
	void UpdateFrameEffects() override;
	bool WantsToBeDrawn() override { return true; }

	void StartFlames();

	// The receive table's proxies (public for the table and the tests).
	static void ReceiveScaleProxy(const ReceiveProxyData *data, void *object, void *out);
	static void ReceiveScaleTimeProxy(const ReceiveProxyData *data, void *object, void *out);

	// The glow's flicker at a world time.
	static float GlowFlicker(float time);

	// Networked, in the table's order.
	float m_flStartScale = 0.0f;
	float m_flScale = 0.0f;
	float m_flScaleTime = 0.0f;
	int m_nFlags = 0;
	int m_nPlasmaModelIndex = 0;
	int m_nPlasmaModelIndex2 = 0;
	int m_nGlowModelIndex = 0;

	C_PlasmaSprite m_Flames[NUM_CHILD_FLAMES];
	float m_flFlameScales[NUM_CHILD_FLAMES] = {};
	C_Sprite m_Glow;
	float m_flCurrentScale = 0.0f;
	float m_flScaleFrom = 0.0f;
	float m_flScaleTo = 0.0f;
	float m_flScaleStartTime = 0.0f;
	float m_flScaleEndTime = 0.0f;
	float m_flLastGlowScale = 0.0f;
	float m_flDecalTimer = 0.0f;
	float m_flDecalInterval = 0.05f;

private:
	void UpdateScale();
	void AnimateFlames(float frameTime);
	void PlaceFlames();
	void ShootDecals(float frameTime);
	void RefreshFlames();
	void UpdateGlow();
};
