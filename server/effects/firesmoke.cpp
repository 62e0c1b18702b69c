/*
 * Turns the fire simulation's orders into networked state for a flame. The setters write the
 * scale, the time and the flag bits through StoreNetworkedField, and the send table carries those
 * fields to the clients, which do the animating. Nothing here thinks or counts time, so a change
 * of scale is one set of numbers, not a series of steps.
 */
#include "server/effects/firesmoke.h"

#include <cstddef>

#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/effects/networkedfield.h"

REGISTER_ENTITY_FACTORY(_firesmoke, CFireSmoke);

BEGIN_DATADESC(CBaseFire)
	DEFINE_FIELD(m_flStartScale, FIELD_FLOAT),
	DEFINE_FIELD(m_flScale, FIELD_FLOAT),
	DEFINE_FIELD(m_flScaleTime, FIELD_TIME),
	DEFINE_FIELD(m_nFlags, FIELD_INTEGER),
END_DATADESC()

void CBaseFire::ScaleFromTo(float startScale, float scale, float seconds)
{
	StoreNetworkedField(this, m_flStartScale, startScale);
	StoreNetworkedField(this, m_flScale, scale);
	StoreNetworkedField(this, m_flScaleTime, seconds);
}

void CBaseFire::ScaleTo(float scale, float seconds)
{
	StoreNetworkedField(this, m_flScale, scale);
	StoreNetworkedField(this, m_flScaleTime, seconds);
}

void CBaseFire::SetActive(bool on)
{
	SetDisplayFlags(FIRESMOKE_FLAG_ACTIVE, on);
}

void CBaseFire::SetDisplayFlags(int bits, bool on)
{
	// Bits outside the mask keep their state, and several can change in one call: clearing 0x02
	// from 0x0B leaves 0x09.
	StoreNetworkedField(this, m_nFlags, on ? (m_nFlags | bits) : (m_nFlags & ~bits));
}

#define FIRESMOKE_OFFSET(field) static_cast<int>(offsetof(CFireSmoke, field))

// The scale fields travel as unscaled floats, so they have no range to outgrow. The flags get 8
// unsigned bits, so a display flag above 0x80 would not reach the clients.
BEGIN_SEND_TABLE(DT_FireSmoke)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flStartScale", FIRESMOKE_OFFSET(m_flStartScale), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flScale", FIRESMOKE_OFFSET(m_flScale), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flScaleTime", FIRESMOKE_OFFSET(m_flScaleTime), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_nFlags", FIRESMOKE_OFFSET(m_nFlags), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nFlameModelIndex", FIRESMOKE_OFFSET(m_nFlameModelIndex), 4, 11),
	MakeSendPropInteger("m_nFlameFromAboveModelIndex", FIRESMOKE_OFFSET(m_nFlameFromAboveModelIndex), 4, 11),
END_SEND_TABLE(DT_FireSmoke)

IMPLEMENT_SERVER_CLASS_RECORD(CFireSmoke, DT_FireSmoke)

// The natural flame saves its scale time as a plain float.
BEGIN_DATADESC(CFireSmoke)
	DEFINE_FIELD(m_flStartScale, FIELD_FLOAT),
	DEFINE_FIELD(m_flScale, FIELD_FLOAT),
	DEFINE_FIELD(m_flScaleTime, FIELD_FLOAT),
	DEFINE_FIELD(m_nFlags, FIELD_INTEGER),
	DEFINE_FIELD(m_nFlameFromAboveModelIndex, FIELD_INTEGER),
END_DATADESC()

CFireSmoke::CFireSmoke()
{
	m_flScale = 0.0f;
	m_flScaleTime = 0.0f;
	m_nFlags = 0;
	// Set before the refresh, so that the transmit state is worked out with the flag already in
	// place.
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	RefreshTransmitState();
}

CServerClassRecord *CFireSmoke::GetNetworkClass()
{
	return &g_CFireSmoke_ServerClass;
}

void CFireSmoke::PrecacheAssets()
{
	StoreNetworkedField(this, m_nFlameModelIndex, PrecacheModelFile("sprites/fire1.vmt"));
}

void CFireSmoke::SpawnEntity()
{
	PrecacheAssets();
}
