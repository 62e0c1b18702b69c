// CSceneEntity's side of the scene's events: it finds the entity that plays
// each scene actor, resolves the targets events name, and turns each event
// into work on its actor: most are handed to the actor's flex machinery;
// speech is emitted to every listener in earshot, recorded in the recent
// speech ring and captioned.
#include <cstdlib>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "server/animation/baseflex.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/usermessages.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/player/baseplayer.h"
#include "server/scenes/captionrange.h"
#include "server/scenes/recentspeech.h"
#include "server/scenes/sceneentity.h"

#include "server/scenes/scenelog.h"
#include "server/scenes/scenemanager.h"
#include "tier0/dbg.h"
#include "tier1/checksum_crc.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

namespace
{
// Most entities of one name a target is chosen from.
const int MAX_NAMED_CANDIDATES = 32;

// An event named NULL in any letter case does no work: the start handler only logs it as ignored,
// and the end handler returns without a trace.
bool IsNullEvent(const CChoreoEvent *event)
{
	return V_CompareNoCase(event->Name(), "NULL") == 0;
}

// Case-sensitive prefix test over the nine letters of the word, so "debugtext hello" and a bare
// "debugtext" match while "DebugText" does not.
bool IsDebugText(const char *parameters)
{
	return strncmp(parameters, "debugtext", 9) == 0;
}

// Hashes the bytes without the terminating zero. The caller lowers the text first, because tokens
// that differ only in case would otherwise get different numbers.
uint32 CaptionHash(const char *lowerCaseText)
{
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, lowerCaseText, static_cast<int>(strlen(lowerCaseText)));
	Crc32_Final(&crc);
	return crc;
}
} // namespace

// ---------------------------------------------------------------------------
// Dispatch.

