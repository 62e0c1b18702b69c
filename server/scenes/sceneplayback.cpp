// CSceneEntity's playback: starting (after the file has loaded and the
// actors are free), one step per frame, pauses (by input, by a section of the
// scene, by an interrupting scene), resuming, cancelling and the end.
#include <cstdlib>
#include <map>

#include "engine/iengineserver.h"
#include "game_shared/animation/playeractivities.h"
#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/animation/studiomodelheader.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/animation/baseflex.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "server/scenes/instancedscene.h"
#include "server/scenes/sceneentity.h"
#include "server/scenes/scenelog.h"
#include "server/scenes/scenemanager.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// Checks only that the entity exists and is a non-player character; CheckActorsAvailable looks at
// m_lifeState itself.
bool IsAliveNPC(CBaseEntity *entity)
{
	return entity && entity->IsNonPlayerCharacter();
}
} // namespace

// May be called many times for one start: AdvanceScene repeats it each frame while a waiting flag
// is set, and it returns early until the file is loaded and the actors are free. Without loaded
// data it only asks for the file, and not even that once the file is known to be missing.
void CSceneEntity::BeginPlayback()
{
	if (!m_pChoreoScene)
	{
		if (!m_bSceneFileMissing)
			RequestAsyncLoad(SceneFileName());
		return;
	}
	if (m_bIsPlayingBack)
		return;
	if (!CheckActorsAvailable())
		return;

	// The waiting flags are what make AdvanceScene try again, so they are cleared only when the
	// actor check has passed.
	m_bCompletedEarly = false;
	m_bWaitingForActor = false;
	m_bWaitingForInterrupt = false;

	SetPlayingBack(true);
	MarkEdictChanged();
	SetPaused(false);
	SetSceneTime(0.0f);

	m_pChoreoScene->ResetPlayback(true, 0.0f, 0.0f);
	ResetInterruptState();
	EndActorSceneEvents(m_pChoreoScene, false);

	m_OnStart.FireWithoutValue(this, this);

	CUtlVector<SpeechSound> sounds;
	CollectSpeechSounds(m_pChoreoScene, sounds, 0.0f);
	PrefetchSpeechSounds(sounds);

	// List managers are told only of a real start. An attempt that still has to wait returned
	// above, so it removes no earlier entries.
	for (int i = 0; i < m_hListManagers.Count(); i++)
	{
		if (CSceneListManager *manager = m_hListManagers[i].Get())
			manager->OnListedSceneStarted(this);
	}

	PrefetchAnimationBlocks(m_pChoreoScene);
}

// Decides whether the scene may start, and applies the m_BusyActor policy on the way: wait for a
// speaking actor, or cancel or pause the scenes that hold it. A false result with a waiting flag
// set is tried again on the next frame.
bool CSceneEntity::CheckActorsAvailable()
{
	if (!m_pChoreoScene)
		return false;
	for (int i = 0; i < m_pChoreoScene->ActorCount(); i++)
	{
		CBaseFlex *actor = FindActorByIndex(i);
		// Missing actors and those that are not non-player characters never hold up the start, and
		// the scene is not added to their active scenes here.
		if (!IsAliveNPC(actor))
			continue;
		// No waiting flag is set for this refusal, so it does not by itself lead to another
		// attempt.
		if (actor->m_lifeState != 0)
			return false;

		if (m_BusyActor == SCENE_BUSYACTOR_WAIT)
		{
			// The actor is busy while its expresser speaks, and (episodic)
			// while another of its scenes has speech ahead.
			CAI_BaseNPC *npc = ToNPC(actor);
			CAI_Expresser *expresser = npc ? npc->GetExpresser() : nullptr;
			CSceneManager *manager = SceneManagerEntity();
			if ((expresser && expresser->IsSpeaking()) ||
				(zu2_episodic.GetInt() != 0 && manager && manager->ActorInSpeakingScene(actor, false)))
			{
				m_bWaitingForActor = true;
				return false;
			}
		}
		else if (m_BusyActor == SCENE_BUSYACTOR_INTERRUPT || m_BusyActor == SCENE_BUSYACTOR_INTERRUPT_CANCEL)
		{
			CSceneManager *manager = SceneManagerEntity();
			// This must come before the cancel or pause below: if one scene of the actor cannot be
			// interrupted now, none of them is touched for this actor and the start waits.
			if (manager && !manager->ActorScenesInterruptable(actor))
			{
				m_bWaitingForInterrupt = true;
				return false;
			}
			if (manager && m_BusyActor == SCENE_BUSYACTOR_INTERRUPT_CANCEL)
			{
				// The null name and both false filters reach all the actor's scenes. This one is
				// not playing back yet, so CancelScene has nothing to stop in it.
				manager->CancelActorScenes(actor, false, false, nullptr);
			}
			else if (manager)
			{
				manager->PauseActorScenes(actor, false);
				// Remembered so that FinishScene resumes the paused scenes when this one ends;
				// cancelled scenes need no such note.
				m_bInterruptedActorsScenes = true;
			}
		}
		actor->AddActiveScene(m_pChoreoScene);
	}
	return true;
}

