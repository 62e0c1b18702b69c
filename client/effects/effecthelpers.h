// Small pieces many client effects share: the prototype-effect interface
// particle entities implement to start themselves on the particle manager,
// the two writers of one particle quad into a batch draw's mesh, a
// per-component vector comparison, and a trace filter that meets only the
// world.
#pragma once

#include "engine/ienginetrace.h"
#include "tier1/vector.h"

class CParticleMgr;
struct ParticleDrawContext;

// Started by a particle entity on its creating update.
class IPrototypeAppEffect
{
public:
	virtual ~IPrototypeAppEffect() = default;
	// Starts the effect on the manager (the second pointer is always null).
	virtual void StartEffect(CParticleMgr *manager, void *unused) = 0;
	// Editable classes answer their receive table and themselves; the
	// interface's own answer is false, the out-pointers untouched.
	virtual bool QueryEditInfo(void **receiveTable, void **object) { return false; }
};

// A trace through it meets the world's geometry and no entity.
class CTraceFilterWorldOnly : public ITraceFilter
{
public:
	bool AcceptsEntity(IHandleEntity *, int) override { return false; }
	int TraceKind() const override { return TRACE_KIND_WORLD_ONLY; }
};

// One camera-facing quad rotated by the angle (radians) around the view-space
// position, radius r; colour components 0..1, alpha 0..1. Nothing for alpha
// below 0.001 or without a mesh builder. The colour bytes are each component
// x 254.9 rounded; the quad's texture rectangle is that of the context's
// current particle material.
void DrawRotatedParticleQuad(ParticleDrawContext *context, const Vector &viewPosition, const Vector &colour,
	float alpha, float radius, float angle);
// A rotated quad of lit smoke: colour components and alpha 0..255 (each
// rounded to a byte), half size h, the normal on every corner. Nothing for
// alpha below 0.5 or without a mesh builder.
void DrawLitRotatedQuad(ParticleDrawContext *context, const Vector &viewPosition, const Vector &colour, float alpha,
	float size, const Vector &normal, float angle);
// One unrotated square of half size s around the view-space position;
// colour components and alpha 0..255. Nothing for alpha below 0.5 or
// without a mesh builder.
void DrawFlatParticleQuad(ParticleDrawContext *context, const Vector &viewPosition, const Vector &colour,
	float alpha, float halfSize);

// A colour value already scaled to 0..255 rounded to the nearest byte; out
// of range values (and NaN) are held to the byte's range.
unsigned char RoundParticleColourByte(float value);

// True when each component of a and b differs by no more than the tolerance.
bool VectorsWithinTolerance(const Vector &a, const Vector &b, float tolerance);
