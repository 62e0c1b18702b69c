/*
 * Networks two kinds of colour-correction entity through the send tables below. The point entity
 * copies its file name at level start, and its inputs then switch just its enabled flag. The
 * volume works by time stamps: a touch that begins or ends records the current weight and time,
 * and a think that reschedules itself turns the newer stamp into the weight to send. Sent fields
 * are noted as changed before they are written, or the whole edict is marked.
 */
#include "server/effects/colorcorrection.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/edict.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"

REGISTER_ENTITY_FACTORY(color_correction, CColorCorrection);
REGISTER_ENTITY_FACTORY(color_correction_volume, CColorCorrectionVolume);

namespace
{
constexpr float kThinkInterval = 0.01f;

// The target must hold COLOR_CORRECTION_FILENAME_SIZE bytes, since a bare pointer carries no size.
// Longer names are cut to 259 characters plus the terminator, and a null source gives an empty
// name.
void CopyFilename(char *to, const char *from)
{
	snprintf(to, COLOR_CORRECTION_FILENAME_SIZE, "%s", from ? from : "");
}

// The field must be the entity's own member, because the change is noted by its address. An equal
// value returns early, so a think that computes the same weight again marks no change.
template <class T>
void StoreNoted(CBaseEntity *entity, T &field, const T &value)
{
	if (field == value)
		return;
	entity->NoteNetworkVarChanged(&field);
	field = value;
}
} // namespace

#define CC_OFFSET(field) static_cast<int>(offsetof(CColorCorrection, field))
#define CCV_OFFSET(field) static_cast<int>(offsetof(CColorCorrectionVolume, field))

