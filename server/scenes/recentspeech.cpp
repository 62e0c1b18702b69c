/*
 * Keeps the latest speech lines in one global ring and copies them out by age. The write position
 * serves both sides: it is the slot Add overwrites next and, once the ring is full, the slot that
 * holds the oldest line.
 */
#include "server/scenes/recentspeech.h"

#include <cstring>

#include "tier1/strtools.h"

RecentSpeechRing g_RecentSpeechRing = {};

void RecentSpeechRing::Add(float time, const char *soundName, const char *sceneName)
{
	if (writePosition < 0 || writePosition >= SIZE)
		writePosition = 0;
	RecentNPCSpeechEntry &entry = entries[writePosition];
	entry.time = time;
	V_CopyString(entry.soundName, soundName ? soundName : "", sizeof(entry.soundName));
	V_CopyString(entry.sceneName, sceneName ? sceneName : "", sizeof(entry.sceneName));
	writePosition = (writePosition + 1) % SIZE;
}

void RecentSpeechRing::Clear()
{
	memset(entries, 0, sizeof(entries));
	writePosition = 0;
}

int CopyRecentNPCSpeech(RecentNPCSpeechEntry *out)
{
	if (!out)
		return 0;
	memset(out, 0, sizeof(RecentNPCSpeechEntry) * RecentSpeechRing::SIZE);
	const RecentSpeechRing &ring = g_RecentSpeechRing;
	// Reading starts at the slot due to be overwritten: with position 2 the order is 2, 3, 4, 0,
	// 1.
	const int start = ring.writePosition >= 0 && ring.writePosition < RecentSpeechRing::SIZE ? ring.writePosition : 0;
	int count = 0;
	for (int i = 0; i < RecentSpeechRing::SIZE; i++)
	{
		const RecentNPCSpeechEntry &entry = ring.entries[(start + i) % RecentSpeechRing::SIZE];
		if (entry.soundName[0])
			out[count++] = entry;
	}
	return count;
}
