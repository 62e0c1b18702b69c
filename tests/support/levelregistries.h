// The world entity's share of a level, as far as the name registries go:
// until the world entity exists, tests run a level's reset of the activity
// and animation-event registries through this stand-in. Built: the private
// numbering restarts; Precache: both registries are emptied and refilled
// with their shared lists; destroyed: both are emptied. Used by the tests of
// the shared sources and the server, the sequence benchmark and the
// studio-model fuzz target.
#pragma once

#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/animeventregistry.h"

namespace testlevel
{
class CWorld
{
public:
	CWorld()
	{
		ResetActivityNumbering();
		ResetAnimEventNumbering();
	}
	~CWorld()
	{
		FreeAnimEventRegistry();
		FreeActivityRegistry();
	}
	CWorld(const CWorld &) = delete;
	CWorld &operator=(const CWorld &) = delete;

	void Precache()
	{
		FreeActivityRegistry();
		RegisterSharedActivities();
		FreeAnimEventRegistry();
		RegisterSharedAnimEvents();
	}
};
} // namespace testlevel