// No base table is included, so the origin has to be listed here. The name is sent from the fixed
// array; the m_lookupFilename string and m_Weight stay on the server.
BEGIN_SEND_TABLE(DT_ColorCorrection)
	MakeSendPropVector("m_vecOrigin", CC_OFFSET(m_vecOrigin), 12, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_MinFalloff", CC_OFFSET(m_MinFalloff), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_MaxFalloff", CC_OFFSET(m_MaxFalloff), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_MaxWeight", CC_OFFSET(m_MaxWeight), 4, 0, SPROP_NOSCALE),
	MakeSendPropString("m_netlookupFilename", CC_OFFSET(m_netlookupFilename), COLOR_CORRECTION_FILENAME_SIZE),
	MakeSendPropBool("m_bEnabled", CC_OFFSET(m_bEnabled), 1),
END_SEND_TABLE(DT_ColorCorrection)

BEGIN_SEND_TABLE(DT_ColorCorrectionVolume)
	MakeSendPropFloat("m_Weight", CCV_OFFSET(m_Weight), 4, 0, SPROP_NOSCALE),
	MakeSendPropString("m_lookupFilename", CCV_OFFSET(m_lookupFilename), COLOR_CORRECTION_FILENAME_SIZE),
END_SEND_TABLE(DT_ColorCorrectionVolume)

IMPLEMENT_SERVER_CLASS_RECORD(CColorCorrection, DT_ColorCorrection)
IMPLEMENT_SERVER_CLASS_RECORD(CColorCorrectionVolume, DT_ColorCorrectionVolume)

BEGIN_DATADESC(CColorCorrection)
	DEFINE_KEYFIELD(m_bStartDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_KEYFIELD(m_bEnabled, FIELD_BOOLEAN, "enabled"),
	DEFINE_KEYFIELD(m_Weight, FIELD_FLOAT, "weight"),
	DEFINE_KEYFIELD(m_MinFalloff, FIELD_FLOAT, "minfalloff"),
	DEFINE_KEYFIELD(m_MaxFalloff, FIELD_FLOAT, "maxfalloff"),
	DEFINE_KEYFIELD(m_MaxWeight, FIELD_FLOAT, "maxweight"),
	DEFINE_ARRAY(m_netlookupFilename, FIELD_CHARACTER, COLOR_CORRECTION_FILENAME_SIZE),
	DEFINE_KEYFIELD(m_lookupFilename, FIELD_STRING, "filename"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

BEGIN_DATADESC(CColorCorrectionVolume)
	DEFINE_KEYFIELD(m_Weight, FIELD_FLOAT, "weight"),
	DEFINE_FIELD(m_MaxWeight, FIELD_FLOAT),
	DEFINE_ARRAY(m_lookupFilename, FIELD_CHARACTER, COLOR_CORRECTION_FILENAME_SIZE),
	DEFINE_KEYFIELD(m_bEnabled, FIELD_BOOLEAN, "enabled"),
	DEFINE_KEYFIELD(m_bStartDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_KEYFIELD(m_LastEnterWeight, FIELD_FLOAT, "lastEnterWeight"),
	DEFINE_KEYFIELD(m_LastEnterTime, FIELD_FLOAT, "lastEnterTime"),
	DEFINE_KEYFIELD(m_LastExitWeight, FIELD_FLOAT, "lastExitWeight"),
	DEFINE_KEYFIELD(m_LastExitTime, FIELD_FLOAT, "lastExitTime"),
	DEFINE_KEYFIELD(m_FadeDuration, FIELD_FLOAT, "fadeDuration"),
	DEFINE_FUNCTION(ThinkFunc),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

// ---------------------------------------------------------------------------
// color_correction
// ---------------------------------------------------------------------------

CServerClassRecord *CColorCorrection::GetNetworkClass()
{
	return &g_CColorCorrection_ServerClass;
}

int CColorCorrection::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CColorCorrection::SpawnEntity()
{
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT | EFL_DIRTY_ABSTRANSFORM);
	RefreshTransmitState();
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	// StartDisabled decides here and overrides whatever the "enabled" key stored before.
	StoreNoted(this, m_bEnabled, !m_bStartDisabled);
	BaseClass::SpawnEntity();
}

void CColorCorrection::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// The name is filled in by a plain copy that notes no field, so the edict is marked as a
	// whole.
	MarkEdictChanged();
	CopyFilename(m_netlookupFilename, m_lookupFilename);
}

void CColorCorrection::InputEnable(inputdata_t &)
{
	StoreNoted(this, m_bEnabled, true);
}

void CColorCorrection::InputDisable(inputdata_t &)
{
	StoreNoted(this, m_bEnabled, false);
}

// ---------------------------------------------------------------------------
// color_correction_volume
// ---------------------------------------------------------------------------

CServerClassRecord *CColorCorrectionVolume::GetNetworkClass()
{
	return &g_CColorCorrectionVolume_ServerClass;
}

int CColorCorrectionVolume::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

bool CColorCorrectionVolume::ApplyKeyValue(const char *key, const char *value)
{
	// Handled by hand because the name goes straight into the networked array, which the data
	// description lists without a key.
	if (!strcasecmp(key, "filename"))
	{
		CopyFilename(m_lookupFilename, value);
		MarkEdictChanged();
		return true;
	}
	if (!strcasecmp(key, "maxweight"))
	{
		float weight = 0.0f;
		// Text that is not a number keeps the old value, yet the key still counts as handled.
		if (sscanf(value, "%f", &weight) == 1)
			m_MaxWeight = weight;
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CColorCorrectionVolume::SpawnEntity()
{
	CBaseTrigger::SpawnEntity();
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT | EFL_DIRTY_ABSTRANSFORM);
	RefreshTransmitState();
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_BSP);
	// The brush reports touches but blocks nothing.
	CollisionProp()->SetSolidFlagBits(FSOLID_NOT_SOLID | FSOLID_TRIGGER);
	AssignModel(m_ModelName ? m_ModelName : "");
	SetThinkContext(static_cast<BASEPTR>(&CColorCorrectionVolume::ThinkFunc), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kThinkInterval);
	// A plain write is enough, as this flag is not in the send table; clients see its effect
	// through the weight.
	m_bEnabled = !m_bStartDisabled;
}

bool CColorCorrectionVolume::AdmitsToucher(CBaseEntity *other)
{
	// The null test matters if there is no host: a null toucher would otherwise equal a null host
	// and be admitted.
	return other && other == static_cast<CBaseEntity *>(UTIL_SinglePlayerHost());
}

void CColorCorrectionVolume::TouchBegins(CBaseEntity *)
{
	// Fading in from the current weight avoids a jump when the host comes back before the fade-out
	// has finished.
	m_LastEnterWeight = m_Weight;
	m_LastEnterTime = gpGlobals->m_flCurTime;
}

void CColorCorrectionVolume::TouchEnds(CBaseEntity *)
{
	m_LastExitWeight = m_Weight;
	m_LastExitTime = gpGlobals->m_flCurTime;
}

void CColorCorrectionVolume::InputEnable(inputdata_t &)
{
	m_bEnabled = true;
}

void CColorCorrectionVolume::InputDisable(inputdata_t &)
{
	m_bEnabled = false;
}

// The weight is worked out from the stamps and the clock, not by adding steps, so a late think
// does not slow a fade. The newer stamp picks the direction; equal stamps, as with both at 0
// before the first touch, count as outside.
void CColorCorrectionVolume::ThinkFunc()
{
	const float now = gpGlobals->m_flCurTime;
	float weight = m_Weight;
	if (!m_bEnabled)
	{
		// Disabling drops the weight to 0 at the next think without a fade. The think keeps
		// running, so enabling takes effect later.
		weight = 0.0f;
	}
	else if (m_LastEnterTime > m_LastExitTime)
	{
		if (weight < 1.0f)
		{
			// With an entry weight of 0 and a fade duration of 2, span is 2: one second after
			// entry the weight is 0.5, and after two seconds it is 1.
			const float span = (1.0f - m_LastEnterWeight) * m_FadeDuration;
			// No fade (or nothing left to fade): the end weight at once.
			weight = span > 0.0f ? m_LastEnterWeight + (now - m_LastEnterTime) / span : 1.0f;
			// Written as a negated test so that NaN is turned into 1 as well.
			if (!(weight < 1.0f))
				weight = 1.0f;
		}
	}
	else if (weight > 0.0f)
	{
		// The faded share starts at 1 minus the exit weight. Leaving at weight 1 with a duration
		// of 2 gives a span of 2; after 0.5 seconds the share is 0.25 and the weight 0.75.
		const float span = m_FadeDuration * m_LastExitWeight;
		float gone = span > 0.0f ? (now - m_LastExitTime) / span + (1.0f - m_LastExitWeight) : 1.0f;
		if (!(gone < 1.0f))
			gone = 1.0f;
		weight = 1.0f - gone;
	}
	StoreNoted(this, m_Weight, weight);
	ScheduleThink(now + kThinkInterval);
}
