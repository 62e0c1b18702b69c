// Entries of the client-side effect list that draw quads and lines, each a
// quad of the material system's dynamic mesh a frame:
// - CFXQuad: a flat square in a plane (splash rings, ripples, flashes) that
//   grows or shrinks, fades and spins over its life, scale and alpha
//   optionally along a bias curve; its yaw is kept wrapped to 0..360 through
//   a 16-bit angle;
// - CFXStaticLine: a textured strip between two fixed points facing the view
//   (flags 1 and 2 choose the texture mapping);
// - CFXDiscreetLine: a streak of fixed length travelling from a start along a
//   direction, clipped to a travel distance (every bullet tracer); with
//   "tracer_extra" a far line stays at least a pixel wide, dimmed, under a
//   glow quad;
// - CFXLine: a quad between two moving ends whose width and alpha change
//   over its life.
// Each entry holds one reference to its material from construction until
// ReleaseEffect or destruction. Main client thread only.
#pragma once

#include "client/effects/particleeffectbinding.h"

#include "client/effects/effectslist.h"
#include "tier1/vector.h"

class IMaterial;

// FXQuadRecord flags: the scale, the alpha follow the bias curve.
enum
{
	FXQUAD_BIAS_SCALE = 0x1,
	FXQUAD_BIAS_ALPHA = 0x2,
};

struct FXQuadRecord
{
	int m_uiFlags = 0;
	IMaterial *m_pMaterial = nullptr; // one reference, owned by the quad made from it
	Vector m_vecOrigin{0, 0, 0};
	Vector m_vecNormal{0, 0, 1};      // unit length
	float m_flStartScale = 0.0f;      // edge length at birth, units
	float m_flEndScale = 0.0f;
	float m_flDieTime = 0.0f;         // seconds of life
	float m_flLifeTime = 0.0f;        // seconds lived
	float m_flStartAlpha = 0.0f;      // 0..1
	float m_flEndAlpha = 0.0f;
	Vector m_Color{0, 0, 0};          // 0..1 a channel
	float m_flYaw = 0.0f;             // degrees about the normal
	float m_flDeltaYaw = 0.0f;        // degrees a second
	float m_flScaleBias = 0.0f;
	float m_flAlphaBias = 0.0f;
};

class CFXQuad : public CClientSideEffect
{
public:
	explicit CFXQuad(const FXQuadRecord &data);
	~CFXQuad() override;

	void RenderFrame(double frameTime) override;
	bool IsStillActive() override { return m_FXData.m_flLifeTime < m_FXData.m_flDieTime; }
	void ReleaseEffect() override;
	void AdvanceTime(float frameTime) { m_FXData.m_flLifeTime += frameTime; }
	const FXQuadRecord &Record() const { return m_FXData; }

private:
	FXQuadRecord m_FXData;
};

class CFXStaticLine : public CClientSideEffect
{
public:
	// The material from "ClientEffect textures" (reported when missing),
	// referenced; half width = scale / 2.
	CFXStaticLine(const char *name, const Vector &start, const Vector &end, float scale, float lifetime,
		const char *materialName, unsigned char flags);
	~CFXStaticLine() override;

	void RenderFrame(double frameTime) override;
	bool IsStillActive() override { return m_fLife > 0.0f; }
	void ReleaseEffect() override;
	void AdvanceTime(float frameTime) { m_fLife -= frameTime; }

private:
	IMaterial *m_pMaterial = nullptr;
	Vector m_vecStart{0, 0, 0};
	Vector m_vecEnd{0, 0, 0};
	int m_uiFlags = 0;
	float m_fLife = 0.0f;
	float m_fScale = 0.0f;
};

class CFXDiscreetLine : public CClientSideEffect
{
public:
	CFXDiscreetLine(const char *name, const Vector &start, const Vector &direction, float velocity, float length,
		float clipLength, float scale, float life, const char *materialName);
	~CFXDiscreetLine() override;

