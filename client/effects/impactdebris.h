// Impacts turned into particles: the lit colour of the surface a shot hit
// (GetColorForSurface), the debris flecks and dust of a hard surface
// (FX_DebrisFlecks: concrete, tile, wood) and the shards and specks of
// glass (FX_GlassImpact, the named effect "GlassImpact"). Each call makes
// at most one emitter of its own; dust and specks go into the shared simple
// particle singleton. Main client thread only.
#pragma once

#include "tier1/vector.h"

struct CTraceResult;

// The colour of the surface the trace hit, lit (0..1 a channel as a rule):
// the light to the power 1/2.2 times the material's base colour. The world
// answers through the engine (a static prop, hit box h > 0, through the
// static-prop manager), other entities through their model; a trace
// without a hit entity prints "Couldn't find surface in
// GetColorForSurface()\n" and answers (255, 255, 255).
void GetColorForSurface(const CTraceResult *trace, Vector *colour);

// Debris for a hard surface: unless noFlecks, 4..16 × scale bouncing flecks
// (wood flecks for material 'W', cement flecks otherwise) from an emitter
// named "FX_DebrisFlecks"; then two dust puffs, four chips and a slow puff,
// all coloured like the surface.
void FX_DebrisFlecks(const Vector &origin, const CTraceResult &trace, char materialType, int scale, bool noFlecks);

// Two to four tumbling glass shards and four white specks and a puff.
void FX_GlassImpact(const Vector &position, const Vector &normal);
