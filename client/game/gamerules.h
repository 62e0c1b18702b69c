// C_GameRules: what the client's shared code asks of the game rules: the
// game's player hulls and eyes, the collision-group pair table, whether the
// game is multiplayer and the default field of view. The library holds one
// from load (g_pGameRules); the client's game rules for the game's modes
// derive from it.
#pragma once

class CViewVectors;

class C_GameRules
{
public:
	virtual ~C_GameRules() = default;
	// The game's view vectors (g_ZYRViewVectors), as the server's rules give.
	virtual const CViewVectors *PlayerViewVectors();
	// The standard pair table, as the server's rules answer.
	virtual bool CollisionGroupsCollide(int groupA, int groupB);
	virtual bool IsMultiplayerGame() { return true; }
	virtual int DefaultFieldOfView() { return 90; }
	// The level ends (the mode manager's level end, before the client
	// mode's).
	virtual void LevelShutdown() {}

	// The round's freeze period: players neither move nor fire. The game's
	// rules proxy sets it; the least rules never receive one, so it stays
	// off.
	bool m_bFreezePeriod = false;
};

// The client's game rules.
extern C_GameRules *g_pGameRules;
