// C_EnvWind: the client half of the map's wind ("CEnvWind", receive table
// "DT_EnvWind"). It carries the same wind model as the server
// (game_shared/util/envwindshared.h); every network update restarts that
// model from the received seed, start time, direction and speed, so the
// client replays the server's gusts from the same starting point and runs
// on its own between updates. Its client think steps the model to the
// current time every frame, which publishes the wind that particles read
// through GetWindVelocity. The entity is never drawn.
//
// "DT_EnvWind" takes what the server's wind sends, field for field: no base
// entity fields (the wind has no place or look), only "m_EnvWindShared",
// the sub-table "DT_EnvWindShared" of the model's 12 sent fields in the
// server's order: m_iMinWind, m_iMaxWind, m_iMinGust, m_iMaxGust,
// m_flMinGustDelay, m_flMaxGustDelay, m_iGustDirChange, m_iWindSeed,
// m_iInitialWindDir, m_flInitialWindSpeed, m_flStartTime, m_flGustDuration.
#pragma once

#include "client/core/entity/baseentity.h"
#include "game_shared/util/envwindshared.h"

class C_EnvWind : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_EnvWind"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_EnvWind"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	static ReceivePropTable *GetSharedReceiveTable();

	// Restarts the model from the received values and thinks at once.
	void OnDataChanged(int updateType) override;
	// Steps the model to now and thinks again after the delay it answers.
	void RunClientThink() override;
	bool WantsToBeDrawn() override { return false; }

	CEnvWindShared m_EnvWindShared;
};
