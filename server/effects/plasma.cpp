/*
 * Registers the networked plasma flame and fills in what its send table carries. The constructor
 * clears the scale, time and flags, turns two sprite paths into model indices, and only then has
 * the transmit state worked out again. The save description leaves the indices out; constructing
 * the object fills them anew.
 */
#include "server/effects/plasma.h"

#include <cstddef>

#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/effects/networkedfield.h"

REGISTER_ENTITY_FACTORY(_plasma, CPlasma);

#define PLASMA_OFFSET(field) static_cast<int>(offsetof(CPlasma, field))

// The signed 11-bit indices hold -1024 to 1023, and the 8 unsigned bits of m_nFlags hold 0 to 255.
BEGIN_SEND_TABLE(DT_Plasma)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flScale", PLASMA_OFFSET(m_flScale), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flScaleTime", PLASMA_OFFSET(m_flScaleTime), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_nFlags", PLASMA_OFFSET(m_nFlags), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nPlasmaModelIndex", PLASMA_OFFSET(m_nPlasmaModelIndex), 4, 11),
	MakeSendPropInteger("m_nPlasmaModelIndex2", PLASMA_OFFSET(m_nPlasmaModelIndex2), 4, 11),
	MakeSendPropInteger("m_nGlowModelIndex", PLASMA_OFFSET(m_nGlowModelIndex), 4, 11),
END_SEND_TABLE(DT_Plasma)

IMPLEMENT_SERVER_CLASS_RECORD(CPlasma, DT_Plasma)

BEGIN_DATADESC(CPlasma)
	DEFINE_FIELD(m_flScale, FIELD_FLOAT),
	DEFINE_FIELD(m_flScaleTime, FIELD_FLOAT),
	DEFINE_FIELD(m_nFlags, FIELD_INTEGER),
END_DATADESC()

CPlasma::CPlasma()
{
	m_flScale = 0.0f;
	m_flScaleTime = 0.0f;
	m_nFlags = 0;
	const int plasma = PrecacheModelFile("sprites/plasma1.vmt");
	StoreNetworkedField(this, m_nPlasmaModelIndex, plasma);
	StoreNetworkedField(this, m_nPlasmaModelIndex2, plasma);
	StoreNetworkedField(this, m_nGlowModelIndex, PrecacheModelFile("sprites/fire_floor.vmt"));
	// Like the natural flame it has no model of its own: without this flag no
	// client would ever receive it, and a plasma fire would show nothing.
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	// Comes after AddEngineFlags so that the state is worked out with the flag already set.
	RefreshTransmitState();
}

CServerClassRecord *CPlasma::GetNetworkClass()
{
	return &g_CPlasma_ServerClass;
}

// Names the constructor's two paths again but leaves the stored indices alone; a changed sprite
// must change in both places.
void CPlasma::PrecacheAssets()
{
	PrecacheModelFile("sprites/plasma1.vmt");
	PrecacheModelFile("sprites/fire_floor.vmt");
}
