// The networked fire, C_FireSmoke ("CFireSmoke", table "DT_FireSmoke"), and
// the two sprite kinds it holds by value. The server sends a few numbers
// (start scale, target scale and the seconds to reach it, flags, two sprite
// model indices); the client builds the look: four animated flames rising
// from the origin in random directions, with flag 0x10 four more seen only
// from steeply above or below, and with flag 0x2 a column of lit smoke.
//
// Flags: 0x1 burning (gates all per-frame work), 0x2 smoke, 0x4 smoke
// clipped by a ceiling, 0x10 from-above flames. The client clears 0x2 and
// sets 0x4 itself (a low ceiling, an invisible owner) until the server sends
// the flags again.
//
// The entity flame uses the same class without a server object: built with
// the constructor, filled by its owner, started with BeginLocalFire and
// ended with EndLocalFire.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/litsmokeemitter.h"
#include "client/effects/sprite.h"
#include "tier1/plane.h"

struct ReceiveProxyData;

// A flame: with m_bHideWhenSteep its colour darkens to black as the view
// looks at it from steeply above or below.
class C_FireSprite : public C_Sprite
{
public:
	const char *GetDeclaredClassName() override { return "C_FireSprite"; }
	int DrawModelNow(int flags) override;
	// The brightness for u, the z of the unit vector from the view to the
	// sprite: 255 level, falling to 0 beyond 0.75 (and -0.65) steep.
	static int SteepBrightness(float u);

	Vector m_vecLeanDir{0.0f, 0.0f, 0.0f}; // horizontal direction the flame leans in
	bool m_bHideWhenSteep = false;
};

// A flame seen only from steeply above or below (the reverse of the plain
// flame's tint).
class C_FireFromAboveSprite : public C_Sprite
{
public:
	const char *GetDeclaredClassName() override { return "C_FireFromAboveSprite"; }
	int DrawModelNow(int flags) override;
	static int SteepBrightness(float u);
};

class C_FireSmoke : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	static constexpr int NUM_CHILD_FLAMES = 4;

	enum
	{
		FIRESMOKE_ACTIVE = 0x1,
		FIRESMOKE_SMOKE = 0x2,
		FIRESMOKE_SMOKE_COLLISION = 0x4,
		FIRESMOKE_FROM_ABOVE = 0x10,
	};

	C_FireSmoke();
	~C_FireSmoke() override;

	const char *GetDeclaredClassName() override { return "C_FireSmoke"; }
	const char *GetNetworkClassName() override { return "C_FireSmoke"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Keeps the smoke's sort position on the fire; the creating update
	// builds the flames.
	void OnDataChanged(int updateType) override;
	void SimulateFrame() override;
	// False only while an owner exists whose render alpha is 0.
	bool WantsToBeDrawn() override;

	void BuildFlames();
	// A client-only fire: the flames, a non-networked slot in the entity
	// list, a partition handle, effect bits 0x50 and the leaf system.
	void BeginLocalFire();
	// Out of the think list, the partition's client lists and the leaf
	// system.
	void EndLocalFire();

	// The receive table's proxies (public for the table and the tests).
	static void ReceiveScaleProxy(const ReceiveProxyData *data, void *object, void *out);
	static void ReceiveScaleTimeProxy(const ReceiveProxyData *data, void *object, void *out);

	// Networked, in the table's order.
	float m_flStartScale = 0.0f;
	float m_flScale = 0.0f;
	float m_flScaleTime = 0.0f; // seconds to reach m_flScale; -1 at once
	int m_nFlags = 0;
	int m_nFlameModelIndex = 0;
	int m_nFlameFromAboveModelIndex = 0;

	float m_flScaleNow = 0.0f;
	float m_flScaleFrom = 0.0f;
	float m_flScaleTo = 0.0f;
	float m_flScaleTimeFrom = 0.0f;
	float m_flScaleTimeTo = 0.0f;
	float m_flOuterFlameSpread = 64.0f;
	Plane m_planeSmokeClip{};
	float m_flSmokeClipFraction = 1.0f;
	bool m_bSmokeClipTested = false;
	bool m_bShrinkingAway = false;
	EffectRefPtr<CLitSmokeEmitter> m_pSmokeEmitter;
	C_FireSprite m_FlameSprites[NUM_CHILD_FLAMES];
	C_FireFromAboveSprite m_FromAboveSprites[NUM_CHILD_FLAMES];
	float m_flFlameScales[NUM_CHILD_FLAMES] = {};
	// The smoke puffs' timer: interval (-1 until started) and seconds to the
	// next puff.
	struct Timer
	{
		float m_flInterval = -1.0f;
		float m_flNextEvent = 0.0f;
	} m_tSmokeSpawn;

private:
	void TestSmokeClip();
	void UpdateScale();
	void AnimateFlames(float frameTime);
	void PlaceFlames();
	void SpawnSmoke(float frameTime);
	void SpawnSmokePuff();
	void RefreshSprites();
	// Sets up one sprite of a flame slot (model, origin, frame, rate, look).
	void SetUpSprite(C_Sprite &sprite, int modelIndex);
	// The sprites the flags say are in use: the flames, and the from-above
	// ones with flag 0x10.
	template <class Fn>
	void ForEachSprite(Fn fn);
};