// One frame of the scene, called by the scene manager. The order matters: a finished interruption,
// a pending load and a delayed start are dealt with first, and only a scene that is then playing
// and not paused takes a step.
void CSceneEntity::AdvanceScene(float frameTime)
{
	CheckInterruptFinished();
	if (m_bAsyncVCDLoadPending)
	{
		RequestAsyncLoad(SceneFileName());
		return;
	}
	// There is no return after this, so a scene that manages to start here takes its first step in
	// the same frame.
	if (m_bWaitingForActor || m_bWaitingForInterrupt)
		BeginPlayback();
	if (!m_pChoreoScene || !m_bIsPlayingBack)
		return;
	if (m_bPaused)
	{
		UpdateWhilePaused();
		return;
	}

	m_flFrameTime = frameTime;
	m_pChoreoScene->SetSoundLatency(SoundLatency());
	// The step runs at the present time and the clock moves afterwards, so events at time 0 are
	// not missed. With frames of 0.05 seconds the steps run at 0, 0.05, 0.1 and so on.
	m_pChoreoScene->Advance(m_flCurrentTime);
	// An event of the step may have ended or replaced the scene.
	if (!m_pChoreoScene || !m_bIsPlayingBack)
		return;

	// The step itself paused the scene. The clock takes the time the scene data stopped at,
	// without adding the frame, so playback goes on from the pause point.
	if (m_bPaused)
	{
		SetSceneTime(m_pChoreoScene->CurrentTime());
		return;
	}
	SetSceneTime(m_flCurrentTime + frameTime);
	if (m_pChoreoScene->IsFinished())
	{
		// A natural end: not cancelled, and completion may be fired. Only this path sends the
		// actors back to idle.
		FinishScene(false, true);
		ReturnActorsToIdle();
	}
}

// Decides each frame whether a pause is over. A pause by input lasts until a Resume or until its
// resume scene is gone, an automated pause lasts for its delay, and any other pause ends when the
// scene's waiting events have finished. A pause by an interrupting scene is left to
// CheckInterruptFinished.
void CSceneEntity::UpdateWhilePaused()
{
	if (!m_pChoreoScene || m_bInterrupted)
		return;
	if (m_bPausedViaInput)
	{
		// While the resume scene entity exists its handle is not null and the pause goes on. Once
		// it is gone, the code below ends the pause.
		if (!m_bWaitingForResumeScene || m_hWaitingForThisResumeScene.Get())
			return;
		m_bWaitingForResumeScene = false;
	}

	if (m_bAutomated)
	{
		// Counts the global frame time, not the clamped one given to AdvanceScene. With a delay of
		// 2 and frames of 0.1 seconds the action comes after about 20 frames.
		m_flAutomationTime += gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
		if (m_flAutomationDelay > 0.0f && m_flAutomationTime < m_flAutomationDelay)
			return;
		switch (m_nAutomatedAction)
		{
		case SCENE_ACTION_CANCEL:
			LogScenePrintf("%s : Automatically canceling playback\n", SceneFileName());
			CancelScene();
			break;
		case SCENE_ACTION_RESUME:
			LogScenePrintf("%s : Automatically resuming playback\n", SceneFileName());
			ResumeScene();
			break;
		default:
			LogScenePrintf("%s : Unknown action %i, automatically resuming playback\n", SceneFileName(),
				m_nAutomatedAction);
			ResumeScene();
			break;
		}
	}
	else
	{
		if (!m_pChoreoScene->AreWaitingEventsFinished())
			return;
		// Reached with a Cancel action when the section gave no positive delay: the cancel then
		// waits for the events and not for a timer.
		if (m_nAutomatedAction == SCENE_ACTION_CANCEL)
		{
			LogScenePrintf("%s : PauseThink canceling playback\n", SceneFileName());
			CancelScene();
		}
		else
		{
			ResumeScene();
		}
	}
	// Reached only when the pause has ended one way or the other; the settings are wiped so that
	// the next pause starts without them.
	m_bAutomated = false;
	m_nAutomatedAction = SCENE_ACTION_UNKNOWN;
	m_flAutomationTime = 0.0f;
	m_flAutomationDelay = 0.0f;
	m_bPausedViaInput = false;
}

