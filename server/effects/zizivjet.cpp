/*
 * Keeps the parameters of a particle jet and replicates them to the clients, which do the drawing.
 * Map keys fill the fields, SpawnEntity settles the facing and the starting state, and inputs
 * change them afterwards. All input changes pass through SetEmit or SetFloatField, which ignore
 * equal values and announce a change before writing it.
 */
#include "server/effects/zizivjet.h"

#include <cstddef>

#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"

REGISTER_ENTITY_FACTORY(env_ziziv, CZizivJet);
// Both names create the same class, so SpawnEntity has to look at the class name to tell them
// apart.
REGISTER_ENTITY_FACTORY(env_steamjet, CZizivJet);

#define JET_OFFSET(field) static_cast<int>(offsetof(CZizivJet, field))

// The size given for each entry must match its field: m_bEmit is a 4-byte int, while m_bFaceLeft
// is a 1-byte bool. m_bEmit is sent as a single bit, so it should hold only 0 or 1. Of the spawn
// flags, only the low 8 bits are sent.
BEGIN_SEND_TABLE(DT_ZizivJet)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
	MakeSendPropFloat("m_SpreadSpeed", JET_OFFSET(m_SpreadSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_Speed", JET_OFFSET(m_Speed), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_StartSize", JET_OFFSET(m_StartSize), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_EndSize", JET_OFFSET(m_EndSize), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_Rate", JET_OFFSET(m_Rate), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_JetLength", JET_OFFSET(m_JetLength), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_bEmit", JET_OFFSET(m_bEmit), 4, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bFaceLeft", JET_OFFSET(m_bFaceLeft), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nType", JET_OFFSET(m_nType), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_spawnflags", JET_OFFSET(m_spawnflags), 4, 8, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flRollSpeed", JET_OFFSET(m_flRollSpeed), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_ZizivJet)

IMPLEMENT_SERVER_CLASS_RECORD(CZizivJet, DT_ZizivJet)

BEGIN_DATADESC(CZizivJet)
	DEFINE_KEYFIELD(m_SpreadSpeed, FIELD_FLOAT, "SpreadSpeed"),
	DEFINE_KEYFIELD(m_Speed, FIELD_FLOAT, "Speed"),
	DEFINE_KEYFIELD(m_StartSize, FIELD_FLOAT, "StartSize"),
	DEFINE_KEYFIELD(m_EndSize, FIELD_FLOAT, "EndSize"),
	DEFINE_KEYFIELD(m_Rate, FIELD_FLOAT, "Rate"),
	DEFINE_KEYFIELD(m_JetLength, FIELD_FLOAT, "JetLength"),
	DEFINE_FIELD(m_bEmit, FIELD_INTEGER),
	DEFINE_FIELD(m_bFaceLeft, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_InitialState, FIELD_BOOLEAN, "InitialState"),
	DEFINE_KEYFIELD(m_nType, FIELD_INTEGER, "Type"),
	DEFINE_KEYFIELD(m_flRollSpeed, FIELD_FLOAT, "RollSpeed"),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "JetLength", InputJetLength),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SpreadSpeed", InputSpreadSpeed),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Speed", InputSpeed),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Rate", InputRate),
END_DATADESC()

CServerClassRecord *CZizivJet::GetNetworkClass()
{
	return &g_CZizivJet_ServerClass;
}

void CZizivJet::SpawnEntity()
{
	if (ClassnameMatches("env_steamjet") && !m_bFaceLeft)
	{
		NoteNetworkVarChanged(&m_bFaceLeft);
		m_bFaceLeft = true;
	}
	// Without this key the jet stays at its default of 0 and waits for an input.
	if (m_InitialState)
		SetEmit(1);
}

void CZizivJet::SetEmit(int emit)
{
	if (m_bEmit == emit)
		return;
	// The address identifies the field that changes, so it must be the member itself and not a
	// copy.
	NoteNetworkVarChanged(&m_bEmit);
	m_bEmit = emit;
}

void CZizivJet::SetFloatField(float &field, float value)
{
	if (field == value)
		return;
	// The reference has to be to one of this entity's networked members, because its address is
	// what gets reported.
	NoteNetworkVarChanged(&field);
	field = value;
}
