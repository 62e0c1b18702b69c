// Lit smoke: puffs coloured by an ambient term, one point light and a
// directional light (CLitSmokeEmitter with its SmokeParticleLighting), and
// the "ParticleSphereProxy" material proxy that hands the same directional
// light, taken to view space, to pixel-shader smoke materials. A material
// that uses the pixel shader ("$USINGPIXELSHADER" non-zero) is lit by the
// proxy and not by the emitter's directional term.
#pragma once

#include "client/effects/simpleemitter.h"

class IMaterial;
class IMaterialVar;

// The records of a lit smoke emitter (allocated by its users).
struct LitSmokeParticle : ParticleHeader
{
	Vector m_vecVelocity;
	unsigned char m_uchColor[3];
	unsigned char m_uchAlpha; // 0..255
	float m_flLifetime;
	float m_flDieTime;
	unsigned char m_uchStartSize;
	unsigned char m_uchEndSize;
};

class SmokeParticleLighting
{
public:
	SmokeParticleLighting() { Reset(); }
	// Lights zero, stamp -1, no manager.
	void Reset();
	// Remembers the manager; reads whether the material uses the pixel
	// shader.
	void Attach(CParticleMgr *manager, IMaterial *material);
	// The directional light to the manager (for the sphere proxy: the
	// light is the emitter's own, which nothing else hands the manager);
	// the stamp becomes the frame number.
	void PublishDirectionalLight();
	// Ambient + base colour + the lights, clamped, then one flat quad.
	void DrawParticle(ParticleDrawContext *context, const Vector &position, const Vector &viewPosition, float alpha,
		float size, const Vector &baseColour);
	// sum += colour x intensity / d^2 (1000 within 0.01 units); nothing at
	// intensity 0.
	static void AddLight(const Vector &position, const Vector &lightPosition, const Vector &lightColour,
		float intensity, Vector &sum);
	// Scales the colour to 0..255 keeping its hue when a component exceeds 1.
	static void ClampColour(Vector &colour);

	int m_nFrameStamp;
	CParticleMgr *m_pManager;
	Vector m_vAmbientColour;
	ParticleLightInfo m_PointLight;
	ParticleLightInfo m_DirectionalLight;
	bool m_bUsesPixelShader;
};

// The lighting of a lit smoke column drawn by its own entity (the smoke
// stack): the base colour (m_vAmbientColour, 0..1), an ambient point light
// (m_PointLight) and a directional light, which the pixel shader draws
// instead when the material uses it.
class LitSmokeLightingState : public SmokeParticleLighting
{
public:
	// Once a frame before drawing: hands the directional light to the
	// manager (for the pixel-shader proxy) and stamps the frame.
	void Refresh(float frameTime) { PublishDirectionalLight(); }
	// Base colour plus the lights (the directional one only without the
	// pixel shader), scaled to 0..255 keeping the hue, then one rotated quad.
	void DrawLitParticle(ParticleDrawContext *context, const Vector &position, const Vector &viewPosition, float alpha,
		float size, float angle);
};

class CLitSmokeEmitter : public CSimpleEmitter
{
public:
	explicit CLitSmokeEmitter(const char *debugName) : CSimpleEmitter(debugName) {}

	virtual void Start(const char *materialName, const Vector &position);
	virtual void SetDirectionalLight(ParticleLightInfo light) { m_Lighting.m_DirectionalLight = light; }
	virtual void SetPointLight(ParticleLightInfo light) { m_Lighting.m_PointLight = light; }
	void SetAmbientColour(const Vector &colour) { m_Lighting.m_vAmbientColour = colour; }
	ParticleMaterialHandle GetMaterial() const { return m_hMaterial; }
	bool IsStarted() const { return m_bStarted; }
	const SmokeParticleLighting &GetLighting() const { return m_Lighting; }

	void UpdateEffect(float frameTime) override {}
	void BeginDraw(const Matrix4x4 &modelView) override { m_Lighting.PublishDirectionalLight(); }
	// Lifetime and position only: no gravity, roll or wind.
	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;

private:
	SmokeParticleLighting m_Lighting;
	bool m_bStarted = false;
	ParticleMaterialHandle m_hMaterial = nullptr;
};
