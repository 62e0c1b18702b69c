// C_TEFireBullets: the shot of another player's firearm, announced by the
// server's temp entity (network class "CTEFireBullets"). One static object
// receives every event ("DT_TEFireBullets", in the server's order:
// m_vecOrigin, m_vecAngles[0], m_vecAngles[1], m_iWeaponID, m_iMode,
// m_iSeed, m_iPlayer, m_flSpread, m_bTracer) and replays the volley with the
// same seed through the shared shot routine (FX_FireBullets), for the
// shooter m_iPlayer + 1 with no roll. Engine main client thread only.
#pragma once

#include "client/effects/basetempentity.h"
#include "tier1/vector.h"

struct ReceivePropTable;

class C_TEFireBullets : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEFireBullets"; }
	const char *GetNetworkClassName() override { return "C_TEFireBullets"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Replays the received shot.
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_vecAngles{0.0f, 0.0f, 0.0f};
	int32 m_iWeaponID = 0;
	int32 m_iMode = 0;
	int32 m_iSeed = 0;
	int32 m_iPlayer = 0;
	float m_flSpread = 0.0f;
	bool m_bTracer = false;
};

// The one receiver.
extern C_TEFireBullets g_TEFireBullets;
