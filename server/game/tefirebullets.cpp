/*
 * Loads one shot into the shared temp entity instance and sends it without delay. Because the
 * instance is reused, every field is set on each call, or values of the previous shot would go
 * out.
 */
#include "server/game/tefirebullets.h"

#include "game_shared/util/recipientfilter.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

BEGIN_SEND_TABLE(DT_TEFireBullets)
	TE_PROPS_FIREBULLETS(TE_SEND_PROP, CTEFireBullets)
END_SEND_TABLE_BUILDER(DT_TEFireBullets)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEFireBullets)

void SendFireBulletsTempEntity(int playerIndex, const Vector &origin, const QAngle &angles, int weaponId, int mode,
	int seed, float spread, bool tracer)
{
	CPASFilter filter(origin);
	filter.ApplyPredictionRules();

	// Sent zero-based: player 64 goes out as 63, the largest value 6 bits hold.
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
