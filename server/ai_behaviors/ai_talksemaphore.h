// The talk tokens of the characters' speech: one for the player's allies and
// one for every other character. A character that speaks takes its side's
// token for the length of its line; the token is free again once the game
// time has passed its available time, and always to the character that holds
// it. The player's suit speech is quieter while an ally holds its token.
//
// The speech expresser and scene playback take it; the suit speech reads it.
#pragma once

#include "server/core/entity/ehandle.h"

class CAI_TalkSemaphore
{
public:
	CAI_TalkSemaphore() : m_flAvailableTime(0.0f) {}

	// Takes the token for the talker (none for null) for the duration from
	// now.
	void Acquire(float duration, CBaseEntity *talker);
	// Free after the available time; before it only to its holder (a holder
	// that is gone counts as none, so then only a null talker gets it).
	bool IsAvailable(CBaseEntity *talker) const;
	// Frees the token (available now, no holder).
	void Release();

	// Free from this game time on (0: free).
	float m_flAvailableTime;
	// The character that last took the token; none (-1) at first.
	CHandle<CBaseEntity> m_hHolder;
};

// The allies' token, and the token of every other character.
extern CAI_TalkSemaphore g_AllyTalkSemaphore;
extern CAI_TalkSemaphore g_OtherTalkSemaphore;
