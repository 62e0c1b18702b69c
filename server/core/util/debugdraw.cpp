#include "server/core/util/debugdraw.h"

#include "engine/idebugoverlay.h"
#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/bullets.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"

namespace
{
// Farther than this (squared) from the viewer, a point is not drawn.
const float MAX_OVERLAY_DIST_SQR = 90000000.0f;

float DistanceSquared(const Vector &a, const Vector &b)
{
	const Vector d = a - b;
	return DotProduct(d, d);
}
} // namespace

CBasePlayer *UTIL_GetListenServerHost()
{
	if (engine && engine->IsDedicatedServer())
	{
		Warning("UTIL_GetListenServerHost() called from a dedicated server or single-player game.\n");
		return nullptr;
	}
	if (!gpGlobals || gpGlobals->m_nMaxClients <= 0)
		return nullptr;
	return ToBasePlayer(UTIL_PlayerAtIndex(1));
}

void DebugDraw::Line(const Vector &start, const Vector &end, int r, int g, int b, bool noDepthTest, float duration)
{
	if (!debugoverlay)
		return;
	CBasePlayer *viewer = UTIL_GetListenServerHost();
	if (!viewer)
		return;

	const Vector &origin = viewer->CurrentAbsOrigin();
	if (DistanceSquared(start, origin) > MAX_OVERLAY_DIST_SQR && DistanceSquared(end, origin) > MAX_OVERLAY_DIST_SQR)
		return;
	Vector forward;
	PlayerEyeAxes(viewer, &forward, nullptr, nullptr);
	if (DotProduct(forward, start - origin) < 0.0f && DotProduct(forward, end - origin) < 0.0f)
		return;

	debugoverlay->AddLineOverlay(start, end, r, g, b, noDepthTest, duration);
}

void DebugDrawRaisedLine(const Vector &start, const Vector &end, int r, int g, int b, bool noDepthTest,
	float duration)
{
	const Vector raise(0.0f, 0.0f, 0.1f);
	DebugDraw::Line(start + raise, end + raise, r, g, b, noDepthTest, duration);
}

void UTIL_ColorForKind(int kind, int &r, int &g, int &b)
{
	switch (kind)
	{
	case 1:
		r = 255, g = 0, b = 0;
		break;
	case 2:
		r = 255, g = 255, b = 0;
		break;
	case 3:
		r = 0, g = 255, b = 0;
		break;
	case 4:
		r = 0, g = 0, b = 255;
		break;
	default:
		r = 255, g = 255, b = 255;
		break;
	}
}
