// CZYRGameRules: the game's rules, the class the world makes each level.
// In the least form the world needs: a multiplayer game whose rounds,
// teams, scores and objectives come with the game's rules.
#pragma once

#include "server/game/teamplayrules.h"

class CZYRGameRules : public CTeamplayRules
{
public:
	const char *GetDeclaredClassName() override { return "CZYRGameRules"; }
	bool IsMultiplayerGame() override { return true; }
	// A fixed 10 for every fall that hurts (the multiplayer default).
	float FallDamageAmount(CBasePlayer *) override { return 10.0f; }
	// Nothing yet: no game-over state holds players' buttons.
	void OnPlayerThink(CBasePlayer *) override {}
	// The team-play commands first, then the player's own (the game's
	// menus); whether either took the command.
	bool HandleClientCommand(const char *command, CBaseEntity *entity) override;
};
