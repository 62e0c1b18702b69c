// The last five lines of speech that scenes sent to players, for the
// "listRecentNPCSpeech" command and the server's diagnostic report.
#pragma once

#include "server/core/net/clientconnections.h"

// A ring of five lines: each new line is written at the write position,
// which then moves on, wrapping from the last slot to the first. A slot whose
// sound name is empty holds no line.
struct RecentSpeechRing
{
	static constexpr int SIZE = MAX_RECENT_NPC_SPEECH;

	RecentNPCSpeechEntry entries[SIZE];
	int writePosition;

	// Records a line (names cut to their slots) and moves on.
	void Add(float time, const char *soundName, const char *sceneName);
	void Clear();
};
extern RecentSpeechRing g_RecentSpeechRing;

// The lines held, oldest first, into out (SIZE entries, all cleared first);
// the number copied.
int CopyRecentNPCSpeech(RecentNPCSpeechEntry *out);
