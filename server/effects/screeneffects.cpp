/*
 * Turns map inputs into changes of the player's view by three separate routes. The zoom entity
 * calls the host player directly and passes itself as the owner of the request. The overlay entity
 * writes networked fields, and starting one clears the active flag of the others found in the
 * entity list. The screen effect splits its data: the duration goes into a networked field, while
 * start or stop travels as an entity message. Fields listed in a send table are written through
 * StoreNetworkedField at run time, not by plain assignment.
 */
#include "server/effects/screeneffects.h"

#include <cstddef>
#include <cstdlib>

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/serverclass.h"
#include "server/core/net/usermessages.h"
#include "server/core/util/entityutils.h"
#include "server/effects/networkedfield.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(env_zoom, CEnvZoom);
REGISTER_ENTITY_FACTORY(env_screenoverlay, CEnvScreenOverlay);
REGISTER_ENTITY_FACTORY(env_screeneffect, CEnvScreenEffect);

// ---------------------------------------------------------------------------
// env_zoom.

BEGIN_DATADESC(CEnvZoom)
	DEFINE_KEYFIELD(m_flSpeed, FIELD_FLOAT, "Rate"),
	DEFINE_KEYFIELD(m_nFOV, FIELD_INTEGER, "FOV"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Zoom", InputZoom),
	DEFINE_INPUTFUNC(FIELD_VOID, "UnZoom", InputUnZoom),
END_DATADESC()

bool CanOverrideZoomOwner(CBaseEntity *entity)
{
	// A null entity gives false: the cast yields null and the flag test after it is not reached.
	return dynamic_cast<CEnvZoom *>(entity) && (entity->m_spawnflags & SF_ZOOM_ALLOW_OVERRIDE);
}

void CEnvZoom::InputZoom(inputdata_t &)
{
	CBasePlayer *player = UTIL_SinglePlayerHost();
	if (!player)
		return;
	// The current holder is released in its own name before this entity asks, since the request
	// below is made under a different owner. Only a holder of class env_zoom is released; a zoom
	// held by anything else is left for SetFieldOfView to deal with.
	CBaseEntity *owner = player->m_hZoomOwner.Get();
	if (owner && owner->ClassnameMatches("env_zoom"))
		player->SetFieldOfView(owner, 0, 0.0f);
	player->SetFieldOfView(this, m_nFOV, m_flSpeed);
}

void CEnvZoom::InputUnZoom(inputdata_t &)
{
	// The request carries this entity as owner, the same one InputZoom used. Without a host player
	// nothing happens.
	if (CBasePlayer *player = UTIL_SinglePlayerHost())
		player->SetFieldOfView(this, 0, 0.0f);
}

// ---------------------------------------------------------------------------
// env_screenoverlay.

#define OVERLAY_OFFSET(field) static_cast<int>(offsetof(CEnvScreenOverlay, field))

// Each array entry follows the property that describes one of its elements. Overlay times have 11
// bits for a span of 64, so they arrive in steps of about 1/32. The 5 signed bits of
// m_iDesiredOverlay hold -16 to 15, enough for the indices 0 to 9; a larger MAX_SCREEN_OVERLAYS
// has to be checked against that width.
BEGIN_SEND_TABLE(DT_EnvScreenOverlay)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropString("m_iszOverlayNames", OVERLAY_OFFSET(m_iszOverlayNames), 0, 0, SendProxyPooledStringToText),
	MakeSendPropArray(MAX_SCREEN_OVERLAYS, static_cast<int>(sizeof(string_t)), "m_iszOverlayNames"),
	MakeSendPropFloat("m_flOverlayTimes", OVERLAY_OFFSET(m_flOverlayTimes), 4, 11, SPROP_ROUNDDOWN, -1.0f, 63.0f),
	MakeSendPropArray(MAX_SCREEN_OVERLAYS, static_cast<int>(sizeof(float)), "m_flOverlayTimes"),
	MakeSendPropFloat("m_flStartTime", OVERLAY_OFFSET(m_flStartTime), 4, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_iDesiredOverlay", OVERLAY_OFFSET(m_iDesiredOverlay), 4, 5),
	MakeSendPropBool("m_bIsActive", OVERLAY_OFFSET(m_bIsActive), 1),
END_SEND_TABLE(DT_EnvScreenOverlay)

IMPLEMENT_SERVER_CLASS_RECORD(CEnvScreenOverlay, DT_EnvScreenOverlay)

BEGIN_DATADESC(CEnvScreenOverlay)
	DEFINE_KEYFIELD(m_iszOverlayNames[0], FIELD_STRING, "OverlayName1"),
	DEFINE_KEYFIELD(m_iszOverlayNames[1], FIELD_STRING, "OverlayName2"),
	DEFINE_KEYFIELD(m_iszOverlayNames[2], FIELD_STRING, "OverlayName3"),
	DEFINE_KEYFIELD(m_iszOverlayNames[3], FIELD_STRING, "OverlayName4"),
	DEFINE_KEYFIELD(m_iszOverlayNames[4], FIELD_STRING, "OverlayName5"),
	DEFINE_KEYFIELD(m_iszOverlayNames[5], FIELD_STRING, "OverlayName6"),
	DEFINE_KEYFIELD(m_iszOverlayNames[6], FIELD_STRING, "OverlayName7"),
	DEFINE_KEYFIELD(m_iszOverlayNames[7], FIELD_STRING, "OverlayName8"),
	DEFINE_KEYFIELD(m_iszOverlayNames[8], FIELD_STRING, "OverlayName9"),
	DEFINE_KEYFIELD(m_iszOverlayNames[9], FIELD_STRING, "OverlayName10"),
	DEFINE_KEYFIELD(m_flOverlayTimes[0], FIELD_FLOAT, "OverlayTime1"),
	DEFINE_KEYFIELD(m_flOverlayTimes[1], FIELD_FLOAT, "OverlayTime2"),
	DEFINE_KEYFIELD(m_flOverlayTimes[2], FIELD_FLOAT, "OverlayTime3"),
	DEFINE_KEYFIELD(m_flOverlayTimes[3], FIELD_FLOAT, "OverlayTime4"),
	DEFINE_KEYFIELD(m_flOverlayTimes[4], FIELD_FLOAT, "OverlayTime5"),
	DEFINE_KEYFIELD(m_flOverlayTimes[5], FIELD_FLOAT, "OverlayTime6"),
	DEFINE_KEYFIELD(m_flOverlayTimes[6], FIELD_FLOAT, "OverlayTime7"),
	DEFINE_KEYFIELD(m_flOverlayTimes[7], FIELD_FLOAT, "OverlayTime8"),
	DEFINE_KEYFIELD(m_flOverlayTimes[8], FIELD_FLOAT, "OverlayTime9"),
	DEFINE_KEYFIELD(m_flOverlayTimes[9], FIELD_FLOAT, "OverlayTime10"),
	DEFINE_FIELD(m_iDesiredOverlay, FIELD_INTEGER),
	DEFINE_FIELD(m_flStartTime, FIELD_TIME),
	DEFINE_FIELD(m_bIsActive, FIELD_BOOLEAN),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartOverlays", InputStartOverlay),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopOverlays", InputStopOverlay),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SwitchOverlay", InputSwitchOverlay),
END_DATADESC()

CServerClassRecord *CEnvScreenOverlay::GetNetworkClass()
{
	return &g_CEnvScreenOverlay_ServerClass;
}

int CEnvScreenOverlay::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CEnvScreenOverlay::WarnNoOverlays()
{
	Warning("env_screenoverlay %s has no overlays to display.\n", GetEntityName());
}

void CEnvScreenOverlay::SetActive(bool active)
{
	StoreNetworkedField(this, m_bIsActive, active);
}

void CEnvScreenOverlay::SetStartTime(float time)
{
	StoreNetworkedField(this, m_flStartTime, time);
}

void CEnvScreenOverlay::InputStartOverlay(inputdata_t &)
{
	// Only the first name is tested: an entity with just "OverlayName2" set is refused here and in
	// InputStopOverlay, with its state unchanged.
	if (!m_iszOverlayNames[0])
	{
		WarnNoOverlays();
		return;
	}
	// m_iDesiredOverlay is not reset, so an overlay picked earlier by InputSwitchOverlay is still
	// the desired one after a start.
	SetStartTime(gpGlobals->m_flCurTime);
	SetActive(true);
	// At most one overlay entity is active.
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "env_screenoverlay"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "env_screenoverlay"))
	{
		CEnvScreenOverlay *other = dynamic_cast<CEnvScreenOverlay *>(entity);
		// Skipping this entity matters, because the search finds it too and would clear the flag
		// just set. The others lose only the flag; their start times stay.
		if (other && other != this)
			other->SetActive(false);
	}
}