	void RenderFrame(double frameTime) override;
	bool IsStillActive() override { return m_fLife > 0.0f; }
	void ReleaseEffect() override;
	void Update(double frameTime);

private:
	IMaterial *m_pMaterial = nullptr;
	float m_fLife = 0.0f;
	Vector m_vecOrigin{0, 0, 0};
	Vector m_vecDirection{0, 0, 0};
	float m_fVelocity = 0.0f;
	float m_fStartTime = 0.0f;   // seconds elapsed
	float m_fClipLength = 0.0f;  // 0: no clipping
	float m_fScale = 0.0f;       // half the quad's width
	float m_fLength = 0.0f;
};

struct CFXLineParams
{
	Vector m_vecStart{0, 0, 0};
	Vector m_vecEnd{0, 0, 0};
	Vector m_vecStartVelocity{0, 0, 0};
	Vector m_vecEndVelocity{0, 0, 0};
	float m_flStartAlpha = 0.0f;
	float m_flEndAlpha = 0.0f;
	float m_flStartScale = 0.0f;  // half width
	float m_flEndScale = 0.0f;
	float m_flLifeTime = 0.0f;    // seconds
	float m_flElapsedTime = 0.0f;
	IMaterial *m_pMaterial = nullptr; // one reference, owned by the line made from it
};

class CFXLine : public CClientSideEffect
{
public:
	CFXLine(const char *name, const CFXLineParams &data);
	~CFXLine() override;

	void RenderFrame(double frameTime) override;
	bool IsStillActive() override { return m_FXData.m_flElapsedTime < m_FXData.m_flLifeTime; }
	void ReleaseEffect() override;
	void Update(double frameTime);

private:
	CFXLineParams m_FXData;
};

// Queueing on the client's effect list: each builds the entry on the heap
// and hands it to the list, which owns it from then on (a full list frees
// it). Materials come from "ClientEffect textures", a missing one reported.
// A line of the record (it takes over the record's material reference),
// named "Line".
void FX_QueueLine(const CFXLineParams &data);
// A static line named "StaticLine".
void FX_QueueStaticLine(const Vector &start, const Vector &end, float scale, float lifetime, const char *materialName,
	unsigned char flags);
// A travelling line named "Line".
void FX_QueueDiscreteLine(const Vector &start, const Vector &direction, float speed, float length, float clipLength,
	float scale, float lifetime, const char *materialName);
// A quad of the record (it takes over the record's material reference).
void FX_QueueQuadRecord(const FXQuadRecord &data);
// A quad of the material (referenced when found), living `lifetime` seconds.
void FX_QueueQuad(const Vector &origin, const Vector &normal, float startScale, float endScale, float scaleBias,
	float startAlpha, float endAlpha, float alphaBias, float yaw, float yawRate, const Vector &colour, float lifetime,
	const char *materialName, int flags);

// Draws at once a line of the width given (each side) facing the view,
// whose ends fade from the colour to transparent black over the fade
// length (a quarter of the line at most).
void FX_DrawLineFade(const Vector &start, const Vector &end, float width, IMaterial *material,
	const unsigned char *colour, float fadeLength);

// The base of client-only renderables that show an effect for a while: it
// enters the leaf system (translucent) while active and leaves it when not,
// at each Update. It draws nothing itself; its draw origin is the effect
// origin and its bounds are each effect's own.
class C_EnvelopeFX : public CDefaultClientRenderable
{
public:
	~C_EnvelopeFX() override;

	const Vector &GetDrawOrigin() override { return m_vecEffectOrigin; }
	int DrawModelNow(int) override { return 0; }
	const Matrix3x4 &GetRenderToWorldMatrix() override;

	virtual void Update();
	virtual void SetEffectOrigin(const Vector &origin) { m_vecEffectOrigin = origin; }
	// Active from elapsed time 0, with the model and attachment given.
	virtual void EffectInit(int modelIndex, int attachment);
	virtual void EffectShutdown();

	bool IsEffectActive() const { return m_bActive; }

protected:
	int m_nModelIndex = 0;
	int m_nAttachment = 0;
	bool m_bActive = false;
	float m_flElapsedTime = 0.0f;
	Vector m_vecEffectOrigin{0, 0, 0};
};

// "tracer_extra" (default "1"): far tracers at least a pixel wide, with a
// glow.
class ConVar;
extern ConVar tracer_extra;