void CSceneEntity::PauseScene()
{
	if (!m_bIsPlayingBack || m_bPaused)
		return;
	SetPaused(true);
}

void CSceneEntity::ResumeScene()
{
	// A paused scene whose data is gone stays as it is, since there is nothing to resume.
	if (!m_bIsPlayingBack || !m_bPaused || !m_pChoreoScene)
		return;
	m_pChoreoScene->ResumeAfterSection();
	SetPaused(false);
	m_bPausedViaInput = false;
}

void CSceneEntity::CancelScene()
{
	// A scene whose file is still loading can be cancelled too. Clearing the pending flag stops
	// AdvanceScene from asking for the file again.
	if (!m_bIsPlayingBack && !m_bAsyncVCDLoadPending)
		return;
	m_bAsyncVCDLoadPending = false;
	// Stopped before the output fires, so whatever reacts to the output finds the scene no longer
	// playing, and a second cancel returns at once.
	SetPlayingBack(false);
	SetPaused(false);
	m_OnCanceled.FireWithoutValue(this, this);
	LogScenePrintf("%s : %8.2f:  canceled\n", SceneFileName(), m_flCurrentTime);
	// Ends the actors' events as cancelled and holds back the completion output.
	FinishScene(true, false);
}

void CSceneEntity::FinishScene(bool canceled, bool fireCompletion)
{
	if (!m_pChoreoScene)
		return;
	LogScenePrintf("%s : %8.2f:  finished\n", SceneFileName(), m_flCurrentTime);

	// Scenes that this one interrupted are told first and may resume at once. The list is emptied
	// afterwards, so a later run of this scene does not notify them again.
	for (int i = 0; i < m_hNotifySceneCompletion.Count(); i++)
	{
		if (CSceneEntity *scene = m_hNotifySceneCompletion[i].Get())
			scene->NoteInterruptSceneFinished(this);
	}
	m_hNotifySceneCompletion.Purge();

	m_pChoreoScene->ResetPlayback(true, 0.0f, 0.0f);
	SetPlayingBack(false);
	SetPaused(false);
	SetSceneTime(0.0f);
	ResetInterruptState();

	// When a stop point has already fired the completion output, it is not fired a second time.
	if (fireCompletion && !m_bCompletedEarly)
		m_OnCompletion.FireWithoutValue(this, this);

	EndActorSceneEvents(m_pChoreoScene, canceled);

	// The scene data is tested on every pass, so the loop ends if a call inside it drops the data.
	for (int i = 0; m_pChoreoScene && i < m_pChoreoScene->ActorCount(); i++)
	{
		CBaseFlex *actor = FindActorByIndex(i);
		if (!actor)
			continue;
		actor->RemoveActiveScene(m_pChoreoScene);
		if (m_bInterruptedActorsScenes)
		{
			// Gives back what CheckActorsAvailable paused under the interrupt policy.
			if (CSceneManager *manager = SceneManagerEntity())
				manager->QueueActorScenesResume(actor, false);
		}
	}
}

void CSceneEntity::ReturnActorsToIdle()
{
	if (!m_pChoreoScene)
		return;
	for (int i = 0; i < m_pChoreoScene->ActorCount(); i++)
	{
		CBaseFlex *actor = FindActorByIndex(i);
		// Non-player characters are skipped; other actors are put straight into an idle sequence
		// from its first frame.
		if (!actor || actor->IsNonPlayerCharacter())
			continue;
		actor->ResetSequence(actor->SelectWeightedSequence(ACT_IDLE));
		actor->m_flCycle = 0.0f;
		// The cycle was written directly, so the change has to be reported for it to be networked.
		actor->NoteNetworkVarChanged(&actor->m_flCycle);
	}
}