void CEnvScreenOverlay::InputStopOverlay(inputdata_t &)
{
	if (!m_iszOverlayNames[0])
	{
		WarnNoOverlays();
		return;
	}
	// A start time of -1 goes with the cleared flag, replacing the time of the last start.
	SetStartTime(-1.0f);
	SetActive(false);
}

// Picks an overlay and restarts its clock, but leaves m_bIsActive alone: switching does not start
// a stopped entity, nor does it stop the other overlay entities.
void CEnvScreenOverlay::InputSwitchOverlay(inputdata_t &data)
{
	// A value that is not an integer counts as 0. Input 1 gives index 0, input 3 gives 2, input 0
	// gives 1 and input -3 gives 4.
	const int value = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	// |value - 1| in 64 bits: the lowest integer has no positive twin.
	const long long index = std::llabs(static_cast<long long>(value) - 1);
	// Only the ten names exist: an index past them names none.
	if (index >= MAX_SCREEN_OVERLAYS || !m_iszOverlayNames[index])
	{
		WarnNoOverlays();
		return;
	}
	// Reached only with an index of 0 to 9 whose name is set, so the narrowing cast loses nothing.
	StoreNetworkedField(this, m_iDesiredOverlay, static_cast<int32>(index));
	SetStartTime(gpGlobals->m_flCurTime);
}

