// The broadcast director: a per-frame game system that picks the shots of
// the broadcast stream. Start-up adds it as one of the five fixed
// game systems; its event handling and shot planning come with the
// director's code.
#pragma once

#include "game_shared/gamesystem.h"

class CHLTVDirector : public CBaseGameSystemPerFrame
{
public:
	const char *GetSystemName() override { return "CHLTVDirector"; }
};

// The library's one director.
CHLTVDirector *HLTVDirector();