// Plays the resume scene first and leaves this scene paused, with m_bWaitingForResumeScene set for
// UpdateWhilePaused to act on. If there is nothing to play, or it would last no time, the scene
// resumes at once.
void CSceneEntity::ResumeThroughResumeScene()
{
	if (!m_iszResumeSceneFile || !m_iszResumeSceneFile[0])
	{
		ResumeScene();
		return;
	}
	// A name with ".vcd" anywhere in it, in upper or lower case, is taken as a scene file; other
	// names go on to the concept lookup.
	if (V_FindNoCase(m_iszResumeSceneFile, ".vcd"))
	{
		CHandle<CBaseEntity> handle;
		PlayInstancedScene(nullptr, m_iszResumeSceneFile, &handle, 0.0f, false, nullptr);
		m_hWaitingForThisResumeScene = handle;
		CSceneEntity *resume = dynamic_cast<CSceneEntity *>(handle.Get());
		if (resume && resume->EstimateDuration() != 0.0f)
		{
			m_bWaitingForResumeScene = true;
			return;
		}
	}
	// A response concept (or a resume scene that lasts no time): the first
	// actor's response for it, played as an instanced scene.
	CAI_BaseActor *actor = dynamic_cast<CAI_BaseActor *>(FindActorByIndex(0));
	if (actor && actor->GetExpresser())
	{
		if (AI_Response *response = actor->GetExpresser()->FindConceptResponse(m_iszResumeSceneFile, nullptr))
		{
			char sceneName[256];
			// The name is copied out before the response is deleted, because its text may go with
			// it.
			V_CopyString(sceneName, response->GetResponse(), sizeof(sceneName));
			delete response;
			CHandle<CBaseEntity> handle;
			const float duration = PlayInstancedScene(nullptr, sceneName, &handle, 0.0f, false, nullptr);
			m_hWaitingForThisResumeScene = handle;
			// A duration of 0 means there is nothing to wait for, so control falls through to the
			// plain resume.
			if (duration != 0.0f)
			{
				m_bWaitingForResumeScene = true;
				return;
			}
		}
	}
	ResumeScene();
}

// ---------------------------------------------------------------------------
// Interrupts.

void CSceneEntity::ResetInterruptState()
{
	m_nInterruptCount = 0;
	m_bInterrupted = false;
	m_hInterruptScene.Set(nullptr);
}

// Called each frame and also when the interrupting scene reports its end. An interrupting scene
// that no longer exists counts as finished, so its removal cannot leave this scene paused for
// good.
void CSceneEntity::CheckInterruptFinished()
{
	if (!m_bInterrupted)
		return;
	if (m_hInterruptScene.Get() && !m_bInterruptSceneFinished)
		return;
	m_bInterrupted = false;
	m_hInterruptScene.Set(nullptr);
	ResumeScene();
}

bool CSceneEntity::TryInterruptBy(CSceneEntity *other)
{
	// Allowed only inside an interruptable stretch, and by one scene at a time; a second one is
	// refused while the first still holds this scene.
	if (m_nInterruptCount < 1 || m_bInterrupted || !other)
		return false;
	m_bInterrupted = true;
	m_hInterruptScene.Set(other);
	// Signing up as a listener makes the other scene's FinishScene call NoteInterruptSceneFinished
	// here.
	other->AddCompletionListener(this);
	PauseScene();
	return true;
}

void CSceneEntity::NoteInterruptSceneFinished(CSceneEntity *)
{
	m_bInterruptSceneFinished = true;
	CheckInterruptFinished();
}

void CSceneEntity::OnInterruptStart(CChoreoScene *, CChoreoEvent *)
{
	if (m_bRestoringPlayback)
		return;
	if (m_bCancelAtNextInterrupt)
	{
		// The request is used up by the first interrupt point reached, and the scene ends there
		// without counting it.
		m_bCancelAtNextInterrupt = false;
		LogScenePrintf("%s : cancelled via interrupt\n", SceneFileName());
		CancelScene();
		return;
	}
	// A count and not a flag, so stretches may overlap: after two starts and one end it is 1 and
	// the scene can still be interrupted.
	m_nInterruptCount++;
}

void CSceneEntity::OnInterruptEnd(CChoreoScene *, CChoreoEvent *)
{
	if (m_bRestoringPlayback)
		return;
	// Never goes below 0, so an end without a counted start does no harm to the next stretch.
	if (m_nInterruptCount > 0)
		m_nInterruptCount--;
}