// ---------------------------------------------------------------------------
// env_screeneffect.

BEGIN_SEND_TABLE(DT_EnvScreenEffect)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flDuration", static_cast<int>(offsetof(CEnvScreenEffect, m_flDuration)), 4, 0,
		SPROP_NOSCALE),
	MakeSendPropInteger("m_nType", static_cast<int>(offsetof(CEnvScreenEffect, m_nType)), 4, 32, SPROP_UNSIGNED),
END_SEND_TABLE(DT_EnvScreenEffect)

IMPLEMENT_SERVER_CLASS_RECORD(CEnvScreenEffect, DT_EnvScreenEffect)

BEGIN_DATADESC(CEnvScreenEffect)
	DEFINE_KEYFIELD(m_nType, FIELD_INTEGER, "type"),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "StartEffect", InputStartEffect),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "StopEffect", InputStopEffect),
END_DATADESC()

CEnvScreenEffect::CEnvScreenEffect()
{
	// This entity is given no model here, so it needs the same flag as the plasma flame to be
	// considered for sending.
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
}

CServerClassRecord *CEnvScreenEffect::GetNetworkClass()
{
	return &g_CEnvScreenEffect_ServerClass;
}

int CEnvScreenEffect::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

// Shared by both inputs, which differ only in the byte. The duration is stored first and stays
// stored even when no message can be begun.
void CEnvScreenEffect::Send(float duration, int byte)
{
	StoreNetworkedField(this, m_flDuration, duration);
	// FinishUserMessage belongs to a message that was really begun, so it stays inside this branch
	// together with the write.
	if (BeginEntityMessage(this, false))
	{
		WRITE_BYTE(byte);
		FinishUserMessage();
	}
}

void CEnvScreenEffect::InputStartEffect(inputdata_t &data)
{
	Send(data.ValueAsFloat(), 0);
}

void CEnvScreenEffect::InputStopEffect(inputdata_t &data)
{
	// The stop's own duration overwrites the one from the start: starting with 2.5 and stopping
	// with 1 leaves 1 in m_flDuration.
	Send(data.ValueAsFloat(), 1);
}
