/*
 * Drives the arc bursts from one think function: each think sends a burst through DoSpark and then
 * books the next one, so the loop runs until the on flag is cleared. Level start and the on and
 * off inputs all go through ScheduleNextArc, which turns m_bOn into a think time. The send table
 * carries just the sound and sprite names; the other burst settings travel in the message itself,
 * drawn afresh per burst.
 */
#include "server/mapents/tesla.h"

#include <cstddef>

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/net/usermessages.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(point_tesla, CTesla);

#define TESLA_OFFSET(field) static_cast<int>(offsetof(CTesla, field))

BEGIN_SEND_TABLE(DT_Tesla)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropString("m_SoundName", TESLA_OFFSET(m_SoundName), 0, 0, SendProxyPooledStringToText),
	MakeSendPropString("m_iszSpriteName", TESLA_OFFSET(m_iszSpriteName), 0, 0, SendProxyPooledStringToText),
END_SEND_TABLE(DT_Tesla)

IMPLEMENT_SERVER_CLASS_RECORD(CTesla, DT_Tesla)

BEGIN_DATADESC(CTesla)
	DEFINE_KEYFIELD(m_SourceEntityName, FIELD_STRING, "m_SourceEntityName"),
	DEFINE_KEYFIELD(m_SoundName, FIELD_STRING, "m_SoundName"),
	DEFINE_KEYFIELD(m_iszSpriteName, FIELD_STRING, "texture"),
	DEFINE_KEYFIELD(m_Color, FIELD_COLOR32, "m_Color"),
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "m_flRadius"),
	DEFINE_KEYFIELD(m_flThickness[0], FIELD_FLOAT, "thick_min"),
	DEFINE_KEYFIELD(m_flThickness[1], FIELD_FLOAT, "thick_max"),
	DEFINE_KEYFIELD(m_flTimeVisible[0], FIELD_FLOAT, "lifetime_min"),
	DEFINE_KEYFIELD(m_flTimeVisible[1], FIELD_FLOAT, "lifetime_max"),
	DEFINE_KEYFIELD(m_flArcInterval[0], FIELD_FLOAT, "interval_min"),
	DEFINE_KEYFIELD(m_flArcInterval[1], FIELD_FLOAT, "interval_max"),
	DEFINE_KEYFIELD(m_NumBeams[0], FIELD_INTEGER, "beamcount_min"),
	DEFINE_KEYFIELD(m_NumBeams[1], FIELD_INTEGER, "beamcount_max"),
	DEFINE_KEYFIELD(m_bOn, FIELD_BOOLEAN, "m_bOn"),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "DoSpark", InputDoSpark),
	DEFINE_FUNCTION(ShootArcThink),
END_DATADESC()

namespace
{
const char *const kDefaultSprite = "sprites/physbeam.vmt";
} // namespace

CTesla::CTesla()
{
	// The tesla sets no model here, and an entity without one is normally passed over when
	// choosing what to send; this flag has it checked all the same.
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
}

CServerClassRecord *CTesla::GetNetworkClass()
{
	return &g_CTesla_ServerClass;
}

void CTesla::SpawnEntity()
{
	// Null and empty both count as no sprite. The default goes in before PrecacheAssets, so the
	// name precached is the one clients receive.
	if (!m_iszSpriteName || !*m_iszSpriteName)
	{
		NoteNetworkVarChanged(&m_iszSpriteName);
		m_iszSpriteName = MakePooledString(kDefaultSprite);
	}
	PrecacheAssets();
	BaseClass::SpawnEntity();
}

void CTesla::PrecacheAssets()
{
	PrecacheModelFile(m_iszSpriteName ? m_iszSpriteName : "");
	PrecacheScriptSound(m_SoundName ? m_SoundName : "");
}

void CTesla::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Sets the function without a time; ScheduleNextArc supplies it. A tesla whose m_bOn key is
	// set starts arcing from here, with no input needed.
	SetThinkContext(static_cast<BASEPTR>(&CTesla::ShootArcThink), 0.0f, nullptr);
	ScheduleNextArc();
}

void CTesla::ScheduleNextArc()
{
	// With the default interval of 0.5 to 0.5 the next arc comes exactly 0.5 s from now. A think
	// time of -1 cancels a pending arc.
	if (m_bOn)
		ScheduleThink(gpGlobals->m_flCurTime + RandomFloat(m_flArcInterval[0], m_flArcInterval[1]));
	else
		ScheduleThink(-1.0f);
}

void CTesla::ShootArcThink()
{
	DoSpark();
	ScheduleNextArc();
}

void CTesla::InputTurnOn(inputdata_t &data)
{
	m_bOn = true;
	SetThinkContext(static_cast<BASEPTR>(&CTesla::ShootArcThink), 0.0f, nullptr);
	// The first arc comes after a full interval, not at once. Turning on a tesla that is already
	// on draws a new interval in place of the pending one.
	ScheduleNextArc();
}

void CTesla::InputTurnOff(inputdata_t &data)
{
	// Must be cleared before the call below, which reads it to choose between booking and
	// cancelling.
	m_bOn = false;
	ScheduleNextArc();
}

void CTesla::InputDoSpark(inputdata_t &data)
{
	DoSpark();
}

void CTesla::DoSpark()
{
	CBaseEntity *source = nullptr;
	if (m_SourceEntityName && *m_SourceEntityName)
		source = gEntList.FindEntityNamed(nullptr, m_SourceEntityName);
	if (!source)
		source = this;

	// The message belongs to the tesla even when another entity is the source. If it cannot be
	// opened nothing may be written, so the burst is dropped.
	if (!BeginEntityMessage(this, false))
		return;
	// The writes from here to the finish have no field tags: order and widths must match what the
	// client reads.
	WriteVec3Coord(source->CurrentAbsOrigin());
	WRITE_SHORT(source->EntityIndex());
	WriteFloat(m_flRadius);
	WRITE_BYTE(m_Color.r);
	WRITE_BYTE(m_Color.g);
	WRITE_BYTE(m_Color.b);
	WRITE_BYTE(m_Color.a);
	// The count travels as one signed byte: its low 8 bits.
	WRITE_CHAR(static_cast<signed char>(RandomInt(m_NumBeams[0], m_NumBeams[1])));
	WriteFloat(RandomFloat(m_flThickness[0], m_flThickness[1]));
	WriteFloat(RandomFloat(m_flTimeVisible[0], m_flTimeVisible[1]));
	FinishUserMessage();
}
