#include "server/ai_behaviors/ai_speech.h"

#include "engine/iengineserver.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "server/core/engineinterfaces.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

ConVar ai_debug_speech("ai_debug_speech", "0", 0);

BEGIN_SIMPLE_DATADESC(CAI_Expresser)
	DEFINE_FIELD(m_flStopTalkTime, FIELD_TIME),
	DEFINE_FIELD(m_flStopTalkTimeWithoutDelay, FIELD_TIME),
	DEFINE_FIELD(m_flBlockedTalkTime, FIELD_TIME),
	DEFINE_FIELD(m_voicePitch, FIELD_INTEGER),
	DEFINE_FIELD(m_flLastTimeAcceptedSpeak, FIELD_TIME),
END_DATADESC()

namespace
{
float Now()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

// The talk token of the side the entity speaks for.
CAI_TalkSemaphore &SideToken(CBaseEntity *talker)
{
	CAI_BaseNPC *npc = ToNPC(talker);
	return npc && npc->IsPlayerAllyOf(nullptr) ? g_AllyTalkSemaphore : g_OtherTalkSemaphore;
}
} // namespace

CAI_Expresser::CAI_Expresser(CAI_BaseNPC *outer)
	: CAI_Component(outer), m_pSink(nullptr), m_flStopTalkTime(0.0f), m_flStopTalkTimeWithoutDelay(0.0f),
	  m_flBlockedTalkTime(0.0f), m_voicePitch(100), m_flLastTimeAcceptedSpeak(0.0f)
{
}

CAI_Expresser::~CAI_Expresser()
{
	CBaseEntity *owner = GetOuter();
	CAI_TalkSemaphore &token = SideToken(owner);
	if (owner && token.m_hHolder.Get() == owner)
		token.Release();
}

bool CAI_Expresser::Speak(const char *conceptName, const char *modifiers, char *nameOut, int nameSize)
{
	if (nameOut && nameSize > 0)
		nameOut[0] = '\0';
	return false;
}

int CAI_Expresser::SpeakRawSentence(const char *sentence, float delay, float volume, int soundLevel,
	CBaseEntity *listener)
{
	CAI_BaseNPC *npc = GetOuter();
	if (!sentence || !npc)
		return -1;
	int index;
	if (sentence[0] == '!')
	{
		index = LookupSentenceIndex(sentence);
		if (index == -1)
			return -1;
		PlaySentenceByIndex(npc, index, volume, soundLevel, 0, m_voicePitch + RandomInt(0, 3));
	}
	else
	{
		index = PlayRandomSentenceByGroupName(npc, sentence, volume, soundLevel, 0, m_voicePitch + RandomInt(0, 3));
	}
	const float length = engine ? engine->SentenceLength(index) : 0.0f;
	if (ai_debug_speech.GetInt() != 0)
		CAI_BaseNPC::PrintDebugLine(npc, "SpeakRawSentence( %s, %f) %f\n", sentence, static_cast<double>(delay),
			static_cast<double>(length));
	NoteSpeaking(length, delay);
	return index;
}

void CAI_Expresser::NoteSpeaking(float duration, float delay)
{
	if (m_pSink)
		m_pSink->NoteSpeechStarted();
	float total = duration + delay;
	const float now = Now();
	if (total <= 0.0f)
	{
		m_flStopTalkTime = now + 3.0f;
		total = 0.0f;
	}
	else
	{
		m_flStopTalkTime = now + total;
	}
	m_flStopTalkTimeWithoutDelay = m_flStopTalkTime - delay;
	if (ai_debug_speech.GetInt() != 0)
		CAI_BaseNPC::PrintDebugLine(GetOuter(), "NoteSpeaking( %f, %f ) (stop at %f)\n", static_cast<double>(total),
			static_cast<double>(delay), static_cast<double>(m_flStopTalkTime));
	if (!m_pSink || m_pSink->UsesTalkSemaphore())
		SideToken(GetOuter()).Acquire(total, GetOuter());
}

void CAI_Expresser::BlockSpeechUntil(float time)
{
	if (ai_debug_speech.GetInt() != 0)
		CAI_BaseNPC::PrintDebugLine(GetOuter(), "BlockSpeechUntil(%f) %f\n", static_cast<double>(time),
			static_cast<double>(time - Now()));
	m_flBlockedTalkTime = time;
}

bool CAI_Expresser::IsSpeaking()
{
	const float now = Now();
	if (ai_debug_speech.GetInt() != 0 && m_flStopTalkTime > now)
		CAI_BaseNPC::PrintDebugLine(GetOuter(), "IsSpeaking() %f\n", static_cast<double>(m_flStopTalkTime - now));
	return m_flLastTimeAcceptedSpeak == now || now < m_flStopTalkTime;
}

bool CAI_Expresser::CanSpeak()
{
	const float now = Now();
	if (m_flLastTimeAcceptedSpeak == now)
		return false;
	return now >= (m_flStopTalkTime > m_flBlockedTalkTime ? m_flStopTalkTime : m_flBlockedTalkTime);
}

bool CAI_Expresser::CanSpeakAfterOwnSpeech()
{
	const float now = Now();
	if (m_flLastTimeAcceptedSpeak == now)
		return false;
	return now >= (m_flStopTalkTimeWithoutDelay > m_flBlockedTalkTime ? m_flStopTalkTimeWithoutDelay
																		: m_flBlockedTalkTime);
}

void CAI_Expresser::StopSpeakingNow()
{
	if (!IsSpeaking())
		return;
	const float now = Now();
	m_flStopTalkTime = now;
	m_flStopTalkTimeWithoutDelay = now;
	CBaseEntity *owner = GetOuter();
	CAI_TalkSemaphore &token = SideToken(owner);
	if (owner && token.m_hHolder.Get() == owner)
		token.Release();
}

bool CAI_Expresser::TalkSemaphoreAvailable(CBaseEntity *talker)
{
	if (m_pSink && !m_pSink->UsesTalkSemaphore())
		return true;
	return SideToken(talker).IsAvailable(talker);
}

float CAI_Expresser::TalkSemaphoreAvailableTime(CBaseEntity *talker)
{
	return SideToken(talker).m_flAvailableTime;
}
