// The talk tokens of the characters' speech: one for the player's allies and
// one for every other character. A character that speaks takes its side's
// token for the length of its line; the token is free again once the game
// time has passed its available time, and always to the character that holds
// it. The player's suit speech is quieter while an ally holds its token.
//
// This is the record the speech code keeps and the suit speech reads; asking
// for the token comes with the characters' speech.
#pragma once

#include "server/core/entity/ehandle.h"

class CAI_TalkSemaphore
{
public:
	CAI_TalkSemaphore() : m_flAvailableTime(0.0f) {}

	// Takes the token for the talker (none for null) for the duration from
	// now.
	void Acquire(float duration, CBaseEntity *talker);

	// Free from this game time on (0: free).
	float m_flAvailableTime;
	// The character that last took the token; none (-1) at first.
	CHandle<CBaseEntity> m_hHolder;
};

// The allies' token, and the token of every other character.
extern CAI_TalkSemaphore g_AllyTalkSemaphore;
extern CAI_TalkSemaphore g_OtherTalkSemaphore;
