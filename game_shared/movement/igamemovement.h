// IGameMovement: the player movement as other code reaches it: one step of
// one player for one user command (MovePlayer), and the standard hull
// corners and eye offset, standing or ducked. The library's movement class
// (CGameMovement) implements it; the client's prediction runs the local
// player's commands through it.
#pragma once

#include "tier1/vector.h"

class CMoveRecord;
#ifdef CLIENT_DLL
class C_BasePlayer;
#else
class CBasePlayer;
#endif

class IGameMovement
{
public:
#ifdef CLIENT_DLL
	typedef C_BasePlayer MovedPlayer;
#else
	typedef CBasePlayer MovedPlayer;
#endif
	virtual ~IGameMovement() = default;
	virtual void MovePlayer(MovedPlayer *player, CMoveRecord *record) = 0;
	virtual Vector StandardHullMins(bool ducked) = 0;
	virtual Vector StandardHullMaxs(bool ducked) = 0;
	virtual Vector StandardViewOffset(bool ducked) = 0;
};