void CSceneEntity::OnEventStart(float currentTime, CChoreoScene *scene, CChoreoEvent *event)
{
	if (!scene || !event)
		return;
	// Tested before the actor lookup, so a NULL event never warns about an actor that is not in
	// the level.
	if (IsNullEvent(event))
	{
		LogScenePrintf("%s : %8.2f:  ignored %s\n", SceneFileName(), currentTime, event->Description());
		return;
	}
	// Stays null for an event that names no actor. Such an event still reaches the switch, where
	// the cases that need an actor skip it.
	CBaseFlex *actor = nullptr;
	if (CChoreoActor *sceneActor = event->Actor())
	{
		actor = FindActorForChoreoActor(sceneActor);
		// An event whose named actor cannot be found is dropped whole, even a type that could run
		// without one, such as a trigger or an interrupt.
		if (!actor)
		{
			Warning("CSceneEntity %s unable to find actor named \"%s\"\n", SceneFileName(), sceneActor->Name());
			return;
		}
	}
	LogScenePrintf("%s : %8.2f:  start %s\n", SceneFileName(), currentTime, event->Description());

	switch (event->EventType())
	{
	case CChoreoEvent::SECTION:
		OnSectionPause(scene, event->Parameters());
		break;
	case CChoreoEvent::EXPRESSION:
		if (actor)
			OnExpressionStart(scene, actor, event);
		break;
	case CChoreoEvent::FLEXANIMATION:
		if (actor)
			OnFlexAnimationStart(scene, actor, event);
		break;
	case CChoreoEvent::GESTURE:
		if (actor)
			OnGestureStart(scene, actor, event);
		break;
	case CChoreoEvent::SEQUENCE:
		if (actor)
			OnSequenceStart(scene, actor, event);
		break;
	case CChoreoEvent::SUBSCENE:
		if (actor)
			OnSubSceneStart(scene, event);
		break;
	case CChoreoEvent::LOOKAT:
	case CChoreoEvent::FACE:
	case CChoreoEvent::MOVETO:
	{
		if (!actor)
			break;
		const bool moveTo = event->EventType() == CChoreoEvent::MOVETO;
		// A move without an end gets one second: a start of 2.5 gives an end of 3.5. This is
		// written into the event itself, before the target lookup, so it remains even when no
		// target is found.
		if (moveTo && !event->HasEndTime())
			event->SetEndTime(event->StartTime() + 1.0f);
		// Only a move asks for the mark filter, since the actor has to fit where it is sent;
		// looking and facing take a target without that test.
		CBaseEntity *target = FindSceneEntityByName(event->Parameters(), actor, false, moveTo);
		if (!target)
		{
			Warning("CSceneEntity %s unable to find actor named \"%s\"\n", SceneFileName(), event->Parameters());
			break;
		}
		if (event->EventType() == CChoreoEvent::LOOKAT)
			OnLookAtStart(scene, actor, target, event);
		else if (moveTo)
			OnMoveToStart(scene, actor, target, event);
		else
			OnFaceStart(scene, actor, target, event);
		break;
	}
	case CChoreoEvent::SPEAK:
		if (actor)
		{
			// The second parameter overrides the level when it reads as a nonzero number: "75"
			// gives 75, while an empty text, "0" or a word keeps 80.
			int soundLevel = 80;
			if (event->Parameters2()[0])
			{
				const int level = atoi(event->Parameters2());
				if (level != 0)
					soundLevel = level;
			}
			OnSpeakStart(scene, actor, event, soundLevel);
		}
		break;
	case CChoreoEvent::FIRETRIGGER:
	{
		// A restore catches the scene up to its saved time and so passes old triggers again;
		// firing them would repeat their effects on the level.
		if (m_bRestoringPlayback)
			break;
		// The parameter is the trigger number. The actor counts as activator when the event has
		// one, otherwise the scene entity itself does; a number without an output fires nothing.
		if (CBaseEntityOutput *output = TriggerOutput(atoi(event->Parameters())))
			output->FireWithoutValue(actor ? static_cast<CBaseEntity *>(actor) : this, this);
		break;
	}
	case CChoreoEvent::LOOP:
		OnLoopEvent(scene, event);
		break;
	case CChoreoEvent::INTERRUPT:
		OnInterruptStart(scene, event);
		break;
	case CChoreoEvent::STOPPOINT:
		OnStopPoint(scene, event->Parameters());
		break;
	case CChoreoEvent::PERMITRESPONSES:
		if (actor)
			OnPermitResponsesStart(scene, actor, event);
		break;
	case CChoreoEvent::GENERIC:
	{
		const char *parameters = event->Parameters();
		// Debug text goes to the screen of all players and needs no actor; other generic events
		// are handed to the actor and do nothing without one.
		if (IsDebugText(parameters))
		{
			// The text follows "debugtext" and one separator; a bare
			// "debugtext" shows an empty line.
			const char *text = parameters[9] ? parameters + 10 : "";
			HudTextParams params;
			params.x = -1.0f;
			params.y = 0.65f;
			params.effect = 0;
			params.r1 = params.r2 = 255;
			params.g1 = params.g2 = 170;
			params.b1 = params.b2 = 0;
			params.a1 = params.a2 = 255;
			params.fadeinTime = 0.0f;
			params.fadeoutTime = 0.0f;
			params.holdTime = 3.1f;
			params.fxTime = 0.0f;
			params.channel = 1;
			UTIL_ShowHudMessageToAll(params, text);
		}
		else if (actor)
		{
			OnGenericStart(scene, actor, event);
		}
		break;
	}
	default:
		break;
	}
}

