// The plasma flame ("_plasma", CPlasma, "DT_Plasma"): the flame a plasma fire
// shows instead of the natural one. A fire effect of the CBaseFire family
// with three sprite indices (twice "sprites/plasma1.vmt", then the glow
// "sprites/fire_floor.vmt"), set when it is made; the start scale is not sent.
#pragma once

#include "server/effects/firesmoke.h"

class CPlasma : public CBaseFire
{
public:
	typedef CBaseFire BaseClass;
	DECLARE_DATADESC();

	// Scale, time and flags cleared; the sprite indices by precaching.
	CPlasma();

	const char *GetDeclaredClassName() override { return "CPlasma"; }
	const char *GetNetworkClassName() override { return "CPlasma"; }
	CServerClassRecord *GetNetworkClass() override;
	void PrecacheAssets() override;

	void EnableSmoke(bool on) { SetDisplayFlags(FIRESMOKE_FLAG_SMOKE, on); }

	int32 m_nPlasmaModelIndex = 0;   // not saved
	int32 m_nPlasmaModelIndex2 = 0;  // not saved
	int32 m_nGlowModelIndex = 0;     // not saved
};

DECLARE_SEND_TABLE(DT_Plasma)
