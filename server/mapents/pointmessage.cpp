/*
 * Two rates meet here: each entity's think measures the distance to the player ten times a second
 * and stores the result, while the drawing pass reads it once a frame. They share a list of
 * handles that grows at level activation, shrinks at removal and is pruned during drawing. The
 * draw function is hooked into the server frame by a static object, so nothing here calls it
 * directly.
 */
#include "server/mapents/pointmessage.h"

#include "server/core/engineinterfaces.h"
#include "server/core/entity/ehandle.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entityfactory.h"
#include "server/core/serverframe.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"
#include "tier1/utlvector.h"

REGISTER_ENTITY_FACTORY(point_message, CMessageEntity);

namespace
{
constexpr float kMessageThinkInterval = 0.1f;

CUtlVector<CHandle<CBaseEntity>> g_MessageEntities;

struct CMessageDrawInstaller
{
	CMessageDrawInstaller() { g_ServerFrameServices.m_pfnDrawMessageEntities = MessageEntities_Draw; }
} g_MessageDrawInstaller;
} // namespace

BEGIN_DATADESC(CMessageEntity)
	DEFINE_KEYFIELD(m_radius, FIELD_INTEGER, "radius"),
	DEFINE_KEYFIELD(m_messageText, FIELD_STRING, "message"),
	DEFINE_KEYFIELD(m_bDeveloperOnly, FIELD_BOOLEAN, "developeronly"),
	DEFINE_FIELD(m_drawText, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bEnabled, FIELD_BOOLEAN),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

void CMessageEntity::SpawnEntity()
{
	BaseClass::SpawnEntity();
	ScheduleThink(gpGlobals->m_flCurTime + kMessageThinkInterval);
	m_drawText = false;
	// The map's flag only sets the starting state; the inputs change m_bEnabled afterwards and
	// leave m_spawnflags alone.
	m_bEnabled = !(m_spawnflags & SF_MESSAGE_DISABLED);
}

void CMessageEntity::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	g_MessageEntities.AddToTail(CHandle<CBaseEntity>(this));
}

void CMessageEntity::PrepareForRemoval()
{
	for (int i = 0; i < g_MessageEntities.Count(); ++i)
	{
		if (g_MessageEntities[i].Get() == this)
		{
			g_MessageEntities.Remove(i);
			break;
		}
	}
	BaseClass::PrepareForRemoval();
}

void CMessageEntity::RunThink()
{
	ScheduleThink(gpGlobals->m_flCurTime + kMessageThinkInterval);
	CBasePlayer *player = UTIL_SinglePlayerHost();
	// Without a player, or with one flagged FL_NOTARGET, m_drawText keeps its last value; the next
	// think is already booked, so the test resumes by itself.
	if (!player || (player->m_fFlags & FL_NOTARGET))
		return;
	const Vector delta = player->GetEyePoint() - CurrentAbsOrigin();
	m_drawText = delta.Length() <= static_cast<float>(m_radius);
}

void CMessageEntity::InputEnable(inputdata_t &)
{
	m_bEnabled = true;
}

void CMessageEntity::InputDisable(inputdata_t &)
{
	m_bEnabled = false;
}

void MessageEntities_Draw()
{
	// Walking from the tail lets a dead handle be removed without skipping the entry that slides
	// into its place.
	for (int i = g_MessageEntities.Count() - 1; i >= 0; --i)
	{
		auto *message = static_cast<CMessageEntity *>(g_MessageEntities[i].Get());
		if (!message)
		{
			g_MessageEntities.Remove(i);
			continue;
		}
		if (!message->m_drawText || !message->m_bEnabled)
			continue;
		if (message->m_bDeveloperOnly && developer.GetInt() == 0)
			continue;
		message->DrawOverlayText(0, message->m_messageText ? message->m_messageText : "", 0.0f, 255, 255, 255, 255);
	}
}