void CSceneEntity::OnEventEnd(float currentTime, CChoreoScene *scene, CChoreoEvent *event)
{
	if (!scene || !event || IsNullEvent(event))
		return;
	// Unlike at the start, an actor that cannot be found gives no warning and does not stop the
	// event: subscene and interrupt ends still run, and the cases that need the actor are skipped.
	CBaseFlex *actor = event->Actor() ? FindActorForChoreoActor(event->Actor()) : nullptr;
	LogScenePrintf("%s : %8.2f:  finish %s\n", SceneFileName(), currentTime, event->Description());

	switch (event->EventType())
	{
	case CChoreoEvent::EXPRESSION:
		if (actor)
			OnExpressionEnd(scene, actor, event);
		break;
	case CChoreoEvent::LOOKAT:
		if (actor)
			OnLookAtEnd(scene, actor, event);
		break;
	case CChoreoEvent::MOVETO:
		if (actor)
			OnMoveToEnd(scene, actor, event);
		break;
	case CChoreoEvent::SPEAK:
		if (actor)
			OnSpeakEnd(scene, actor, event);
		break;
	case CChoreoEvent::GESTURE:
		if (actor)
			OnGestureEnd(scene, actor, event);
		break;
	case CChoreoEvent::SEQUENCE:
		if (actor)
			OnSequenceEnd(scene, actor, event);
		break;
	case CChoreoEvent::FACE:
		if (actor)
			OnFaceEnd(scene, actor, event);
		break;
	case CChoreoEvent::FLEXANIMATION:
		if (actor)
			OnFlexAnimationEnd(scene, actor, event);
		break;
	case CChoreoEvent::SUBSCENE:
		// Rewinds the subscene with the same call as at its start, but here no actor is required.
		if (CChoreoScene *subScene = event->SubScene())
			subScene->ResetPlayback(true, 0.0f, 0.0f);
		break;
	case CChoreoEvent::INTERRUPT:
		OnInterruptEnd(scene, event);
		break;
	case CChoreoEvent::PERMITRESPONSES:
		if (actor)
			OnPermitResponsesEnd(scene, actor, event);
		break;
	case CChoreoEvent::GENERIC:
		// Debug text was never added to the actor at the start, so there is nothing to remove from
		// it.
		if (actor && !IsDebugText(event->Parameters()))
			OnGenericEnd(scene, actor, event);
		break;
	// Section, trigger, loop and stop point events act only when they start, so their end does
	// nothing beyond the log line.
	default:
		break;
	}
}

void CSceneEntity::OnEventProcess(float, CChoreoScene *, CChoreoEvent *event)
{
	// Only subscenes need work here on each step; events on actors are run by the actor once they
	// are added to it.
	if (!event || event->EventType() != CChoreoEvent::SUBSCENE)
		return;
	// The entity's own clock drives the subscene, not the time passed in: with the scene at 7.0
	// and the event starting at 5.0, the subscene is advanced to 2.0. A finished subscene is left
	// alone.
	CChoreoScene *subScene = event->SubScene();
	if (!subScene || subScene->IsFinished())
		return;
	// The subscene's time line begins at its event's start.
	subScene->Advance(m_flCurrentTime - event->StartTime());
}

bool CSceneEntity::IsEventFinished(float currentTime, CChoreoScene *scene, CChoreoEvent *event)
{
	// Events without an actor, and subscenes, have nobody to ask and so count as finished at once.
	if (!event || event->EventType() == CChoreoEvent::SUBSCENE || !event->Actor())
		return true;
	CBaseFlex *actor = FindActorForChoreoActor(event->Actor());
	// Answering false here would report the event as unfinished for as long as the actor cannot be
	// found.
	if (!actor)
	{
		Warning("CSceneEntity %s unable to find actor \"%s\"\n", SceneFileName(), event->Actor()->Name());
		return true;
	}
	return actor->CheckSceneEvent(currentTime, scene, event);
}

// ---------------------------------------------------------------------------
// Per-type handlers.

void CSceneEntity::OnExpressionStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	actor->AddSceneEvent(scene, event);
}

void CSceneEntity::OnExpressionEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	// Expressions and flex animations pass a plain false as last argument. The other end handlers
	// that remove an event pass m_bRestoringPlayback, which lets the actor tell an end replayed
	// during a restore from an ordinary one.
	actor->RemoveSceneEvent(scene, event, false);
}

void CSceneEntity::OnFlexAnimationStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	actor->AddSceneEvent(scene, event);
}

void CSceneEntity::OnFlexAnimationEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	actor->RemoveSceneEvent(scene, event, false);
}

void CSceneEntity::OnGestureStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	// The dispatcher already drops NULL events, so this test matters only to a caller that reaches
	// the handler directly.
	if (!IsNullEvent(event))
		actor->AddSceneEvent(scene, event);
}

void CSceneEntity::OnGestureEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	if (!IsNullEvent(event))
		actor->RemoveSceneEvent(scene, event, m_bRestoringPlayback);
}

void CSceneEntity::OnLookAtStart(CChoreoScene *scene, CBaseFlex *actor, CBaseEntity *target, CChoreoEvent *event)
{
	// The dispatcher has resolved the target and does not call this without one; the same holds
	// for the move and face handlers.
	actor->AddSceneEvent(scene, event, target);
}

void CSceneEntity::OnLookAtEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoringPlayback);
}