void CSceneEntity::CancelIfActorInvolved(CBaseEntity *actor)
{
	// Before the file is loaded the scene's actors are unknown, so the actor is only put on
	// m_hRemoveActorList.
	if (m_bAsyncVCDLoadPending)
	{
		LogScenePrintf("%s : requesting cancel during async load for '%s'\n", SceneFileName(),
			actor ? GetDebugLabel(actor) : "NULL");
		CHandle<CBaseFlex> handle;
		handle.Set(dynamic_cast<CBaseFlex *>(actor));
		m_hRemoveActorList.AddToTail(handle);
		return;
	}
	if (UsesActor(actor))
	{
		LogScenePrintf("%s : cancelled for '%s'\n", SceneFileName(), actor ? GetDebugLabel(actor) : "NULL");
		CancelScene();
	}
}

// ---------------------------------------------------------------------------
// Scene-level events.

void CSceneEntity::OnSectionPause(CChoreoScene *, const char *parameters)
{
	if (m_bRestoringPlayback)
		return;
	PauseScene();
	// Marks this as the scene's own pause, so UpdateWhilePaused may end it without a Resume input.
	// Settings of an earlier section are cleared, as the parameters below may be absent.
	m_bPausedViaInput = false;
	m_bAutomated = false;
	m_nAutomatedAction = SCENE_ACTION_UNKNOWN;
	m_flAutomationDelay = 0.0f;
	m_flAutomationTime = 0.0f;

	if (!parameters || !engine)
		return;
	char token[1024];
	// The parameters are read as up to three words, such as "automate Cancel 2.5": cancel after
	// 2.5 seconds of pause. If the first word differs, the pause simply waits for the scene's
	// events.
	const char *text = engine->ParseFile(parameters, token, sizeof(token));
	if (V_CompareNoCase(token, "automate") != 0)
		return;
	text = engine->ParseFile(text, token, sizeof(token));
	if (V_CompareNoCase(token, "Cancel") == 0)
		m_nAutomatedAction = SCENE_ACTION_CANCEL;
	else if (V_CompareNoCase(token, "Resume") == 0)
		m_nAutomatedAction = SCENE_ACTION_RESUME;
	else
		return;
	engine->ParseFile(text, token, sizeof(token));
	m_flAutomationDelay = static_cast<float>(atof(token));
	// Without a positive delay the chosen action is kept but the timer stays off: "automate Cancel
	// 0" cancels when the waiting events have finished.
	if (m_flAutomationDelay > 0.0f)
	{
		m_bAutomated = true;
		m_flAutomationTime = 0.0f;
	}
}

void CSceneEntity::OnStopPoint(CChoreoScene *, const char *)
{
	if (m_bCompletedEarly)
	{
		Warning("Scene '%s' with two stop point events!\n", SceneFileName());
		return;
	}
	// Completion is reported here while the scene plays on; the flag keeps FinishScene from
	// reporting it again. BeginPlayback clears it for the next run.
	m_bCompletedEarly = true;
	m_OnCompletion.FireWithoutValue(this, this);
}

void CSceneEntity::OnLoopEvent(CChoreoScene *scene, CChoreoEvent *event)
{
	if (m_bRestoringPlayback || !scene || !event)
		return;
	const float target = static_cast<float>(atof(event->Parameters()));
	// A loop count of -1 repeats without end. Otherwise each jump uses up one: with 2 remaining
	// the scene jumps back twice and plays past the event the third time.
	if (event->LoopCount() != -1)
	{
		if (event->RemainingLoops() < 1)
			return;
		event->SetRemainingLoops(event->RemainingLoops() - 1);
	}
	// Both clocks must move. AdvanceScene steps the scene data from m_flCurrentTime, so without
	// the second line the next step would run at the old time.
	scene->JumpToTime(target);
	SetSceneTime(target);
}

// ---------------------------------------------------------------------------
// Speech prefetch.

