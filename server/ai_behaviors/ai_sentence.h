// CAI_SentenceBase: an NPC component that speaks sentence groups directly,
// without the response rules. It checks the speaking criteria (1 normal:
// not when gagged outside combat; 2 also only in a squad of more than one
// speaking member; 3 also only as the squad's leader), honours the NPC's
// sound priority and wait (MaySpeakSound / NoteSoundSpoken; priority -1 plays
// without asking), and can queue one sentence that the NPC's think plays
// later or drops after 2 s per speaking squad member (2 s without a squad).
// The concrete NPC gives the volume and the sound level.
//
// Saved form ("CAI_SentenceBase"): pitch, queued sentence index (-1 none),
// queue timeout and queued priority.
#pragma once

#include "game_shared/save/datadesc.h"
#include "server/ai/ai_component.h"

class CAI_SentenceBase : public CAI_Component
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_SentenceBase(CAI_BaseNPC *outer = nullptr);

	const char *GetComponentClassName() override { return "CAI_SentenceBase"; }
	virtual float SentenceVolume() = 0;
	virtual int SentenceSoundLevel() = 0;

	// The sentence index played, or -1.
	int Speak(const char *groupName, int soundPriority, int criteria);
	// Like Speak; when the sentence cannot be spoken now it is queued (-1).
	int SpeakQueued(const char *groupName, int soundPriority, int criteria);
	// From the NPC's think: plays the queued sentence when it may, drops it
	// when its time is up.
	void UpdateSentenceQueue();
	bool MatchesCriteria(int criteria);
	int PlaySentenceGroup(const char *groupName);
	void DebugPrintSentence(const char *prefix, const char *text);

	int m_voicePitch = 100;
	int m_nQueuedSentenceIndex = -1;
	float m_flQueueTimeout = 0.0f;
	int m_nQueueSoundPriority = 0;
};