void CSceneEntity::OnMoveToStart(CChoreoScene *scene, CBaseFlex *actor, CBaseEntity *target, CChoreoEvent *event)
{
	actor->AddSceneEvent(scene, event, target);
}

void CSceneEntity::OnMoveToEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoringPlayback);
}

void CSceneEntity::OnSpeakEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoringPlayback);
}

void CSceneEntity::OnFaceStart(CChoreoScene *scene, CBaseFlex *actor, CBaseEntity *target, CChoreoEvent *event)
{
	actor->AddSceneEvent(scene, event, target);
}

void CSceneEntity::OnFaceEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoringPlayback);
}

void CSceneEntity::OnSequenceStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	actor->AddSceneEvent(scene, event);
}

void CSceneEntity::OnSequenceEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoringPlayback);
}

void CSceneEntity::OnSubSceneStart(CChoreoScene *scene, CChoreoEvent *event)
{
	// A subscene event met inside a subscene is not started, which keeps nesting to one level.
	if (scene->IsSubScene())
		return;
	if (CChoreoScene *subScene = event->SubScene())
		subScene->ResetPlayback(true, 0.0f, 0.0f);
}

void CSceneEntity::OnGenericStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	// The target is optional and is passed on even when null. No actor is given to the lookup, so
	// an NPC's own name resolution is not used and one of several namesakes is picked at random.
	CBaseEntity *target = FindSceneEntityByName(event->Parameters2(), nullptr, false, false);
	actor->AddSceneEvent(scene, event, target);
}

void CSceneEntity::OnGenericEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoringPlayback);
}

