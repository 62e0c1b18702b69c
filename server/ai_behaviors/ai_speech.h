// The speech expresser of a talking NPC, and the interface through which it
// tells its owner about speech.
//
// The expresser times the NPC's speech: when the current speech ends (with
// and without its after-speech delay), until when speech is blocked, and
// whether the NPC may speak; while its owner uses the talk token of its side
// (g_AllyTalkSemaphore for the player's allies, g_OtherTalkSemaphore for the
// rest) noting speech takes that token for the speech's length. It plays
// sentences ("!NAME" one sentence, any other name a random sentence of the
// group) on the voice channel with its base pitch plus 0 to 3.
//
// Speaking a concept through response rules is not part of this build yet:
// Speak answers false.
//
// Saved form ("CAI_Expresser"): the three talk times, the pitch and the time
// of the last accepted speech.
#pragma once

#include "game_shared/datadesc.h"
#include "server/ai/ai_component.h"

class AI_Response;

// What the expresser tells its owner, and asks it.
class CAI_ExpresserSink
{
public:
	// A concept was recorded as spoken with its response.
	virtual void NoteConceptSpoken(const char *conceptName, AI_Response *response) {}
	// Speech starts now.
	virtual void NoteSpeechStarted() {}
	// Whether this speaker takes part in its side's talk token.
	virtual bool UsesTalkSemaphore() { return true; }

protected:
	~CAI_ExpresserSink() = default;
};

class CAI_Expresser : public CAI_Component
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_Expresser(CAI_BaseNPC *outer = nullptr);
	// Releases the side's talk token when the owner holds it.
	~CAI_Expresser() override;

	void SetSink(CAI_ExpresserSink *sink) { m_pSink = sink; }
	CAI_ExpresserSink *GetSink() const { return m_pSink; }

	// Speech of a concept (not built yet: false, nothing recorded).
	bool Speak(const char *conceptName, const char *modifiers = nullptr, char *nameOut = nullptr, int nameSize = 0);
	// A sentence or a random sentence of a group; the sentence index or -1.
	// The speech is noted with the sentence's length and the delay.
	virtual int SpeakRawSentence(const char *sentence, float delay, float volume, int soundLevel,
		CBaseEntity *listener);

	// The speech lasts duration + delay from now (3 s when that is not
	// positive); the sink is told and, when it uses the token, the side's
	// token is taken for the total.
	void NoteSpeaking(float duration, float delay = 0.0f);
	void BlockSpeechUntil(float time);
	bool IsSpeaking();
	// Not in the frame a response was accepted, and not before the later
	// of the stop time and the block time.
	bool CanSpeak();
	bool CanSpeakAfterOwnSpeech();
	// Ends a speech at once and gives back the side's token it holds.
	void StopSpeakingNow();
	// Whether the talker's side's token is free for it (always when the
	// owner does not use the token).
	bool TalkSemaphoreAvailable(CBaseEntity *talker);
	float TalkSemaphoreAvailableTime(CBaseEntity *talker);
	int GetVoicePitch() const { return m_voicePitch; }
	void SetVoicePitch(int pitch) { m_voicePitch = pitch; }

	CAI_ExpresserSink *m_pSink;
	float m_flStopTalkTime;
	float m_flStopTalkTimeWithoutDelay;
	float m_flBlockedTalkTime;
	int m_voicePitch;
	float m_flLastTimeAcceptedSpeak;
};
