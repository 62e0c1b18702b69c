/*
 * Both spawn functions check their arguments, build a GibRequest on the stack and pass it straight
 * to the one listener held in a file-level pointer, so a listener that keeps a request must copy
 * it.
 */
#include "server/physics/gibrequests.h"

#include "server/core/entity/baseentity.h"
#include "tier0/dbg.h"

namespace
{
IGibRequestListener *g_pGibRequestListener = nullptr;

void HandRequest(const GibRequest &request)
{
	if (g_pGibRequestListener)
	{
		g_pGibRequestListener->OnGibRequest(request);
		return;
	}
	DevMsg(2, "%s: %d gib(s) \"%s\" not thrown (no gib entity)\n", request.m_pVictim->GetClassname(),
		request.m_iCount, request.m_pModel);
}
} // namespace

IGibRequestListener *SetGibRequestListener(IGibRequestListener *listener)
{
	// The listener is not owned here; the old pointer goes back so a temporary listener can
	// reinstall it.
	IGibRequestListener *previous = g_pGibRequestListener;
	g_pGibRequestListener = listener;
	return previous;
}

void SpawnModelGibs(CBaseEntity *victim, int count, float minSpeed, float maxSpeed, const char *model,
	float lifetime)
{
	if (!victim || !model || !model[0] || count < 1)
		return;
	HandRequest(GibRequest{victim, count, minSpeed, maxSpeed, model, lifetime, false});
}

void SpawnVIPGibs(CBaseEntity *victim)
{
	if (!victim)
		return;
	HandRequest(GibRequest{victim, 3, 0.0f, 0.0f, "models/zk/vip_gib01.mdl", 0.0f, true});
}