void CSceneEntity::OnPermitResponsesStart(CChoreoScene *, CBaseFlex *actor, CChoreoEvent *event)
{
	// The limit is in server time, not scene time: a 2.5 second event that starts when the server
	// clock reads 100 allows responses until 102.5.
	actor->SetAllowResponsesEndTime((gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + event->Duration());
}

void CSceneEntity::OnPermitResponsesEnd(CChoreoScene *, CBaseFlex *actor, CChoreoEvent *)
{
	// Replaces the limit set at the start, whether or not that time has been reached.
	actor->SetAllowResponsesEndTime(0.0f);
}

// ---------------------------------------------------------------------------
// Speech.

bool CSceneEntity::SoundNameForPlayer(CChoreoEvent *event, CBaseEntity *player, char *buffer, int size)
{
	if (!event || !buffer || size <= 0)
		return false;
	// Only a CC_MASTER event can supply a combined token. An English listener gets the event's own
	// sound; any other listener, or everyone when scene_forcecombined is set, gets the master's
	// combined sound and nothing for the remaining events.
	const bool hasCaption = event->CaptionType() == CChoreoEvent::CC_MASTER;
	char combined[64] = {};
	const bool haveCombined = hasCaption && event->PlaybackCaptionToken(combined, sizeof(combined));
	// Copied before the choice is made, so the buffer holds the event's own sound even when the
	// result is false. Callers must go by the result, not by the buffer.
	V_CopyString(buffer, event->Parameters(), size);

	bool english = true;
	if (engine && player)
	{
		const char *setting = engine->GetClientConVarValue(player->EntityIndex(), "english");
		// A missing or empty setting counts as English, as does having no player; otherwise only a
		// value that reads as 1 does.
		english = !setting || !setting[0] || atoi(setting) == 1;
	}
	if (scene_forcecombined.GetInt() == 0 && english)
		return true;
	if (!hasCaption)
		return false;
	// A master without a combined token keeps its own sound name and is still heard.
	if (haveCombined)
		V_CopyString(buffer, combined, size);
	return true;
}

void CSceneEntity::OnSpeakStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event, int soundLevel)
{
	if (!actor)
		return;
	CPASAttenuationFilter filter(actor, 0.8f);
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// The scene clock usually passes a start time slightly late. An event due at 3.00 and reached
	// at 3.02 is 0.02 late, so its sound is stamped 0.02 before now and stays in step with the
	// scene.
	const float timeInThePast = m_flCurrentTime - event->StartTime();
	const float soundTime = now - timeInThePast;

	// During a restore the line is queued with the time already elapsed. Returning here also keeps
	// the catch-up from taking the talk token or sending the caption again.
	if (m_bRestoringPlayback)
	{
		if (CSceneManager *manager = SceneManagerEntity())
			manager->QueueRestoredSceneSound(actor, event->Parameters(), soundLevel, timeInThePast);
		return;
	}

	// An NPC that speaks holds its side's talk token for the rest of the line
	// and the pause after it; one with an expresser notes the speech there
	// (which takes the token when the NPC uses it).
	if (CAI_BaseNPC *npc = ToNPC(actor))
	{
		// A 4.0 second line reached 0.5 late has 3.5 left; with the default pause of 1.0 the token
		// is held for 4.5 seconds.
		const float remaining = event->Duration() - timeInThePast;
		if (CAI_Expresser *expresser = npc->GetExpresser())
		{
			expresser->NoteSpeaking(remaining, PostSpeechDelay());
		}
		else
		{
			CAI_TalkSemaphore &token = npc->IsPlayerAllyOf(nullptr) ? g_AllyTalkSemaphore : g_OtherTalkSemaphore;
			token.Acquire(PostSpeechDelay() + remaining, npc);
		}
	}

	EmitSoundParams params;
	params.m_nChannel = CHAN_VOICE;
	params.m_flVolume = 1.0f;
	params.m_SoundLevel = soundLevel;
	params.m_flSoundTime = soundTime;
	// The caption is sent further down, with its own duration and range test; letting the sound
	// emit one too would show it twice.
	params.m_bEmitCloseCaption = false;

	// Each listener gets a separate emission, because the sound name depends on that player's
	// language setting.
	for (int i = 0; i < filter.RecipientCount(); i++)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(filter.RecipientAt(i));
		if (!player)
			continue;
		char name[512];
		// A listener with no sound for this event is skipped here but can still be captioned,
		// since the caption list starts from the full earshot filter.
		if (!SoundNameForPlayer(event, player, name, sizeof(name)))
			continue;
		g_RecentSpeechRing.Add(now, name, scene ? scene->Filename() : "");
		CSingleUserRecipientFilter single(player);
		// Points into this pass's local buffer, so the name in params must not be read once the
		// loop body has ended.
		params.m_pSoundName = name;
		CBaseEntity::EmitSound(single, actor->EntityIndex(), params);
		actor->AddSceneEvent(scene, event);
	}

	char token[64];
	// Only a master event sends a caption, which keeps lines that share one caption from each
	// showing it.
	if (event->CaptionType() != CChoreoEvent::CC_MASTER || !event->PlaybackCaptionToken(token, sizeof(token)))
		return;
	char lowered[256];
	V_CopyString(lowered, token, sizeof(lowered));
	V_ToLower(lowered);
	const uint32 hash = CaptionHash(lowered);
	RegisterCaptionToken(hash, lowered);

	// Works on a copy, so the removals below do not touch the earshot filter.
	CRecipientFilter captioned;
	captioned.CopyRecipientsFrom(filter);
	CBaseEntity::RemoveNonCaptionedRecipients(captioned);
	// Events flagged against attenuation keep every captioned listener, however far away.
	if (!event->NoCaptionAttenuation())
	{
		// Runs backwards because removing a player shortens the list; going forwards would skip
		// the entry that moves into the freed place.
		for (int i = captioned.RecipientCount() - 1; i >= 0; i--)
		{
			CBaseEntity *player = UTIL_PlayerAtIndex(captioned.RecipientAt(i));
			if (!player || !CaptionOutOfRange(lowered, player->CurrentAbsOrigin(), params.m_UtlVecSoundOrigin))
				continue;
			// A spectator who is out of range still gets the caption when the entity being watched
			// is within range.
			CBasePlayer *basePlayer = dynamic_cast<CBasePlayer *>(player);
			CBaseEntity *observed = basePlayer ? basePlayer->GetSpectatedTarget() : nullptr;
			if (observed && !CaptionOutOfRange(lowered, observed->CurrentAbsOrigin(), params.m_UtlVecSoundOrigin))
				continue;
			captioned.RemovePlayer(player);
		}
	}
	if (captioned.RecipientCount() == 0)
		return;

	// The caption has to last until the final slave line ends: an event starting at 10 and lasting
	// 2 seconds, whose last slave ends at 15, is shown for 5 seconds.
	float duration = event->Duration();
	if (event->LastSlaveEndTime() - event->StartTime() > duration)
		duration = event->LastSlaveEndTime() - event->StartTime();
	// The speaker's gender, looked up from the model path, is added as a bit: 5 for male, 9 for
	// female, and 1 when it is neither.
	int flags = 1;
	const int gender = soundemitterbase ? soundemitterbase->GetActorGender(actor->GetModelPath() ? actor->GetModelPath() : "") : 0;
	if (gender == GENDER_MALE)
		flags |= 4;
	else if (gender == GENDER_FEMALE)
		flags |= 8;
	// The length travels in tenths of a second: 2.75 becomes 27. It is held between 0 and 255, so
	// 30 seconds is sent as 25.5.
	int tenths = static_cast<int>(duration * 10.0f);
	if (tenths > 255)
		tenths = 255;
	if (tenths < 0)
		tenths = 0;
	// The order and width of the writes are the message format that clients read: hash, tenths,
	// flags. Change both sides together.
	UserMessageBegin(captioned, "CloseCaption");
	WriteLong(static_cast<int>(hash));
	WRITE_SHORT(tenths);
	WRITE_BYTE(flags);
	FinishUserMessage();
}

