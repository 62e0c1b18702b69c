/*
 * Runs scenes that are created on demand and remove their entity when they end. PlayInstancedScene
 * starts one from a scene file and InstancedAutoGeneratedSoundScene one for a single sound; both
 * fill in owner and names before the spawn, then activate the entity and begin playback. After
 * that AdvanceScene moves the choreography on by one step per call, until the scene finishes or
 * its owner is gone. Apart from StopSceneEntity, which works on a handle, the service functions at
 * the end pass their requests to the scene manager.
 */
#include "server/scenes/instancedscene.h"

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default.h"
#include "server/ai/ai_schedule.h"
#include "server/animation/baseflex.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/entity/responsecriteria.h"
#include "server/core/level/entityfactory.h"
#include "server/core/save/datadesc.h"
#include "server/core/util/entityutils.h"
#include "server/scenes/scenelog.h"
#include "server/scenes/scenemanager.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(instanced_scripted_scene, CInstancedSceneEntity);

BEGIN_DATADESC(CInstancedSceneEntity)
	DEFINE_FIELD(m_hOwner, FIELD_EHANDLE),
	DEFINE_FIELD(m_bHadOwner, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flPostSpeakDelay, FIELD_FLOAT),
	DEFINE_ARRAY(m_szInstanceFilename, FIELD_CHARACTER, 128),
	DEFINE_FIELD(m_bIsBackground, FIELD_BOOLEAN),
END_DATADESC()

// ---------------------------------------------------------------------------
// The scene generated from one sound.

CChoreoScene *CSceneEntity::GenerateSceneForSound(CBaseFlex *actor, const char *soundName)
{
	const char *sound = soundName ? soundName : "";
	const float duration = CBaseEntity::LookupSoundDuration(sound, actor ? actor->GetModelPath() : "");
	// Written as a negation so that a duration that is not a number fails too, along with zero and
	// negative ones.
	if (!(duration > 0.0f))
	{
		Warning("CSceneEntity::GenerateSceneForSound:  Couldn't determine duration of %s\n", sound);
		return nullptr;
	}
	CChoreoScene *scene = new CChoreoScene(this);
	scene->SetPrintFunction(LogSceneText);
	CChoreoActor *sceneActor = scene->NewActor();
	CChoreoChannel *channel = scene->NewChannel();
	CChoreoEvent *event = scene->NewEvent();
	if (!sceneActor || !channel || !event)
	{
		Warning("CSceneEntity::GenerateSceneForSound:  Alloc of actor, channel, or event failed!!!\n");
		delete scene;
		return nullptr;
	}
	sceneActor->SetName("!self");
	sceneActor->SetActive(true);
	channel->SetName(SceneFileName());
	channel->SetActor(sceneActor);
	sceneActor->AddChannel(channel);
	event->SetEventType(CChoreoEvent::SPEAK);
	event->SetName(sound);
	event->SetParameters(sound);
	// The one event covers the whole sound: a sound of 2.5 seconds gives an event from 0 to 2.5,
	// before the times are snapped.
	event->SetStartTime(0.0f);
	event->SetUsingRelativeTag(false);
	event->SetEndTime(duration);
	event->SnapTimes();
	channel->AddEvent(event);
	event->SetChannel(channel);
	event->SetActor(sceneActor);
	return scene;
}

// ---------------------------------------------------------------------------
// CInstancedSceneEntity.

bool CInstancedSceneEntity::OnSceneDataLoaded(const char *fileName, bool binary, size_t size, const void *data)
{
	// The base class goes first because the scene may not exist before it has handled the data.
	// The flag is then copied from the entity, which also covers data that arrives after
	// PlayInstancedScene has set it.
	const bool result = BaseClass::OnSceneDataLoaded(fileName, binary, size, data);
	if (m_pChoreoScene)
		m_pChoreoScene->SetBackground(m_bIsBackground);
	return result;
}

// The saved m_bHadOwner tells a scene that never had an owner from one whose owner did not come
// back. Only the latter is removed, before the base class does any restore work on it.
void CInstancedSceneEntity::AfterRestore()
{
	if (m_bHadOwner && !m_hOwner.Get())
	{
		UTIL_RemoveEntity(this);
		return;
	}
	if (m_pChoreoScene)
		m_pChoreoScene->SetBackground(m_bIsBackground);
	BaseClass::AfterRestore();
}

