// The client half of the strider ("CNPC_Strider", "DT_NPC_Strider"): its
// cannon's target point and six leg IK targets, received and interpolated,
// render bounds grown from its hit boxes every frame, and the cannon's
// charge-and-fire effect (C_StriderFX) that the server drives with entity
// messages: 2 charge (the effect starts at time 0 and runs to 1.25), 1 fire
// (the time jumps to 1.25 and runs to 4.0), 3 stop.
//
// The effect draws from fixed timed curves (StriderEffectCurves): a charge
// laser, the main beam whose tail runs down to the target, a refraction
// pinch and a flash at the muzzle while its glow is visible, a travelling
// refraction bulge and the muzzle glow with a light. It stops itself once
// its time passed 4.0 with every curve inactive.
//
// Also the named effects "StriderMuzzleFlash" and "StriderBlood", and
// DrawSpriteQuad, the camera-facing quad of the bound material.
#pragma once

#include "client/animation/ai_basenpc.h"
#include "client/effects/fxlines.h"
#include "client/view/pixelvisibility.h"
#include "tier1/utlvector.h"

class CEffectParams;

// A time-ordered list of keys; between two keys the later key's easing
// blends their values; before the second key's segment or past the last
// key the curve is inactive (value 0).
class KeyframeCurve
{
public:
	enum Easing
	{
		EASE_LINEAR = 0,
		EASE_SMOOTH = 1, // 3f^2 - 2f^3
		EASE_SQUARE = 2, // f^2
		EASE_SQRT = 3,
	};
	// Inserted before the first key of a greater time (after equal times).
	void AddKey(float time, float value, int easing = EASE_LINEAR);
	// The value at the time; false (value 0) when inactive there.
	bool Evaluate(float time, float &value) const;
	int KeyCount() const { return m_Keys.Count(); }

private:
	struct Key
	{
		float m_flValue;
		float m_flTime;
		int m_nEasing;
	};
	CUtlVector<Key> m_Keys;
};

enum
{
	STRIDERFX_CURVE_COUNT = 15,
};
// The strider cannon's fifteen curves (12 to 14 empty).
const KeyframeCurve &StriderEffectCurve(int index);

class C_StriderFX : public C_EnvelopeFX
{
public:
	~C_StriderFX() override;

	// Clear the end clock time first.
	void EffectInit(int entityIndex, int attachment) override;
	void EffectShutdown() override;
	// The effect time reaches the limit at now + max(limit - time, 0).
	virtual void SetEffectTimeLimit(float limit);

	int DrawModelNow(int flags) override;
	// The box around the effect origin and the target, relative to the
	// origin.
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	bool IsTranslucentModel() override { return true; }

	float EffectTime() const { return m_flElapsedTime; }
	void SetEffectTime(float time) { m_flElapsedTime = time; }
	float EffectTimeLimit() const { return m_flEffectTimeLimit; }
	const Vector &EffectOrigin() const { return m_vecEffectOrigin; }
	int EffectEntityIndex() const { return m_nModelIndex; }

	C_BaseEntity *m_pOwner = nullptr;
	Vector m_vecTargetPos{0, 0, 0};
	Vector m_vecBeamStart{0, 0, 0};
	PixelVisHandle m_hGlowQuery = 0;
	PixelVisHandle m_hBulgeQuery = 0;
	float m_flEndClockTime = 0.0f;
	float m_flEffectTimeLimit = 0.0f;

private:
	void AdvanceEffectTime(float now, float frameTime);
};

class C_Strider : public C_AI_BaseNPC
{
public:
	typedef C_AI_BaseNPC BaseClass;

	C_Strider();
	~C_Strider() override;
	const char *GetDeclaredClassName() override { return "C_Strider"; }
	const char *GetNetworkClassName() override { return "C_Strider"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// On creation thinks at once and then every frame; then the effect's
	// registration, owner and (while active) target.
	void OnDataChanged(int updateType) override;
	// 2 charge, 1 fire, 3 stop; messages of other classes go to the base.
	void ReceiveEntityMessage(int classID, CBitReader &message) override;
	// The render box from the hit boxes, and the shadow refreshed.
	void RunClientThink() override;
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	// IK goals 0 to 5 from the received leg targets, 11 from the hit point.
	void TraceIKTargets(float time) override;

	C_StriderFX m_StriderFX;
	Vector m_vecHitPos{0, 0, 0};
	Vector m_vecIKTarget[6];
	CInterpolatedVar<Vector> m_iv_vecHitPos{"C_Strider::m_iv_vecHitPos"};
	CInterpolatedVarArray<Vector, 6> m_iv_vecIKTarget{"C_Strider::m_iv_vecIKTarget"};
	Vector m_vecRenderMins{0, 0, 0};
	Vector m_vecRenderMaxs{0, 0, 0};
};

// A quad of the bound material facing the view being drawn, centred on the
// point (texture (0, 1) at its lower-left corner).
void DrawSpriteQuad(const Vector &centre, float width, float height, const unsigned char colour[4]);
// The two named effects' work.
void FX_StriderMuzzleFlash(int entityHandle, int attachment);
void FX_StriderBlood(const Vector &origin, const Vector &normal, float scale);
