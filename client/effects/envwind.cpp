/*
 * Feeds the received wind settings to the shared wind model and keeps that model running on the
 * client. Two tables are set up while the library loads, the model's own and the entity's, which
 * nests it. An update restarts the model and asks for a think; each think steps the model and
 * books the next one, so the chain keeps itself going.
 */
#include "client/effects/envwind.h"

#include <cstddef>

#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_WindSharedProps[13];
ReceivePropTable s_WindSharedTable;
ReceiveProp s_WindProps[2];
ReceivePropTable s_WindTable;

// Offsets count from the start of the model, not of the entity: the entity's table supplies the
// position of m_EnvWindShared when it nests this one.
#define WIND_OFFSET(field) static_cast<int>(offsetof(CEnvWindShared, field))

struct EnvWindTables
{
	EnvWindTables()
	{
		// Of the 13 slots the first is left out of the table, which leaves the 12 sent fields.
		ReceiveProp *p = s_WindSharedProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropInteger(p[n++], "m_iMinWind", WIND_OFFSET(m_iMinWind), 4);
		MakeReceivePropInteger(p[n++], "m_iMaxWind", WIND_OFFSET(m_iMaxWind), 4);
		MakeReceivePropInteger(p[n++], "m_iMinGust", WIND_OFFSET(m_iMinGust), 4);
		MakeReceivePropInteger(p[n++], "m_iMaxGust", WIND_OFFSET(m_iMaxGust), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flMinGustDelay", WIND_OFFSET(m_flMinGustDelay), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flMaxGustDelay", WIND_OFFSET(m_flMaxGustDelay), 4);
		MakeReceivePropInteger(p[n++], "m_iGustDirChange", WIND_OFFSET(m_iGustDirChange), 4);
		MakeReceivePropInteger(p[n++], "m_iWindSeed", WIND_OFFSET(m_iWindSeed), 4);
		MakeReceivePropInteger(p[n++], "m_iInitialWindDir", WIND_OFFSET(m_iInitialWindDir), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flInitialWindSpeed", WIND_OFFSET(m_flInitialWindSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flStartTime", WIND_OFFSET(m_flStartTime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flGustDuration", WIND_OFFSET(m_flGustDuration), 4);
		s_WindSharedTable.Setup(p + 1, n - 1, "DT_EnvWindShared");

		p = s_WindProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "m_EnvWindShared", static_cast<int>(offsetof(C_EnvWind, m_EnvWindShared)), 0,
			&s_WindSharedTable);
		s_WindTable.Setup(p + 1, n - 1, "DT_EnvWind");
	}
} s_EnvWindTables;

CClientClassRecord s_EnvWindClass("CEnvWind", CreateNetworkedEntityOf<C_EnvWind>, nullptr, &s_WindTable);

} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_EnvWind, s_EnvWindClass, s_WindTable)

ReceivePropTable *C_EnvWind::GetSharedReceiveTable()
{
	return &s_WindSharedTable;
}

void C_EnvWind::OnDataChanged(int updateType)
{
	CEnvWindShared &wind = m_EnvWindShared;
	// The received values already sit in the model's own fields, so they are handed back to it as
	// its new starting point.
	wind.Init(EntityIndex(), wind.m_iWindSeed, wind.m_flStartTime, wind.m_iInitialWindDir,
		wind.m_flInitialWindSpeed);
	ScheduleClientThink(0.0f);
	BaseClass::OnDataChanged(updateType);
}

void C_EnvWind::RunClientThink()
{
	const float now = Now();
	// WindThink answers with a delay while the schedule takes a time, hence the sum. One clock
	// reading serves both, so the delay counts from the moment the model was stepped to.
	ScheduleClientThink(now + m_EnvWindShared.WindThink(now));
}
