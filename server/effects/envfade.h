// env_fade (CEnvFade): blends the screens of every player (or only the
// activator's, spawn flag 0x4) to or from its render colour over "duration"
// seconds, holding it "holdtime" seconds, then fires "OnBeginFade". The
// console commands "fadeout" and "fadein" fade the issuing player's screen.
//
// Fade flags sent: 0x01 in, 0x02 out, 0x04 modulate, 0x08 stay faded, 0x10
// purge (the client drops the fades it runs first; sent to everyone).
#pragma once

#include "game_shared/util/screenfademessage.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

#define SF_FADE_IN 0x0001
#define SF_FADE_MODULATE 0x0002
#define SF_FADE_ONLYONE 0x0004
#define SF_FADE_STAYOUT 0x0008

class CEnvFade : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvFade"; }
	void SpawnEntity() override {}

	void InputFade(inputdata_t &data);

	float m_Duration = 0.0f;
	float m_HoldTime = 0.0f;
	CBaseEntityOutput m_OnBeginFade;
};
