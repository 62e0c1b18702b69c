// CSimple3DEmitter: flat world-space quads (glass shards, debris) that tumble
// in the air, collide through the embedded particle collision, settle flat
// once at rest and fade out over their last two seconds. Its quads are built
// in world space and drawn with the view's own matrices.
#pragma once

#include "client/effects/particlecollision.h"
#include "client/effects/simpleemitter.h"

struct Simple3DParticle : ParticleHeader
{
	Vector m_vecVelocity;
	float m_flPitch, m_flYaw, m_flRoll; // degrees
	float m_flAngSpeed;                 // degrees a second, added to all three
	float m_flTimeLeft;                 // seconds
	unsigned char m_uchFrontColor[3];
	unsigned char m_uchSize; // edge length, units
	unsigned char m_uchBackColor[3];
	unsigned char m_uchSpare;
};
static_assert(sizeof(Simple3DParticle) <= kParticleBlockSize, "a 3-D particle fits one block");

class CSimple3DEmitter : public CSimpleEmitter
{
public:
	explicit CSimple3DEmitter(const char *debugName) : CSimpleEmitter(debugName) {}
	// A new emitter (auto-delete) drawn in world space.
	static EffectRefPtr<CSimple3DEmitter> Create(const char *debugName);

	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;

	CParticleCollision m_ParticleCollision;
};

// One world-space quad along the angles' right and up vectors; nothing for
// alpha below 0.001 or without a mesh builder.
void Simple3DQuad(ParticleDrawContext *context, const Vector &position, const Vector &colour, float alpha,
	float size, const QAngle &angles);
