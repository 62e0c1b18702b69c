/*
 * Lifts both ends of a line equally along z before handing it to the engine's overlay, so the line
 * keeps its direction and length.
 */
#include "client/core/debugdraw.h"

#include "client/core/engineinterfaces.h"
#include "engine/idebugoverlay.h"
#include "tier1/convar.h"

ConVar r_visualizetraces("r_visualizetraces", "0", FCVAR_CHEAT);

void DebugDrawRaisedLine(const Vector &start, const Vector &end, int r, int g, int b, bool noDepthTest,
	float duration)
{
	if (!debugoverlay)
		return;
	const Vector raise(0.0f, 0.0f, 0.1f);
	debugoverlay->AddLineOverlay(start + raise, end + raise, r, g, b, noDepthTest, duration);
}
