// The game's clock for code that runs in either game library.
#pragma once

#include "engine/edict.h"

// The engine globals block each game library is handed (its own
// engineinterfaces.h declares it too).
extern CEngineGlobals *gpGlobals;

// The current game time; 0 before the engine has handed over its globals
// (an entity made for a level's precache, a library not yet connected).
inline float Now()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

// The length of the frame being simulated; 0 before the engine has handed
// over its globals.
inline float FrameTime()
{
	return gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
}
