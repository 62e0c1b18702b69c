#include "server/game/tefirebullets.h"

#include "game_shared/util/recipientfilter.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

BEGIN_SEND_TABLE(DT_TEFireBullets)
	MakeTempEntityCoord("m_vecOrigin", TE_FIELD(CTEFireBullets, m_vecOrigin)),
	MakeSendPropAngle("m_vecAngles[0]", -(TE_FIELD(CTEFireBullets, m_vecAngles) + 0), 4, 13, 0),
	MakeSendPropAngle("m_vecAngles[1]", -(TE_FIELD(CTEFireBullets, m_vecAngles) + 4), 4, 13, 0),
	MakeTempEntityUnsigned("m_iWeaponID", TE_FIELD(CTEFireBullets, m_iWeaponID), 5),
	MakeTempEntityUnsigned("m_iMode", TE_FIELD(CTEFireBullets, m_iMode), 1),
	MakeTempEntityUnsigned("m_iSeed", TE_FIELD(CTEFireBullets, m_iSeed), 8),
	MakeTempEntityUnsigned("m_iPlayer", TE_FIELD(CTEFireBullets, m_iPlayer), 6),
	MakeSendPropFloat("m_flSpread", TE_FIELD(CTEFireBullets, m_flSpread), 4, 10, 0, 0.0f, 1.0f),
	MakeTempEntityByte("m_bTracer", TE_FIELD(CTEFireBullets, m_bTracer), 1),
END_SEND_TABLE_BUILDER(DT_TEFireBullets)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEFireBullets)

void SendFireBulletsTempEntity(int playerIndex, const Vector &origin, const QAngle &angles, int weaponId, int mode,
	int seed, float spread, bool tracer)
{
	CPASFilter filter(origin);
	filter.ApplyPredictionRules();

	g_TEFireBullets.m_iPlayer = playerIndex - 1;
	g_TEFireBullets.m_vecOrigin = origin;
	g_TEFireBullets.m_vecAngles = angles;
	g_TEFireBullets.m_iWeaponID = weaponId;
	g_TEFireBullets.m_iMode = mode;
	g_TEFireBullets.m_iSeed = seed;
	g_TEFireBullets.m_flSpread = spread;
	g_TEFireBullets.m_bTracer = tracer;
	g_TEFireBullets.Create(filter, 0.0f);
}