// A scene that is loading, paused or unfinished returns early and keeps the entity; every other
// path ends in its removal, including a scene that is not playing and one whose owner has gone.
void CInstancedSceneEntity::AdvanceScene(float frameTime)
{
	CheckInterruptFinished();
	if (m_bAsyncVCDLoadPending)
	{
		RequestAsyncLoad(SceneFileName());
		return;
	}
	if (m_pChoreoScene && m_bIsPlayingBack && (!m_bHadOwner || m_hOwner.Get()))
	{
		if (m_bPaused)
		{
			UpdateWhilePaused();
			return;
		}
		m_pChoreoScene->SetSoundLatency(SoundLatency());
		// The scene is advanced to the present time before the clock moves, so the first call from
		// time 0 with a 0.1 second frame handles time 0, and the next 0.1.
		m_pChoreoScene->Advance(m_flCurrentTime);
		SetSceneTime(m_flCurrentTime + frameTime);
		if (m_pChoreoScene && !m_pChoreoScene->IsFinished())
			return;
		FinishScene(false, false);
	}
	UTIL_RemoveEntity(this);
}

// Lets movement and facing events through only for an NPC that is in the generic scene schedule,
// or whose current schedule can be broken by the idle interrupt. An actor that is not an NPC is
// refused silently, while a refused NPC is logged.
bool CInstancedSceneEntity::ActorTakesMovement(CBaseFlex *actor)
{
	CAI_BaseNPC *npc = actor && actor->IsNonPlayerCharacter() ? dynamic_cast<CAI_BaseNPC *>(actor) : nullptr;
	if (!npc)
		return false;
	if (npc->IsCurrentSchedule(SCHED_SCENE_GENERIC, false) || npc->IsCurrentSchedule(SCHED_SCENE_GENERIC, true))
		return true;
	if (npc->GetCurSchedule() && npc->GetCurSchedule()->HasInterrupt(COND_IDLE_INTERRUPT))
		return true;
	LogScenePrintf("%s : event suppressed\n", SceneFileName());
	return false;
}

void CInstancedSceneEntity::OnMoveToStart(CChoreoScene *scene, CBaseFlex *actor, CBaseEntity *target,
	CChoreoEvent *event)
{
	if (ActorTakesMovement(actor))
		BaseClass::OnMoveToStart(scene, actor, target, event);
}

// The test is made again here, so it depends on the schedule at the end of the move and not on
// whether the start was let through.
void CInstancedSceneEntity::OnMoveToEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	if (ActorTakesMovement(actor))
		BaseClass::OnMoveToEnd(scene, actor, event);
}

void CInstancedSceneEntity::OnFaceStart(CChoreoScene *scene, CBaseFlex *actor, CBaseEntity *target,
	CChoreoEvent *event)
{
	if (ActorTakesMovement(actor))
		BaseClass::OnFaceStart(scene, actor, target, event);
}

void CInstancedSceneEntity::OnFaceEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event)
{
	if (ActorTakesMovement(actor))
		BaseClass::OnFaceEnd(scene, actor, event);
}

// An NPC owner is the answer for whatever name is asked, and the result is null if that owner is
// not a CBaseFlex. The search by name serves scenes without an NPC owner.
CBaseFlex *CInstancedSceneEntity::FindActorByName(const char *name)
{
	CBaseEntity *owner = m_hOwner.Get();
	if (owner && owner->IsNonPlayerCharacter())
		return dynamic_cast<CBaseFlex *>(owner);
	return dynamic_cast<CBaseFlex *>(FindSceneEntityByName(name, nullptr, true, false));
}

// Unlike the actor search, this one uses the name: the owner NPC resolves it first, and the
// general search follows if that finds nothing.
CBaseEntity *CInstancedSceneEntity::FindEntityViaOwner(const char *name)
{
	CBaseEntity *owner = m_hOwner.Get();
	if (owner && owner->IsNonPlayerCharacter())
	{
		if (CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(owner))
		{
			if (CBaseEntity *found = npc->ResolveSceneTargetName(name, nullptr))
				return found;
		}
	}
	return FindSceneEntityByName(name, nullptr, false, false);
}

// ---------------------------------------------------------------------------
// Services.

namespace
{
CInstancedSceneEntity *CreateInstancedScene()
{
	return dynamic_cast<CInstancedSceneEntity *>(
		CBaseEntity::CreateUnspawned("instanced_scripted_scene", Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), nullptr));
}

float FinishStart(CInstancedSceneEntity *scene, CHandle<CBaseEntity> *outHandle)
{
	if (outHandle)
		outHandle->Set(scene);
	return scene->EstimateDuration();
}
} // namespace

