/*
 * Drives up to two engine lights from one networked entity: one at the entity's own position and,
 * for a spot, one where its beam lands. The creation update schedules the first think; each think
 * refreshes or ends both lights and then schedules the next, so an early return would stop the
 * updates. The two light pointers refer to records the engine allocates and can give to another
 * key, so they are checked again before new values are written.
 */
#include "client/world/dynamiclight.h"

#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "engine/contents.h"
#include "engine/edict.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "engine/ivrenderview.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define DLIGHT_OFFSET(field) static_cast<int>(offsetof(C_DynamicLight, field))

// Solid, window, monster clip and grate: what a spot's light lands on.
constexpr unsigned int kSpotEndMask = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_GRATE | CONTENTS_MONSTERCLIP;
constexpr float kForever = 1000000.0f;

ReceiveProp s_DynamicLightProps[9];
ReceivePropTable s_DynamicLightTable;

struct DynamicLightTables
{
	DynamicLightTables()
	{
		ReceiveProp *p = s_DynamicLightProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropIntegerDefault(p[n++], "m_Flags", DLIGHT_OFFSET(m_Flags), 1);
		MakeReceivePropIntegerDefault(p[n++], "m_LightStyle", DLIGHT_OFFSET(m_LightStyle), 1);
		MakeReceivePropFloatDefault(p[n++], "m_Radius", DLIGHT_OFFSET(m_Radius), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_Exponent", DLIGHT_OFFSET(m_Exponent), 4);
		MakeReceivePropFloatDefault(p[n++], "m_InnerAngle", DLIGHT_OFFSET(m_InnerAngle), 4);
		MakeReceivePropFloatDefault(p[n++], "m_OuterAngle", DLIGHT_OFFSET(m_OuterAngle), 4);
		MakeReceivePropFloatDefault(p[n++], "m_SpotRadius", DLIGHT_OFFSET(m_SpotRadius), 4);
		s_DynamicLightTable.Setup(p + 1, n - 1, "DT_DynamicLight");
	}
} s_DynamicLightTables;

CClientClassRecord s_DynamicLightClass("CDynamicLight", CreateNetworkedEntityOf<C_DynamicLight>, nullptr,
	&s_DynamicLightTable);

void SwitchOff(DynamicLight *&light)
{
	// The pointer is taken by reference: expiring the light also clears the caller's member, so
	// the next Hold allocates afresh.
	if (!light)
		return;
	light->m_flDie = Now();
	light = nullptr;
}

// The light of the key, reallocated when the engine gave its record to
// another key meanwhile.
void Hold(DynamicLight *&light, int key)
{
	// Without the effects interface nothing is allocated and the pointer can stay null, so callers
	// test it after this call.
	if ((!light || light->m_nKey != key) && effects)
		light = effects->AllocateDynamicLight(key);
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_DynamicLight, s_DynamicLightClass, s_DynamicLightTable)

void C_DynamicLight::OnDataChanged(int updateType)
{
	if (updateType == DATA_UPDATE_CREATED)
		ScheduleClientThink(Now() + 0.05f);
	C_BaseEntity::OnDataChanged(updateType);
}

void C_DynamicLight::RunClientThink()
{
	Vector forward;
	AnglesToForward(GetAbsoluteAngles(), forward);
	const int index = EntityIndex();
	// The colour is packed with red in the lowest byte: 0x804020 gives red 32, green 64 and blue
	// 128.
	const unsigned char red = static_cast<unsigned char>(m_clrRender & 0xFF);
	const unsigned char green = static_cast<unsigned char>((m_clrRender >> 8) & 0xFF);
	const unsigned char blue = static_cast<unsigned char>((m_clrRender >> 16) & 0xFF);

	if (m_Flags & 0x2)
	{
		SwitchOff(m_pModelLight);
	}
	else
	{
		Hold(m_pModelLight, index);
		if (m_pModelLight)
		{
			m_pModelLight->m_nStyle = m_LightStyle;
			m_pModelLight->m_flRadius = m_Radius;
			// A spot never lights the world from its origin.
			m_pModelLight->m_nFlags = m_Flags | (m_OuterAngle > 0.0f ? 0x1 : 0);
			m_pModelLight->m_Red = red;
			m_pModelLight->m_Green = green;
			m_pModelLight->m_Blue = blue;
			m_pModelLight->m_Exponent = static_cast<signed char>(m_Exponent);
			m_pModelLight->m_vecOrigin = GetAbsoluteOrigin();
			m_pModelLight->m_flInnerAngle = m_InnerAngle;
			m_pModelLight->m_flOuterAngle = m_OuterAngle;
			// The expiry is pushed far ahead on each think, so the light lasts until SwitchOff
			// sets it to the present.
			m_pModelLight->m_flDie = Now() + kForever;
			m_pModelLight->m_vecDirection = forward;
		}
	}

	// The negated comparison also treats a NaN angle as no spot.
	if (!(m_OuterAngle > 0.0f) || (m_Flags & 0x1))
	{
		SwitchOff(m_pSpotEndLight);
	}
	else
	{
		// The negated index gives the end light a key of its own: entity 37 holds its lights under
		// 37 and -37, so neither replaces the other.
		Hold(m_pSpotEndLight, -index);
		CTraceResult trace;
		const Vector start = GetAbsoluteOrigin();
		// No absolute placement is recomputed while the trace runs.
		C_BaseEntity::PushAbsoluteRecomputeState(false);
		UTIL_TraceLineIgnore(start, start + forward * m_Radius, kSpotEndMask, nullptr, 0, &trace);
		// Balances the push above; leaving between the two would keep recomputation disabled.
		C_BaseEntity::PopAbsoluteRecomputeState();
		if (m_pSpotEndLight)
		{
			m_pSpotEndLight->m_vecOrigin = trace.m_vecEnd;
			if (trace.m_flFraction == 1.0f)
			{
				// Nothing under the spot: no end light.
				SwitchOff(m_pSpotEndLight);
			}
			else
			{
				// Brightness falls with the square of the remaining beam: a hit at fraction 0.25
				// gives f = 0.5625, so a red of 200 becomes 112 after truncation.
				const float f = (1.0f - trace.m_flFraction) * (1.0f - trace.m_flFraction);
				m_pSpotEndLight->m_nStyle = m_LightStyle;
				// Bit 0x2 is set whatever the entity sends, and only 0x4 and 0x8 are carried over:
				// flags of 0xC give 0xE.
				m_pSpotEndLight->m_nFlags = 0x2 | (m_Flags & (0x4 | 0x8));
				m_pSpotEndLight->m_flRadius = m_SpotRadius;
				m_pSpotEndLight->m_flDie = Now() + kForever;
				m_pSpotEndLight->m_Red = static_cast<unsigned char>(red * f);
				m_pSpotEndLight->m_Green = static_cast<unsigned char>(green * f);
				m_pSpotEndLight->m_Blue = static_cast<unsigned char>(blue * f);
				m_pSpotEndLight->m_Exponent = static_cast<signed char>(m_Exponent);
				m_pSpotEndLight->m_vecDirection = forward;
				if (render)
					render->TouchLight(m_pSpotEndLight);
			}
		}
	}
	ScheduleClientThink(Now() + 0.001f);
}
