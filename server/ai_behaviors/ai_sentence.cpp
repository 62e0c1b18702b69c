/*
 * Plays random sentences from named groups for an NPC, subject to its gag flag, its squad and
 * whether it may make sound now. Speak either plays at once or gives up, while SpeakQueued falls
 * back to storing one picked sentence. UpdateSentenceQueue has to be called repeatedly for that
 * stored sentence to be played or dropped. The queue holds a single entry, with index -1 meaning
 * empty.
 */
#include "server/ai_behaviors/ai_sentence.h"

#include "engine/iengineserver.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

ConVar npc_sentences("npc_sentences", "0", 0);

BEGIN_SIMPLE_DATADESC(CAI_SentenceBase)
	DEFINE_FIELD(m_voicePitch, FIELD_INTEGER),
	DEFINE_FIELD(m_nQueuedSentenceIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_flQueueTimeout, FIELD_TIME),
	DEFINE_FIELD(m_nQueueSoundPriority, FIELD_INTEGER),
END_DATADESC()

namespace
{
// The sentence's text as the engine names it.
const char *SentenceText(int index)
{
	return engine ? engine->SentenceNameFromIndex(index) : "";
}
} // namespace

CAI_SentenceBase::CAI_SentenceBase(CAI_BaseNPC *outer) : CAI_Component(outer)
{
}

void CAI_SentenceBase::DebugPrintSentence(const char *prefix, const char *text)
{
	CAI_BaseNPC *npc = GetOuter();
	const int mode = npc_sentences.GetInt();
	if (!npc || (mode != 1 && mode != 2))
		return;
	const double now = gpGlobals ? static_cast<double>(gpGlobals->m_flCurTime) : 0.0;
	if (mode == 1)
		DevMsg("SENTENCE [%d %.2f] %s: %s\n", npc->EntityIndex(), now, prefix, text);
	else
		CAI_BaseNPC::PrintDebugLine(npc, "SENTENCE [%d %.2f] %s: %s\n", npc->EntityIndex(), now, prefix, text);
}

bool CAI_SentenceBase::MatchesCriteria(int criteria)
{
	CAI_BaseNPC *npc = GetOuter();
	if (!npc)
		return false;
	// Values outside 1 to 3 impose no condition, so they pass even for a gagged NPC. The levels
	// build on one another: 1 respects the gag, 2 also needs a squad of more than one, and 3 also
	// needs the squad's leader.
	if (criteria < 1 || criteria > 3)
		return true;
	if ((npc->m_spawnflags & SF_NPC_GAG) && npc->GetState() != NPC_STATE_COMBAT)
		return false;
	if (criteria == 1)
		return true;
	CAI_Squad *squad = npc->m_pSquad;
	if (!squad || squad->CountMembers(true) <= 1)
		return false;
	return criteria == 2 || squad->IsLeader(npc);
}

int CAI_SentenceBase::PlaySentenceGroup(const char *groupName)
{
	CAI_BaseNPC *npc = GetOuter();
	const int index = PlayRandomSentenceByGroupName(npc, groupName, SentenceVolume(), SentenceSoundLevel(), 0,
		m_voicePitch);
	if (index < 0)
	{
		DebugPrintSentence("BOGUS", groupName);
		return -1;
	}
	DebugPrintSentence("Speaking", SentenceText(index));
	return index;
}

int CAI_SentenceBase::Speak(const char *groupName, int soundPriority, int criteria)
{
	if (!MatchesCriteria(criteria))
		return -1;
	// A new attempt that meets its criteria discards the waiting sentence, even if the attempt
	// itself is then culled.
	m_nQueuedSentenceIndex = -1;
	// Priority -1 bypasses the sound arbitration: it neither asks MaySpeakSound nor records the
	// sound as spoken.
	if (soundPriority == -1)
		return PlaySentenceGroup(groupName);
	CAI_BaseNPC *npc = GetOuter();
	if (!npc->MaySpeakSound(soundPriority))
	{
		DebugPrintSentence("CULL", groupName);
		return -1;
	}
	const int index = PlaySentenceGroup(groupName);
	npc->NoteSoundSpoken(soundPriority, 2.0f);
	return index;
}

int CAI_SentenceBase::SpeakQueued(const char *groupName, int soundPriority, int criteria)
{
	if (!MatchesCriteria(criteria))
		return -1;
	m_nQueuedSentenceIndex = -1;
	const int spoken = Speak(groupName, soundPriority, criteria);
	if (spoken >= 0)
		return spoken;
	// The sentence is chosen now and kept by index, so the later playback does not draw again.
	const int picked = PickRandomSentenceOfGroup(groupName);
	if (picked < 0)
		return -1;
	CAI_Squad *squad = GetOuter()->m_pSquad;
	const int members = squad ? squad->CountMembers(true) : 1;
	m_nQueueSoundPriority = soundPriority;
	m_nQueuedSentenceIndex = picked;
	// The wait grows with the squad: four members give 8 seconds, no squad gives 2.
	m_flQueueTimeout = gpGlobals->m_flCurTime + 2.0f * static_cast<float>(members);
	// Returns -1 for a queued sentence too, so the caller cannot tell it from a failure.
	return -1;
}

void CAI_SentenceBase::UpdateSentenceQueue()
{
	if (m_nQueuedSentenceIndex == -1)
		return;
	CAI_BaseNPC *npc = GetOuter();
	if (npc && gpGlobals->m_flCurTime <= m_flQueueTimeout)
	{
		// Returning here keeps the entry for another try on the next call. Once the timeout
		// passes, the block is skipped and the entry is cleared unspoken.
		if (!npc->MaySpeakSound(m_nQueueSoundPriority))
			return;
		PlaySentenceByIndex(npc, m_nQueuedSentenceIndex, SentenceVolume(), SentenceSoundLevel(), 0, m_voicePitch);
		DebugPrintSentence("Speaking [from QUEUE]", SentenceText(m_nQueuedSentenceIndex));
		npc->NoteSoundSpoken(m_nQueueSoundPriority, 0.0f);
	}
	m_nQueuedSentenceIndex = -1;
}