void CSceneEntity::CollectSpeechSounds(CChoreoScene *scene, CUtlVector<SpeechSound> &sounds, float offset)
{
	if (!scene)
		return;
	for (int i = 0; i < scene->EventCount(); i++)
	{
		CChoreoEvent *event = scene->EventAt(i);
		if (!event)
			continue;
		if (event->EventType() == CChoreoEvent::SPEAK)
		{
			// The sound name is settled in stages, a later one replacing an earlier: the event's
			// parameters, the caption token of a master caption, and with a single client the name
			// chosen for that player.
			SpeechSound sound;
			V_CopyString(sound.name, event->Parameters(), sizeof(sound.name));
			char token[64];
			if (event->CaptionType() == CChoreoEvent::CC_MASTER && event->PlaybackCaptionToken(token, sizeof(token)))
				V_CopyString(sound.name, token, sizeof(sound.name));
			if (gpGlobals && gpGlobals->m_nMaxClients == 1)
			{
				if (CBaseEntity *player = UTIL_PlayerAtIndex(1))
				{
					char name[512];
					// No sound for this player means there is nothing to prefetch, so the event is
					// left out.
					if (!SoundNameForPlayer(event, player, name, sizeof(name)))
						continue;
					V_CopyString(sound.name, name, sizeof(sound.name));
				}
			}
			// The offset puts a subscene's lines on the outer scene's clock: a line at 1.5 in a
			// subscene that starts at 4 is sorted at 5.5.
			sound.time = event->StartTime() + offset;
			// Ordered by start time, later equal times after earlier ones.
			int at = sounds.Count();
			while (at > 0 && sounds[at - 1].time > sound.time)
				at--;
			sounds.InsertAt(at, sound);
		}
		else if (event->EventType() == CChoreoEvent::SUBSCENE && !scene->IsSubScene() && !event->SubScene())
		{
			// Loaded here and attached to the event, so a later pass does not load it again. The
			// load blocks until the file is in.
			CChoreoScene *subScene = LoadSceneBlocking(event->Parameters());
			if (!subScene)
				continue;
			// Must be set before the recursive call: scenes marked this way load no subscenes of
			// their own, which keeps the nesting to one level.
			subScene->SetSubScene(true);
			subScene->SetEventCallback(this);
			subScene->SetPrintFunction(LogSceneText);
			event->SetSubScene(subScene);
			CollectSpeechSounds(subScene, sounds, event->StartTime());
		}
	}
}

void CSceneEntity::PrefetchSpeechSounds(const CUtlVector<SpeechSound> &sounds)
{
	for (int i = 0; i < sounds.Count(); i++)
		CBaseEntity::PrefetchSoundWaves(sounds[i].name);
}

void CSceneEntity::PrefetchAnimationBlocks(CChoreoScene *scene)
{
	if (!scene)
		return;
	const int spew = scene_async_prefetch_spew.GetInt();
	// Each scene actor is looked up once for the whole walk.
	std::map<CChoreoActor *, CBaseFlex *> actors;
	int resident = 0;
	int checked = 0;
	for (int i = 0; i < scene->EventCount(); i++)
	{
		CChoreoEvent *event = scene->EventAt(i);
		// Only gestures and sequences with an actor name an animation of that actor's model.
		if (!event || !event->Actor() ||
			(event->EventType() != CChoreoEvent::GESTURE && event->EventType() != CChoreoEvent::SEQUENCE))
			continue;
		auto found = actors.find(event->Actor());
		if (found == actors.end())
			found = actors.emplace(event->Actor(), FindActorForChoreoActor(event->Actor())).first;
		// A failed lookup is stored as null too, so a missing actor is not searched for again at
		// every event.
		CBaseFlex *actor = found->second;
		if (!actor)
			continue;
		const int sequence = actor->FindSequenceByName(event->Parameters());
		StudioModelHeader *model = actor->StudioHeader();
		// Skips names the model does not have, models that are not ready, and indices outside the
		// sequence table, which is read next.
		if (sequence < 0 || !model || !model->HasVirtualModelReady() || sequence >= model->SequenceCount())
			continue;
		const StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
		// Asking for an animation's frames starts loading its block when it
		// is not in memory yet.
		for (int row = 0; row < desc.m_nGroupSize[1]; row++)
		{
			for (int column = 0; column < desc.m_nGroupSize[0]; column++)
			{
				const StudioAnimDesc &animation = model->AnimationDescAt(desc.AnimIndex(column, row));
				// This call is what starts the load, so it is made whatever the spew setting is;
				// the setting governs only the messages.
				const bool present = animation.FrameData() != nullptr;
				++checked;
				if (present)
					++resident;
				if (spew == 0)
					continue;
				Msg("%s checking block %d\n", model->Name(), animation.m_nAnimBlock);
				if (!present)
					Msg("%s:%s[%i:%i] async load\n", model->Name(), animation.Name(), row, column);
				else if (spew >= 2)
					Msg("%s:%s[%i:%i] was resident\n", model->Name(), animation.Name(), row, column);
			}
		}
	}
	// The count tells how many animations were in memory when asked for; an animation used by
	// several events is counted each time.
	if (spew != 0 && checked > 0)
		Msg("%d of %d animations resident\n", resident, checked);
}
