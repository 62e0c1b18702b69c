#include "client/effects/effectentities.h"

#include <cstddef>

#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_WaterBulletProps[2];
ReceivePropTable s_WaterBulletTable;
ReceiveProp s_SmokeTrailProps[17];
ReceivePropTable s_SmokeTrailTable;
ReceiveProp s_CoreBallProps[11];
ReceivePropTable s_CoreBallTable;

#define SMOKE_OFFSET(field) static_cast<int>(offsetof(C_SmokeTrail, field))
#define BALL_OFFSET(field) static_cast<int>(offsetof(C_PropCoreBall, field))

void Vec(ReceiveProp &prop, const char *name, int offset)
{
	MakeReceivePropVector(prop, name, offset, 12, 0, ReceiveProxy_VectorToVector);
}

struct EffectEntityTables
{
	EffectEntityTables()
	{
		ReceiveProp *p = nullptr;
		int n = 0;
		MakeReceivePropInteger(s_WaterBulletProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_WaterBulletProps[1], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		s_WaterBulletTable.Setup(s_WaterBulletProps + 1, 1, "DT_WaterBullet");

		p = s_SmokeTrailProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_SpawnRate", SMOKE_OFFSET(m_SpawnRate), 4);
		Vec(p[n++], "m_StartColor", SMOKE_OFFSET(m_StartColor));
		Vec(p[n++], "m_EndColor", SMOKE_OFFSET(m_EndColor));
		MakeReceivePropFloatDefault(p[n++], "m_ParticleLifetime", SMOKE_OFFSET(m_ParticleLifetime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_StopEmitTime", SMOKE_OFFSET(m_StopEmitTime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MinSpeed", SMOKE_OFFSET(m_MinSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MaxSpeed", SMOKE_OFFSET(m_MaxSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MinDirectedSpeed", SMOKE_OFFSET(m_MinDirectedSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MaxDirectedSpeed", SMOKE_OFFSET(m_MaxDirectedSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_StartSize", SMOKE_OFFSET(m_StartSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_EndSize", SMOKE_OFFSET(m_EndSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_SpawnRadius", SMOKE_OFFSET(m_SpawnRadius), 4);
		MakeReceivePropInteger(p[n++], "m_bEmit", SMOKE_OFFSET(m_bEmit), 1);
		MakeReceivePropInteger(p[n++], "m_nAttachment", SMOKE_OFFSET(m_nAttachment), 4);
		MakeReceivePropFloatDefault(p[n++], "m_Opacity", SMOKE_OFFSET(m_Opacity), 4);
		s_SmokeTrailTable.Setup(p + 1, n - 1, "DT_SmokeTrail");

		p = s_CoreBallProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flScaleX", BALL_OFFSET(m_flScaleX), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flScaleY", BALL_OFFSET(m_flScaleY), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flScaleZ", BALL_OFFSET(m_flScaleZ), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flLerpTimeX", BALL_OFFSET(m_flLerpTimeX), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flLerpTimeY", BALL_OFFSET(m_flLerpTimeY), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flLerpTimeZ", BALL_OFFSET(m_flLerpTimeZ), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flGoalTimeX", BALL_OFFSET(m_flGoalTimeX), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flGoalTimeY", BALL_OFFSET(m_flGoalTimeY), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flGoalTimeZ", BALL_OFFSET(m_flGoalTimeZ), 4);
		s_CoreBallTable.Setup(p + 1, n - 1, "DT_PropCoreBall");
	}
} s_EffectEntityTables;

CClientClassRecord s_WaterBulletClass("CWaterBullet", CreateNetworkedEntityOf<C_WaterBullet>, nullptr,
	&s_WaterBulletTable);
CClientClassRecord s_SmokeTrailClass("SmokeTrail", CreateNetworkedEntityOf<C_SmokeTrail>, nullptr, &s_SmokeTrailTable);
CClientClassRecord s_CoreBallClass("CPropCoreBall", CreateNetworkedEntityOf<C_PropCoreBall>, nullptr, &s_CoreBallTable);
} // namespace


DEFINE_CLASS_RECORD_ACCESSORS(C_WaterBullet, s_WaterBulletClass, s_WaterBulletTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_SmokeTrail, s_SmokeTrailClass, s_SmokeTrailTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_PropCoreBall, s_CoreBallClass, s_CoreBallTable)
