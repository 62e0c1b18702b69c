// "Shotgun Shot": the temp entity that announces one shot of a firearm to
// the clients that did not fire it, which replay the volley from the same
// seed (FX_FireBullets). Its table "DT_TEFireBullets", in this order:
//   m_vecOrigin   world coordinates
//   m_vecAngles   pitch and yaw, 13 bits each over 0 .. 360 (no roll)
//   m_iWeaponID   5 bits unsigned
//   m_iMode       1 bit
//   m_iSeed       8 bits: the command seed's low byte
//   m_iPlayer     6 bits: the shooter's player index - 1 (players 1 .. 64)
//   m_flSpread    10 bits over 0 .. 1
//   m_bTracer     1 bit
#pragma once

#include "server/effects/tempentity.h"

class CTEFireBullets : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEFireBullets)
	explicit CTEFireBullets(const char *name) : CBaseTempEntity(name) {}

	int32 m_iPlayer{};
	Vector m_vecOrigin{};
	QAngle m_vecAngles{};
	int32 m_iWeaponID{};
	int32 m_iMode{};
	int32 m_iSeed{};
	float m_flSpread{};
	bool m_bTracer{};
};

DECLARE_SEND_TABLE(DT_TEFireBullets)

// The one instance ("Shotgun Shot").
extern CTEFireBullets g_TEFireBullets;

// Fills the instance and sends it at once to the players that can hear the
// origin, less the player whose command is running (its client predicted
// the shot).
void SendFireBulletsTempEntity(int playerIndex, const Vector &origin, const QAngle &angles, int weaponId, int mode,
	int seed, float spread, bool tracer);
