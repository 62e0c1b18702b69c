// IGameResources: what the scoreboard, the HUD and the menus ask about the
// players and teams of the match, answered by the player-resource entity
// (C_PlayerResource). Player index arguments are entity indices (1..32 for
// players); out-of-range indices and unconnected slots give fixed answers,
// never an error: "ERRORNAME", "unconnected", "Unknown", 0, false or the
// all-zero colour.
//
// GetGameResources: the live instance's interface, null before the entity
// has arrived and after it is gone; every reader copes with null.
#pragma once

#include "tier1/color.h"

class IGameResources
{
public:
	virtual ~IGameResources() = default;

	// The name of the client team entity of that number, "Unknown" without one.
	virtual const char *TeamNameOf(int team) = 0;
	// That team entity's score, 0 without one.
	virtual int TeamScoreOf(int team) = 0;
	// The colour of team numbers 0..31; the all-zero colour for any other.
	virtual const Color &TeamColourOf(int team) = 0;
	virtual bool IsPlayerConnected(int index) = 0;
	virtual bool IsPlayerAlive(int index) = 0;
	virtual bool IsPlayerBot(int index) = 0;
	virtual bool IsLocalPlayerIndex(int index) = 0;
	// The engine's name of the player (cut to 31 characters), valid until the
	// next query of the same index; "ERRORNAME" outside 0..32, "unconnected"
	// for a slot not connected or unknown to the engine.
	virtual const char *PlayerNameOf(int index) = 0;
	virtual int PlayerScoreOf(int index) = 0;
	virtual int PlayerPingOf(int index) = 0;
	virtual int PlayerDeathsOf(int index) = 0;
	virtual int PlayerFragsOf(int index) = 0;
	// The team of the slot, connected or not; 0 outside 0..32.
	virtual int PlayerTeamOf(int index) = 0;
	virtual int PlayerHealthOf(int index) = 0;
	virtual int PlayerClassOf(int index) = 0;
	virtual int PlayerStarOf(int index) = 0;
	virtual int PlayerRankOf(int index) = 0;
};

IGameResources *GetGameResources();