// ---------------------------------------------------------------------------
// Actors and targets.

CBaseFlex *CSceneEntity::FindActorByName(const char *name)
{
	// The cast is what ensures the type: the flex-only flag is not applied on every path of the
	// lookup, so a name that leads to another kind of entity gives null here.
	return dynamic_cast<CBaseFlex *>(FindSceneEntityByName(name, nullptr, true, false));
}

CBaseFlex *CSceneEntity::FindActorForChoreoActor(CChoreoActor *actor)
{
	if (!m_pChoreoScene || !actor)
		return nullptr;
	// The position in the loaded scene's actor list is also the slot in m_hActorList; an actor not
	// on that list gives null.
	const int index = m_pChoreoScene->FindActorIndex(actor);
	return index >= 0 ? FindActorByIndex(index) : nullptr;
}

CBaseFlex *CSceneEntity::FindActorByIndex(int index)
{
	if (!m_pChoreoScene)
		return nullptr;
	// The list is built on the first lookup, one empty handle per scene actor. Clients receive the
	// resolved actors, so each change to it marks the entity as changed.
	if (m_hActorList.Count() == 0)
	{
		m_hActorList.SetCount(m_pChoreoScene->ActorCount());
		for (int i = 0; i < m_hActorList.Count(); i++)
			m_hActorList[i].Set(nullptr);
		MarkEdictChanged();
	}
	// Also catches a list that was sized for a scene with fewer actors than the one now loaded.
	if (index < 0 || index >= m_hActorList.Count())
	{
		DevWarning("Scene %s has %d actors, but scene entity only has %d actors\n", m_pChoreoScene->Filename(),
			m_pChoreoScene->ActorCount(), m_hActorList.Count());
		return nullptr;
	}
	CBaseFlex *cached = m_hActorList[index].Get();
	// Keeping the entity holds one choice for the whole scene, since the name lookup may pick
	// among namesakes at random. A removed or dead actor is looked up again, so a namesake can
	// take over the part.
	if (cached && cached->m_lifeState == 0)
		return cached;
	CChoreoActor *sceneActor = m_pChoreoScene->ActorAt(index);
	if (!sceneActor)
		return nullptr;
	CBaseFlex *actor = FindActorByName(sceneActor->Name());
	if (!actor)
		return nullptr;
	m_hActorList[index].Set(actor);
	MarkEdictChanged();
	return actor;
}

bool CSceneFindMarkFilter::AcceptMark(CBaseEntity *candidate)
{
	CBaseEntity *actor = m_hActor.Get();
	// With no actor set there is no box to test, so the candidate is accepted and no first mark is
	// noted.
	if (!actor)
		return true;
	// Noted before the trace, so that it is set even when this candidate is then rejected.
	if (!m_hFirstMark.Get())
		m_hFirstMark = candidate;
	const Vector origin = candidate->CurrentAbsOrigin();
	CTraceResult trace;
	// Start and end are the same point, so this tests the box in place rather than along a path.
	UTIL_TraceHullIgnore(origin, origin, actor->CollisionProp()->BoxMins(), actor->CollisionProp()->BoxMaxs(),
		MASK_SOLID_BASE, actor, COLLISION_GROUP_NONE, &trace);
	return !trace.m_bStartSolid;
}

