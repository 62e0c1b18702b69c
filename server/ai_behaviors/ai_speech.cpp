/*
 * Turns a concept into speech and keeps the times that tell whether the NPC is talking. Speak
 * gathers criteria, lets the response rules pick a response, and SpeakDispatchResponse plays it as
 * a sound, sentence, scene or debug text. The audible kinds go through NoteSpeaking, which sets
 * the stop times and takes the side's talk token; success is then recorded in the concept history
 * that MaySpeakConcept reads. Speak itself asks neither CanSpeak nor MaySpeakConcept, so callers
 * check them first. A response is a heap object with one owner, passed along this path and finally
 * held by the history or deleted.
 */
#include "server/ai_behaviors/ai_speech.h"

#include "engine/iengineserver.h"
#include "game_shared/sound/soundemittersystem.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_responsesystem.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/player/basecombatweapon_shared.h"
#include "server/player/baseplayer.h"
#include "server/scenes/instancedscene.h"
#include "server/scenes/scenecache.h"
#include "game_shared/save/saverestore.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Non-zero prints the talk timing; the text drawn over the NPC also needs developer above 0.
ConVar ai_debug_speech("ai_debug_speech", "0", 0);
extern ConVar rr_debugresponses;

// Only the time is listed here. The response is an owned pointer that may be null, so
// CConceptHistoriesDataOps writes it separately behind a flag byte.
BEGIN_SIMPLE_DATADESC(ConceptHistory_t)
	DEFINE_FIELD(timeSpoken, FIELD_TIME),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CAI_Expresser)
	DEFINE_CUSTOM_FIELD(m_ConceptHistories, ConceptHistoriesDataOps()),
	DEFINE_FIELD(m_flStopTalkTime, FIELD_TIME),
	DEFINE_FIELD(m_flStopTalkTimeWithoutDelay, FIELD_TIME),
	DEFINE_FIELD(m_flBlockedTalkTime, FIELD_TIME),
	DEFINE_FIELD(m_voicePitch, FIELD_INTEGER),
	DEFINE_FIELD(m_flLastTimeAcceptedSpeak, FIELD_TIME),
END_DATADESC()

