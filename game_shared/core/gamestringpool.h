// The game string pool: one case-insensitive, pooled copy of every entity
// name, classname, model name and other key text, so that such names
// compare by pointer. The pool is a game system and empties after every
// level: a string_t is valid only until the level it was made in ends.
#pragma once

#include "game/gamestring.h"
#include "game_shared/core/gamesystem.h"
#include "tier1/stringpool.h"

class CGameStringPool : public CBaseGameSystem, public CStringPool
{
public:
	CGameStringPool() = default;
	// Leaves the game-system lists first, then frees every pooled copy.
	~CGameStringPool() override;

	const char *GetSystemName() override { return "CGameStringPool"; }
	// Frees every pooled copy.
	void OnLevelUnloadAfterEntities() override;

	// The developer listing (the server's "dumpgamestringtable").
	void Dump() const;
};

// The library's one pool (start-up adds it first to the game systems).
CGameStringPool *GetGameStringPool();
#ifdef CLIENT_DLL
// The pool as the game system the client's start-up adds first.
IGameSystem *GameStringPoolSystem();
#endif

// The pool's copy of the text, added when absent; null for a null or empty
// text.
string_t MakePooledString(const char *text);
// The pool's copy of the text when present, else null; never adds.
string_t FindPooledString(const char *text);
