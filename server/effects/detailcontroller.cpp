/*
 * Takes two fade distances from map keys and networks them through a small send table of its own.
 */
#include "server/effects/detailcontroller.h"

#include <cstdlib>
#include <strings.h>

#include "engine/edict.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"

REGISTER_ENTITY_FACTORY(env_detail_controller, CEnvDetailController);

#define DETAIL_OFFSET(field) static_cast<int>(offsetof(CEnvDetailController, field))

// There is no base table here, so nothing else of the entity is sent.
BEGIN_SEND_TABLE(DT_DetailController)
	MakeSendPropFloat("m_flFadeStartDist", DETAIL_OFFSET(m_flFadeStartDist), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flFadeEndDist", DETAIL_OFFSET(m_flFadeEndDist), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_DetailController)

IMPLEMENT_SERVER_CLASS_RECORD(CEnvDetailController, DT_DetailController)

CServerClassRecord *CEnvDetailController::GetNetworkClass()
{
	return &g_CEnvDetailController_ServerClass;
}

int CEnvDetailController::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

bool CEnvDetailController::ApplyKeyValue(const char *key, const char *value)
{
	// Stays null for other keys, which skip the store and reach the accepting return.
	float *field = nullptr;
	if (!strcasecmp(key, "fademindist"))
		field = &m_flFadeStartDist;
	else if (!strcasecmp(key, "fademaxdist"))
		field = &m_flFadeEndDist;
	if (field)
	{
		// Text that is not a number gives 0. The change is noted before the write, and just when
		// the value differs.
		const float distance = strtof(value, nullptr);
		if (*field != distance)
		{
			NoteNetworkVarChanged(field);
			*field = distance;
		}
	}
	return true;
}