namespace
{
// The talk token of the side the entity speaks for.
CAI_TalkSemaphore &SideToken(CBaseEntity *talker)
{
	// A talker that is not an NPC falls to g_OtherTalkSemaphore.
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
	// Destroying the entries also deletes the responses they own.
	m_ConceptHistories.clear();
	ReleaseTalkToken();
}

void CAI_Expresser::ReleaseTalkToken()
{
	// Both tokens are asked: in a destructor the NPC's side (a virtual
	// answer of the NPC) can no longer be told.
	CBaseEntity *owner = GetOuter();
	if (!owner || !owner->GetEntityHandle().IsValid())
		return;
	const uint32 own = owner->GetEntityHandle().ToInt();
	for (CAI_TalkSemaphore *token : {&g_AllyTalkSemaphore, &g_OtherTalkSemaphore})
	{
		// Raw handle values are compared, so the holder need not be resolved to an entity while
		// the owner is being destroyed.
		if (token->m_hHolder.ToInt() == own)
			token->Release();
	}
}


int CAI_Expresser::SpeakRawSentence(const char *sentence, float delay, float volume, int soundLevel,
	CBaseEntity *listener)
{
	CAI_BaseNPC *npc = GetOuter();
	if (!sentence || !npc)
		return -1;
	int index;
	// A leading '!' names one exact sentence, and an unknown name ends here with nothing noted.
	// Any other name is a group from which one sentence is drawn. With the default pitch of 100
	// either kind plays at 100 to 103.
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
	// Without an engine the length is 0, and with no delay NoteSpeaking then falls back to its 3
	// seconds.
	const float length = engine ? engine->SentenceLength(index) : 0.0f;
	if (ai_debug_speech.GetInt() != 0)
		CAI_BaseNPC::PrintDebugLine(npc, "SpeakRawSentence( %s, %f) %f\n", sentence, static_cast<double>(delay),
			static_cast<double>(length));
	NoteSpeaking(length, delay);
	return index;
}

// Sets both stop times from one speech. At time 10 with duration 2 and delay 0.5, m_flStopTalkTime
// becomes 12.5 and m_flStopTalkTimeWithoutDelay 12.0. The first gates CanSpeak, the second
// CanSpeakAfterOwnSpeech.
void CAI_Expresser::NoteSpeaking(float duration, float delay)
{
	if (m_pSink)
		m_pSink->NoteSpeechStarted();
	float total = duration + delay;
	const float now = Now();
	if (total <= 0.0f)
	{
		// An unknown length still keeps the NPC busy for 3 seconds, but the total is set to 0, so
		// the token is acquired for 0 seconds and not for 3.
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
	// An expresser without a sink counts as using the token, the same default as in
	// CAI_ExpresserSink.
	if (!m_pSink || m_pSink->UsesTalkSemaphore())
		SideToken(GetOuter()).Acquire(total, GetOuter());
}

void CAI_Expresser::BlockSpeechUntil(float time)
{
	if (ai_debug_speech.GetInt() != 0)
		CAI_BaseNPC::PrintDebugLine(GetOuter(), "BlockSpeechUntil(%f) %f\n", static_cast<double>(time),
			static_cast<double>(time - Now()));
	// The new time replaces the old one, so an earlier time shortens a block. Blocking affects
	// CanSpeak and CanSpeakAfterOwnSpeech, but not IsSpeaking.
	m_flBlockedTalkTime = time;
}

bool CAI_Expresser::IsSpeaking()
{
	const float now = Now();
	if (ai_debug_speech.GetInt() != 0 && m_flStopTalkTime > now)
		CAI_BaseNPC::PrintDebugLine(GetOuter(), "IsSpeaking() %f\n", static_cast<double>(m_flStopTalkTime - now));
	// The equality holds only while the game time is still the one at which a response was
	// accepted. It makes a printed response, which sets no stop time, count as speech for that
	// frame.
	return m_flLastTimeAcceptedSpeak == now || now < m_flStopTalkTime;
}

// Not the plain opposite of IsSpeaking: during a block with no speech running, both answer false.
bool CAI_Expresser::CanSpeak()
{
	const float now = Now();
	if (m_flLastTimeAcceptedSpeak == now)
		return false;
	return now >= (m_flStopTalkTime > m_flBlockedTalkTime ? m_flStopTalkTime : m_flBlockedTalkTime);
}

// Ignores the after-speech delay, so the NPC may follow up its own line while CanSpeak still
// refuses. With stop times of 12.5 and 12.0 and no block, this answers true from 12.0 on.
bool CAI_Expresser::CanSpeakAfterOwnSpeech()
{
	const float now = Now();
	if (m_flLastTimeAcceptedSpeak == now)
		return false;
	return now >= (m_flStopTalkTimeWithoutDelay > m_flBlockedTalkTime ? m_flStopTalkTimeWithoutDelay
																		: m_flBlockedTalkTime);
}

// Changes only the times and the token; stopping the sound or scene is left to the caller. In the
// frame a response was accepted, IsSpeaking stays true even after this call.
void CAI_Expresser::StopSpeakingNow()
{
	if (!IsSpeaking())
		return;
	const float now = Now();
	m_flStopTalkTime = now;
	m_flStopTalkTimeWithoutDelay = now;
	CBaseEntity *owner = GetOuter();
	CAI_TalkSemaphore &token = SideToken(owner);
	// The token may have passed to another speaker meanwhile, and that one must keep it.
	if (owner && token.m_hHolder.Get() == owner)
		token.Release();
}

bool CAI_Expresser::TalkSemaphoreAvailable(CBaseEntity *talker)
{
	// The opt-out is this expresser's own, while the token asked below is that of the talker's
	// side.
	if (m_pSink && !m_pSink->UsesTalkSemaphore())
		return true;
	return SideToken(talker).IsAvailable(talker);
}

float CAI_Expresser::TalkSemaphoreAvailableTime(CBaseEntity *talker)
{
	// The bare time of the side's token: neither its holder nor the sink's opt-out is considered.
	return SideToken(talker).m_flAvailableTime;
}

// ---------------------------------------------------------------------------
// Concept history

ConceptHistory_t::ConceptHistory_t(const ConceptHistory_t &other) : timeSpoken(other.timeSpoken)
{
	// Each entry owns its response, so a copy needs a response of its own; a shared pointer would
	// be deleted twice.
	response = other.response ? new AI_Response(*other.response) : nullptr;
}

ConceptHistory_t &ConceptHistory_t::operator=(const ConceptHistory_t &other)
{
	// Without this test a self-assignment would delete the response and then copy from it.
	if (this == &other)
		return *this;
	delete response;
	timeSpoken = other.timeSpoken;
	response = other.response ? new AI_Response(*other.response) : nullptr;
	return *this;
}

ConceptHistory_t::~ConceptHistory_t()
{
	delete response;
}

// Orders the history without regard to case, so "Hello" and "HELLO" share one entry. The save code
// must name the same comparer, since it casts the field to this map type.
bool CAI_Expresser::CaselessLess::operator()(const std::string &a, const std::string &b) const
{
	return V_CompareNoCase(a.c_str(), b.c_str()) < 0;
}

bool CAI_Expresser::HasSpokenConcept(const char *conceptName)
{
	if (!conceptName)
		return false;
	auto found = m_ConceptHistories.find(conceptName);
	// A time of -1 marks an entry as not spoken, so being in the map is not enough.
	return found != m_ConceptHistories.end() && found->second.timeSpoken != -1.0f;
}

float CAI_Expresser::TimeConceptSpoken(const char *conceptName)
{
	if (!conceptName)
		return -1.0f;
	auto found = m_ConceptHistories.find(conceptName);
	return found == m_ConceptHistories.end() ? -1.0f : found->second.timeSpoken;
}

// Tells whether the last response recorded for the concept allows it again. A concept with no
// entry, or one recorded without a response, is free to be spoken.
bool CAI_Expresser::MaySpeakConcept(const char *conceptName)
{
	if (!conceptName)
		return true;
	auto found = m_ConceptHistories.find(conceptName);
	if (found == m_ConceptHistories.end() || !found->second.response)
		return true;
	const ConceptHistory_t &entry = found->second;
	// A speak-once response blocks its concept until ForgetConcept removes the entry or another
	// response replaces it.
	if (entry.response->IsSpeakOnce())
		return false;
	const float delay = entry.response->GetRespeakDelay();
	if (delay == 0.0f)
		return true;
	// Spoken at 100 with a respeak delay of 30, the concept is refused before 130 and allowed from
	// 130 on.
	return !(entry.timeSpoken != -1.0f && entry.timeSpoken + delay > Now());
}

// Takes ownership of the response: it is stored in the entry, or deleted when there is no concept
// name to store it under. Callers must not delete it afterwards.
void CAI_Expresser::MarkConceptSpoken(const char *conceptName, AI_Response *response, bool notify)
{
	if (!conceptName)
	{
		delete response;
		return;
	}
	ConceptHistory_t &entry = m_ConceptHistories[conceptName];
	entry.timeSpoken = Now();
	// Without a new response the old one stays, so its respeak delay now counts from the new time.
	if (response)
	{
		delete entry.response;
		entry.response = response;
	}
	// The sink gets a pointer that the history still owns, or null when no response was passed.
	if (notify && m_pSink)
		m_pSink->NoteConceptSpoken(conceptName, response);
}

void CAI_Expresser::ForgetConcept(const char *conceptName)
{
	// Erasing also deletes the stored response, which lifts its speak-once and respeak limits.
	if (conceptName)
		m_ConceptHistories.erase(conceptName);
}

void CAI_Expresser::PrintConceptHistory()
{
	int position = 1;
	for (const auto &entry : m_ConceptHistories)
		DevMsg("%i: %s at %f\n", position++, entry.first.c_str(), static_cast<double>(entry.second.timeSpoken));
}

// ---------------------------------------------------------------------------
// Finding and speaking responses

void AppendNPCSpeechCriteria(CAI_BaseNPC *npc, AI_ResponseCriteria &set)
{
	if (!npc)
		return;
	const char *activity = ActivityNameForIndex(npc->GetActivity());
	if (activity && activity[0])
		set.SetCriterion("activity", activity);

	// Indexed by the NPC's state number, so the order must match that numbering: state 3 gives
	// "[NPCState::Combat]". A number outside the table leaves the criterion out.
	static const char *const s_States[] = {"None", "Idle", "Alert", "Combat", "Scripted", "PlayDead", "Dead"};
	const int state = npc->GetState();
	if (state >= 0 && state < static_cast<int>(ARRAYSIZE(s_States)))
	{
		char text[64];
		snprintf(text, sizeof(text), "[NPCState::%s]", s_States[state]);
		set.SetCriterion("npcstate", text);
	}

	char text[64];
	// Three cases for timesincecombat: "-1" while there is an enemy, a huge value when no enemy
	// time was ever noted, otherwise the seconds passed. An enemy last noted at 50 gives
	// "12.500000" at 62.5.
	if (const CBaseEntity *enemy = npc->GetTargetEnemyConst())
	{
		set.SetCriterion("enemy", enemy->GetClassname());
		set.SetCriterion("timesincecombat", "-1");
	}
	else if (npc->m_flLastEnemyTime == 0.0f)
		set.SetCriterion("timesincecombat", "999999.0");
	else
	{
		snprintf(text, sizeof(text), "%f", static_cast<double>(Now() - npc->m_flLastEnemyTime));
		set.SetCriterion("timesincecombat", text);
	}

	snprintf(text, sizeof(text), "%.3f", static_cast<double>(npc->GetSmoothVelocity().Length()));
	set.SetCriterion("speed", text);

	CBaseCombatWeapon *weapon = npc->ActiveWeapon();
	set.SetCriterion("weapon", weapon ? weapon->GetClassname() : "none");

	// Only a single-player game has a host here. Otherwise the distance is reported as 16384 and
	// seenbyplayer as "0".
	CBasePlayer *host = (gpGlobals && gpGlobals->m_nMaxClients <= 1) ? UTIL_SinglePlayerHost() : nullptr;
	if (host)
		snprintf(text, sizeof(text), "%f",
			static_cast<double>((host->CurrentAbsOrigin() - npc->CurrentAbsOrigin()).Length()));
	else
		snprintf(text, sizeof(text), "%i", 16384);
	set.SetCriterion("distancetoplayer", text);

	set.SetCriterion("seeplayer", npc->HasConditionBit(COND_SEE_PLAYER) ? "1" : "0");
	// The view cone is tested before CanSeeEntity, which is skipped for an NPC outside the cone.
	const bool seen = host && host->EntityInViewCone(npc) && host->CanSeeEntity(npc, 0x4081, nullptr);
	set.SetCriterion("seenbyplayer", seen ? "1" : "0");
}

// Returns a new response that the caller owns, or null when there are no rules, nothing matches or
// the odds fail. Nothing is played or recorded here.
AI_Response *CAI_Expresser::FindConceptResponse(const char *conceptName, const char *modifiers)
{
	CAI_BaseNPC *npc = GetOuter();
	IResponseSystem *rules = npc ? npc->GetResponseRules() : nullptr;
	if (!rules)
		return nullptr;

	AI_ResponseCriteria set;
	set.SetCriterion("concept", conceptName, 5.0f);
	if (modifiers)
	{
		// Modifiers are read from a local buffer of 256 bytes, so a longer list is cut.
		char list[256];
		V_CopyString(list, modifiers, sizeof(list));
		const char *rest = list;
		while (rest && rest[0])
		{
			char key[128];
			char value[128];
			const char *next = SplitContext(rest, key, sizeof(key), value, sizeof(value), nullptr);
			// A remainder without a colon is no key and value pair and ends the list before its
			// key is used.
			if (!strchr(rest, ':'))
				break;
			set.SetCriterion(key, value, 5.0f);
			rest = next;
		}
	}
	npc->AddResponseCriteria(set);
	if (CBaseEntity *player = UTIL_PlayerAtIndex(1))
	{
		if (g_EntityCoreServices.m_pfnAddPlayerCriteria)
			g_EntityCoreServices.m_pfnAddPlayerCriteria(player, set);
	}

	// The rules fill in the object they are given; an empty response text afterwards means that
	// nothing matched.
	AI_Response *response = new AI_Response;
	rules->SelectResponse(set, *response, this);

	if (rr_debugresponses.GetInt() == 3 && npc->IsSelected())
	{
		if (response->GetResponse()[0])
			Warning("RESPONSERULES: %s spoke '%s'. Found response '%s'.\n", CBaseEntity::GetDebugLabel(npc), conceptName,
				response->GetResponse());
		else
			Warning("RESPONSERULES: %s spoke '%s'. Found no matching response.\n", CBaseEntity::GetDebugLabel(npc), conceptName);
	}

	if (!response->GetResponse()[0])
	{
		delete response;
		return nullptr;
	}
	// Odds of 30 let draws of 1 to 30 pass and turn 31 to 100 into no response; odds of 0 never
	// pass. At 100 or more no random number is drawn.
	const int odds = response->GetOdds();
	if (odds < 100 && RandomInt(1, 100) > odds)
	{
		delete response;
		return nullptr;
	}
	return response;
}

bool CAI_Expresser::Speak(const char *conceptName, const char *modifiers, char *nameOut, int nameSize)
{
	if (nameOut && nameSize > 0)
		nameOut[0] = '\0';
	AI_Response *response = FindConceptResponse(conceptName, modifiers);
	if (!response)
		return false;
	// The name is copied before the dispatch, which may delete the response. The caller therefore
	// gets the name even when the dispatch then fails.
	if (nameOut && nameSize > 0)
		V_CopyString(nameOut, response->GetResponse(), nameSize);
	return SpeakDispatchResponse(conceptName, response);
}

// Owns the response from the call on: each failing path deletes it, and success hands it to
// MarkConceptSpoken. Callers must not touch it afterwards, whatever the result.
bool CAI_Expresser::SpeakDispatchResponse(const char *conceptName, AI_Response *response)
{
	CAI_BaseNPC *npc = GetOuter();
	if (!response)
		return false;
	if (!npc)
	{
		delete response;
		return false;
	}
	char name[256];
	V_CopyString(name, response->GetResponse(), sizeof(name));
	const float delay = response->GetDelay();
	const int soundLevel = response->GetSoundLevel();

	// A named concept interrupts the speech in progress. If the NPC is still in a scene after its
	// scenes were cancelled, the scene wins and the response is dropped. An empty concept, as
	// SpeakEveryResponse passes, skips the interruption.
	if (IsSpeaking() && conceptName && conceptName[0])
	{
		DevMsg("SpeakDispatchResponse:  NPC ( %i/%s ) already speaking, forcing '%s'\n", npc->EntityIndex(),
			npc->GetEntityName(), conceptName);
		CancelActorScenes(npc, true, false, nullptr);
		npc->StopSentence();
		if (ActorInScene(npc, true))
		{
			DevMsg("SpeakDispatchResponse:  NPC ( %i/%s ) refusing to speak due to scene entity, tossing '%s'\n",
				npc->EntityIndex(), npc->GetEntityName(), conceptName);
			delete response;
			return false;
		}
	}

	bool spoke = false;
	switch (response->GetType())
	{
	case RESPONSE_SPEAK:
		// A sound without a scene gives no length of its own when emitted, so it is looked up and
		// noted here. The other audible cases call NoteSpeaking inside their helpers.
		if (response->IsNoScene())
		{
			const float duration = ResponseDuration(response);
			npc->EmitSound(name);
			DevMsg("SpeakDispatchResponse:  NPC ( %i/%s ) playing sound '%s'\n", npc->EntityIndex(),
				npc->GetEntityName(), name);
			NoteSpeaking(duration, delay);
			spoke = true;
		}
		else
			spoke = SpeakAutoGeneratedScene(name, delay);
		break;
	case RESPONSE_SENTENCE:
		spoke = SpeakRawSentence(name, delay, 1.0f, soundLevel, nullptr) != -1;
		break;
	case RESPONSE_SCENE:
		spoke = SpeakRawScene(name, delay, response);
		break;
	case RESPONSE_PRINT:
		// With developer at 0 nothing is shown, so the response counts as not spoken and is
		// deleted below.
		if (developer.GetInt() > 0)
		{
			Vector top;
			npc->CollisionProp()->BoxFractionToWorld(Vector(0.5f, 0.5f, 1.0f), &top);
			DebugDraw::Text(top, name, true, 1.5f);
			spoke = true;
		}
		break;
	default:
		break;
	}
	if (!spoke)
	{
		delete response;
		return false;
	}

	// Set only after success, this keeps CanSpeak false for the rest of the frame whatever the
	// stop time says.
	m_flLastTimeAcceptedSpeak = Now();
	if (ai_debug_speech.GetInt() != 0 && developer.GetInt() > 0 && response->GetType() != RESPONSE_PRINT)
	{
		Vector top;
		npc->CollisionProp()->BoxFractionToWorld(Vector(0.5f, 0.5f, 1.0f), &top);
		char text[512];
		snprintf(text, sizeof(text), "%s: %s", conceptName ? conceptName : "", name);
		DebugDraw::Text(top, text, true, 1.5f);
	}
	// Must come before MarkConceptSpoken, which deletes the response when the concept name is
	// null.
	if (response->GetContext())
		npc->AddContexts(response->GetContext());
	MarkConceptSpoken(conceptName, response, true);
	return true;
}

void CAI_Expresser::SpeakEveryResponse()
{
	CAI_BaseNPC *npc = GetOuter();
	IResponseSystem *rules = npc ? npc->GetResponseRules() : nullptr;
	if (!rules)
		return;
	CUtlVector<AI_Response *> responses;
	rules->CollectResponses(responses);
	for (int i = 0; i < responses.Count(); i++)
	{
		Msg("Response: %s\n", responses[i]->GetResponse());
		// Each dispatch takes over its response, so the list needs no clean-up. The spoken ones
		// are all recorded under the empty concept name, each replacing the one before.
		SpeakDispatchResponse("", responses[i]);
	}
}

bool CAI_Expresser::SpeakRawScene(const char *scene, float delay, AI_Response *response)
{
	CAI_BaseNPC *npc = GetOuter();
	const float duration = npc ? npc->PlayScene(scene, delay, response) : 0.0f;
	// No positive duration means the scene did not start; no speech is noted and the dispatch
	// reports failure.
	if (duration <= 0.0f)
		return false;
	if (ai_debug_speech.GetInt() != 0)
		CAI_BaseNPC::PrintDebugLine(npc, "SpeakRawScene( %s, %f) %f\n", scene, static_cast<double>(delay),
			static_cast<double>(duration));
	NoteSpeaking(duration, delay);
	return true;
}

bool CAI_Expresser::SpeakAutoGeneratedScene(const char *sound, float delay)
{
	CAI_BaseNPC *npc = GetOuter();
	// The delay is not given to the scene; it only lengthens the time noted below.
	const float duration = npc ? npc->PlayAutoGeneratedSoundScene(sound) : 0.0f;
	if (duration <= 0.0f)
		return false;
	if (ai_debug_speech.GetInt() != 0)
		CAI_BaseNPC::PrintDebugLine(npc, "SpeakAutoGeneratedScene( %s, %f) %f\n", sound, static_cast<double>(delay),
			static_cast<double>(duration));
	NoteSpeaking(duration, delay);
	return true;
}

// Gives an expected length in seconds without playing anything. Sounds and scenes are looked up,
// while sentences and printed text get fixed values, so 999 is not a measured sentence length.
float CAI_Expresser::ResponseDuration(AI_Response *response)
{
	if (!response)
		return 0.0f;
	switch (response->GetType())
	{
	case RESPONSE_SPEAK:
	{
		CAI_BaseNPC *npc = GetOuter();
		return CBaseEntity::LookupSoundDuration(response->GetResponse(), npc ? npc->GetModelPath() : "");
	}
	case RESPONSE_SENTENCE:
		return 999.0f;
	case RESPONSE_SCENE:
		return SceneDurationFromCache(response->GetResponse());
	case RESPONSE_PRINT:
		return 1.0f;
	default:
		return 0.0f;
	}
}

// Only scenes are checked, since the other kinds are accepted as they are. The gender token is
// expanded first because the cache is asked for the final scene name; a scene without a positive
// cached duration is refused.
bool CAI_Expresser::AcceptsResponse(ResponseType type, const char *value)
{
	if (type != RESPONSE_SCENE)
		return true;
	CAI_BaseNPC *npc = GetOuter();
	if (!npc)
		return false;
	char scene[256];
	npc->ExpandGenderToken(value, scene, sizeof(scene));
	return SceneDurationFromCache(scene) > 0.0f;
}

// ---------------------------------------------------------------------------
// Saving the concept history

namespace
{
// Saves the history as a count followed by one block per concept: name, entry fields, a flag byte,
// and the response when the flag is 1. Save and Restore must keep this same order.
class CConceptHistoriesDataOps final : public CDefSaveRestoreOps
{
public:
	using Histories = std::map<std::string, ConceptHistory_t, CAI_Expresser::CaselessLess>;

	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		Histories &histories = *static_cast<Histories *>(fieldInfo.pField);
		const int32 count = static_cast<int32>(histories.size());
		save->WriteInt(&count);
		for (auto &entry : histories)
		{
			save->StartBlock("");
			save->WriteString(entry.first.c_str());
			save->WriteAll(&entry.second, ConceptHistory_t::BuildDataDescMap());
			const uint8 hasResponse = entry.second.response ? 1 : 0;
			save->WriteData(&hasResponse, 1);
			if (entry.second.response)
				save->WriteAll(entry.second.response, AI_Response::BuildDataDescMap());
			save->EndBlock();
		}
	}

	// Adds to the map as it stands: MakeEmpty does nothing, so a restored entry overwrites one of
	// the same name and other entries remain.
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		Histories &histories = *static_cast<Histories *>(fieldInfo.pField);
		const int32 count = restore->ReadInt();
		// Every entry is a block of bytes: a count beyond them ends when the
		// reader stops moving.
		for (int32 i = 0; i < count; i++)
		{
			const int before = restore->GetReadPos();
			restore->StartBlock();
			char name[512];
			restore->ReadString(name, sizeof(name), 0);
			ConceptHistory_t entry;
			restore->ReadAll(&entry, ConceptHistory_t::BuildDataDescMap());
			uint8 hasResponse = 0;
			restore->ReadData(&hasResponse, 1, 0);
			if (hasResponse)
			{
				entry.response = new AI_Response;
				restore->ReadAll(entry.response, AI_Response::BuildDataDescMap());
			}
			restore->EndBlock();
			// The assignment makes a deep copy, and the local entry frees its own response when it
			// goes out of scope. An entry with an empty name, such as SpeakEveryResponse leaves,
			// is read to keep the position right but not stored.
			if (name[0])
				histories[name] = entry;
			if (restore->GetReadPos() <= before)
				break;
		}
	}

	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<Histories *>(fieldInfo.pField)->empty();
	}
	void MakeEmpty(const SaveRestoreFieldInfo &) override {}
};
} // namespace