// Tries the player, then the "!target1" to "!target8" slots, then the NPC's own resolution, then a
// plain name search. The first kind that applies decides, even when its result is null.
CBaseEntity *CSceneEntity::FindSceneEntityByName(const char *name, CBaseEntity *actor, bool flexOnly, bool markFilter)
{
	if (!name)
		return nullptr;
	if (V_CompareNoCase(name, "Player") == 0 || V_CompareNoCase(name, "!player") == 0)
		return UTIL_SinglePlayerHost();
	// The digit must be the last character: "!target3" selects index 2, while "!target9" and
	// "!target12" fall through to the later searches. The prefix match comes first, so reading the
	// eighth character stays within the string.
	if (V_CompareNoCaseN(name, "!target", 7) == 0 && name[7] >= '1' && name[7] <= '8' && name[8] == '\0')
	{
		const int index = name[7] - '1';
		CHandle<CBaseEntity> *handle = TargetHandle(index);
		// Resolved on first use and kept, so later events reach the same entity; it is looked up
		// again only once the handle is empty.
		if (!handle->Get())
			handle->Set(FindTargetByName(*TargetName(index), flexOnly));
		return handle->Get();
	}
	if (actor && actor->IsNonPlayerCharacter())
	{
		if (CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(actor))
		{
			CSceneFindMarkFilter filter;
			if (markFilter)
				filter.SetActor(actor);
			CBaseEntity *found = npc->ResolveSceneTargetName(name, markFilter ? &filter : nullptr);
			// When no mark has room for the actor, the first one examined is used, so the move
			// still has a goal.
			if (!found && markFilter)
				found = filter.FirstMarkSeen();
			return found;
		}
	}

	CBaseEntity *candidates[MAX_NAMED_CANDIDATES];
	int count = 0;
	// Each search continues after the previous match and stops at the array's size, so any
	// namesakes beyond the first 32 are never chosen.
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name, nullptr, actor); entity && count < MAX_NAMED_CANDIDATES;
		 entity = gEntList.FindEntityNamed(entity, name, nullptr, actor))
		candidates[count++] = entity;
	if (count == 0)
		return nullptr;
	// RandomInt includes both ends, hence count - 1: with three candidates it gives 0, 1 or 2. A
	// single match needs no random draw.
	return candidates[count == 1 ? 0 : RandomInt(0, count - 1)];
}

CBaseEntity *CSceneEntity::FindTargetByName(const char *name, bool flexOnly)
{
	if (!name || !name[0])
		return nullptr;
	// Null when the activator is unset or has been removed.
	if (V_CompareNoCase(name, "!activator") == 0)
		return m_hActivator.Get();
	// An exact name returns its first match without looking at flexOnly; only names with a
	// wildcard are filtered by it.
	if (!strchr(name, '*'))
		return gEntList.FindEntityNamed(nullptr, name);
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name); entity;
		 entity = gEntList.FindEntityNamed(entity, name))
	{
		if (!flexOnly || dynamic_cast<CBaseFlex *>(entity))
			return entity;
	}
	return nullptr;
}

void CSceneEntity::EndActorSceneEvents(CChoreoScene *scene, bool canceled)
{
	if (!m_pChoreoScene || !scene)
		return;
	LogScenePrintf("%s : %8.2f:  clearing events\n", SceneFileName(), m_flCurrentTime);
	// The actors always come from the main scene, also when the events being cleared belong to a
	// subscene.
	for (int i = 0; i < m_pChoreoScene->ActorCount(); i++)
	{
		if (CBaseFlex *actor = FindActorByIndex(i))
			actor->RemoveSceneEventsOfScene(scene, canceled);
	}
	// Ends the recursion: the main scene clears its direct subscenes, and each of those calls
	// stops here.
	if (scene->IsSubScene())
		return;
	for (int i = 0; i < scene->EventCount(); i++)
	{
		CChoreoEvent *event = scene->EventAt(i);
		if (event && event->EventType() == CChoreoEvent::SUBSCENE && event->SubScene())
			EndActorSceneEvents(event->SubScene(), canceled);
	}
}
