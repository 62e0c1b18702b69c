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
ReceiveProp s_CoreBallProps[11];
ReceivePropTable s_CoreBallTable;

#define BALL_OFFSET(field) static_cast<int>(offsetof(C_PropCoreBall, field))

struct EffectEntityTables
{
	EffectEntityTables()
	{
		ReceiveProp *p = nullptr;
		int n = 0;
		MakeReceivePropInteger(s_WaterBulletProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_WaterBulletProps[1], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		s_WaterBulletTable.Setup(s_WaterBulletProps + 1, 1, "DT_WaterBullet");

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
CClientClassRecord s_CoreBallClass("CPropCoreBall", CreateNetworkedEntityOf<C_PropCoreBall>, nullptr, &s_CoreBallTable);
} // namespace


DEFINE_CLASS_RECORD_ACCESSORS(C_WaterBullet, s_WaterBulletClass, s_WaterBulletTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_PropCoreBall, s_CoreBallClass, s_CoreBallTable)