ISaveRestoreOps *ConceptHistoriesDataOps()
{
	// The operations hold no state, so one shared object serves every expresser.
	static CConceptHistoriesDataOps s_Ops;
	return &s_Ops;
}

// ---------------------------------------------------------------------------
// npc_speakall

namespace
{
// Picks the NPC by the argument, tried first as an entity name and then as a class name. Without
// an argument it takes the entity the issuing player aims at.
void CC_NPC_SpeakAll()
{
	CBaseEntity *target = nullptr;
	if (engine && engine->Cmd_Argc() > 1)
	{
		const char *name = engine->Cmd_Argv(1);
		target = gEntList.FindEntityNamed(nullptr, name);
		if (!target)
			target = gEntList.FindEntityOfClass(nullptr, name);
	}
	else if (g_EntityListServices.m_pfnFindEntityUnderAim)
		target = g_EntityListServices.m_pfnFindEntityUnderAim(UTIL_CommandIssuer());
	// A target that is no NPC, or an NPC without an expresser, ends the command before the string
	// tables are unlocked.
	CAI_BaseNPC *npc = ToNPC(target);
	if (!npc || !npc->GetExpresser())
		return;
	// Speaking may add scene names to the network string tables, which are
	// locked outside the level's loading: unlocked for the speech, then as
	// they were.
	const bool wasLocked = engine ? engine->LockNetworkStringTables(false) : false;
	npc->GetExpresser()->SpeakEveryResponse();
	if (engine)
		engine->LockNetworkStringTables(wasLocked);
}
// A client could otherwise make every NPC speak all it can.
ConCommand npc_speakall("npc_speakall", CC_NPC_SpeakAll, "Force the npc to try and speak all thier responses",
	FCVAR_CHEAT);
} // namespace
