/*
 * Networks the spotlight end and keeps its light burning. The created update schedules the first
 * think, and each think that gets past the scale test renews the light and schedules the next, so
 * leaving early breaks the chain. The light is held by pointer between frames and its key tells
 * whether it still belongs to this entity.
 */
#include "client/world/spotlightend.h"

#include <cstddef>

#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "engine/edict.h"
#include "engine/iefx.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define SPOTLIGHT_END_OFFSET(field) static_cast<int>(offsetof(C_SpotlightEnd, field))

ReceiveProp s_SpotlightEndProps[4];
ReceivePropTable s_SpotlightEndTable;

struct SpotlightEndTables
{
	SpotlightEndTables()
	{
		ReceiveProp *p = s_SpotlightEndProps;
		int n = 0;
		// Fills slot 0 only; Setup below is given p + 1 and n - 1, so the table has the other
		// three.
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flLightScale", SPOTLIGHT_END_OFFSET(m_flLightScale), 4);
		MakeReceivePropFloatDefault(p[n++], "m_Radius", SPOTLIGHT_END_OFFSET(m_Radius), 4);
		s_SpotlightEndTable.Setup(p + 1, n - 1, "DT_SpotlightEnd");
	}
} s_SpotlightEndTables;

CClientClassRecord s_SpotlightEndClass("CSpotlightEnd", CreateNetworkedEntityOf<C_SpotlightEnd>, nullptr,
	&s_SpotlightEndTable);

// A channel of the render colour scaled by its alpha.
unsigned char ScaledByAlpha(uint32 colour, int shift)
{
	// Alpha sits in the top byte and the division truncates: channel 200 with alpha 128 gives
	// 25600 / 255 = 100.
	return static_cast<unsigned char>(((colour >> shift) & 0xFF) * (colour >> 24) / 255);
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_SpotlightEnd, s_SpotlightEndClass, s_SpotlightEndTable)

void C_SpotlightEnd::OnDataChanged(int updateType)
{
	if (updateType == DATA_UPDATE_CREATED)
		ScheduleClientThink(CLIENT_THINK_ALWAYS);
}

void C_SpotlightEnd::RunClientThink()
{
	// The negated test also turns away a NaN scale.
	if (!(m_flLightScale > 0.0f))
		return;
	// A kept light whose key is no longer this entity's index has passed to another user, so a new
	// one is requested instead of overwriting it.
	if ((!m_pDynamicLight || m_pDynamicLight->m_nKey != EntityIndex()) && effects)
		m_pDynamicLight = effects->AllocateDynamicLight(EntityIndex());
	if (m_pDynamicLight)
	{
		m_pDynamicLight->m_flRadius = m_flLightScale * 3.0f;
		m_pDynamicLight->m_vecOrigin = GetAbsoluteOrigin() + Vector(0.0f, 0.0f, 5.0f);
		m_pDynamicLight->m_flDie = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + 0.05f;
		m_pDynamicLight->m_Red = ScaledByAlpha(m_clrRender, 0);
		m_pDynamicLight->m_Green = ScaledByAlpha(m_clrRender, 8);
		m_pDynamicLight->m_Blue = ScaledByAlpha(m_clrRender, 16);
		m_pDynamicLight->m_Exponent = 0;
	}
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
}