float PlayInstancedScene(CBaseEntity *actor, const char *sceneFile, CHandle<CBaseEntity> *outHandle,
	float postSpeechDelay, bool background, AI_Response *response)
{
	CInstancedSceneEntity *scene = CreateInstancedScene();
	if (!scene)
		return 0.0f;
	if (actor)
		actor->ExpandGenderToken(sceneFile ? sceneFile : "", scene->m_szInstanceFilename,
			sizeof(scene->m_szInstanceFilename));
	else
		V_CopyString(scene->m_szInstanceFilename, sceneFile ? sceneFile : "", sizeof(scene->m_szInstanceFilename));
	// This points into the entity's own buffer, so it stays valid as long as the entity does; an
	// empty name becomes null.
	scene->m_iszSceneFile = scene->m_szInstanceFilename[0] ? scene->m_szInstanceFilename : nullptr;
	scene->m_hOwner.Set(actor);
	scene->m_bHadOwner = actor != nullptr;
	scene->SetPostSpeechDelay(postSpeechDelay);
	RunEntitySpawn(scene);
	scene->ActivateOnLevelStart();
	// Set after the spawn, so a scene already loaded by then has to be told directly; one loaded
	// later picks the flag up in OnSceneDataLoaded.
	scene->m_bIsBackground = background;
	if (scene->GetScene())
		scene->GetScene()->SetBackground(background);
	scene->BeginPlayback();
	// A response's scene may be cut off when its actor leaves idle.
	if (response)
		scene->m_bBreakOnNonIdle = response->IsStopOnNonIdle();
	return FinishStart(scene, outHandle);
}

float InstancedAutoGeneratedSoundScene(CBaseEntity *actor, const char *soundName, CHandle<CBaseEntity> *outHandle)
{
	if (!actor)
	{
		Warning("InstancedAutoGeneratedSoundScene:  Expecting non-NULL pActor for sound %s\n",
			soundName ? soundName : "");
		return 0.0f;
	}
	CInstancedSceneEntity *scene = CreateInstancedScene();
	if (!scene)
		return 0.0f;
	V_FormatToBuffer(scene->m_szInstanceFilename, sizeof(scene->m_szInstanceFilename), "AutoGenerated(%s)",
		soundName ? soundName : "");
	scene->m_iszSceneFile = scene->m_szInstanceFilename;
	scene->m_hOwner.Set(actor);
	scene->m_bHadOwner = true;
	scene->m_bGenerated = true;
	scene->m_iszSoundName = soundName && soundName[0] ? MakePooledString(soundName) : nullptr;
	scene->m_hActor.Set(actor);
	scene->SpawnEntity();
	scene->ActivateOnLevelStart();
	scene->BeginPlayback();
	return FinishStart(scene, outHandle);
}

void StopSceneEntity(CBaseEntity *, CHandle<CBaseEntity> handle)
{
	if (CSceneEntity *scene = dynamic_cast<CSceneEntity *>(handle.Get()))
	{
		LogScenePrintf("%s : stop scripted scene\n", scene->SceneFileName());
		scene->CancelScene();
	}
}

void CancelActorScenes(CBaseEntity *actor, bool instancedOnly, bool breakOnNonIdleOnly, const char *sceneName)
{
	if (CSceneManager *manager = SceneManagerEntity())
		manager->CancelActorScenes(actor, instancedOnly, breakOnNonIdleOnly, sceneName);
}

void PauseActorScenes(CBaseEntity *actor, bool instancedOnly)
{
	if (CSceneManager *manager = SceneManagerEntity())
		manager->PauseActorScenes(actor, instancedOnly);
}

void ResumeActorScenes(CBaseEntity *actor, bool instancedOnly)
{
	if (CSceneManager *manager = SceneManagerEntity())
		manager->ResumeActorScenes(actor, instancedOnly);
}

void QueueActorScenesResume(CBaseEntity *actor, bool instancedOnly)
{
	if (CSceneManager *manager = SceneManagerEntity())
		manager->QueueActorScenesResume(actor, instancedOnly);
}

// Without a manager no scene can stand in the way, so the answer is true, where the queries below
// answer false.
bool ActorScenesInterruptable(CBaseEntity *actor)
{
	CSceneManager *manager = SceneManagerEntity();
	return manager ? manager->ActorScenesInterruptable(actor) : true;
}

bool ActorInScene(CBaseEntity *actor, bool ignoreInstanced)
{
	CSceneManager *manager = SceneManagerEntity();
	return manager && manager->ActorInScene(actor, ignoreInstanced);
}

bool IsRunningScriptedSceneAndNotPaused(CBaseEntity *actor, bool ignoreInstanced)
{
	CSceneManager *manager = SceneManagerEntity();
	return manager && manager->IsRunningScriptedSceneAndNotPaused(actor, ignoreInstanced);
}

bool ActorInSpeakingScene(CBaseEntity *actor, bool ignoreInstanced)
{
	CSceneManager *manager = SceneManagerEntity();
	return manager && manager->ActorInSpeakingScene(actor, ignoreInstanced);
}

void ReplayQueuedSceneSounds(CBaseEntity *)
{
	if (CSceneManager *manager = ExistingSceneManager())
		manager->ReplayQueuedSceneSounds();
}
