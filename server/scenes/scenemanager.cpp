/*
 * Runs a level's scenes from one think function and lets other code act on them by actor.
 * ThinkScenes hands the clamped frame time to AdvanceScene for the live entries of m_ActiveScenes,
 * and the queries and the pause, resume and cancel calls look actors up in that same list. Its
 * entries are handles, so a walk must expect some to be null. Speech queued during a restore waits
 * in m_QueuedRestoreSounds for ReplayQueuedSceneSounds. The scene list manager works apart from
 * this: it turns names into handles at level start, signs itself up with those entries, and
 * removes the earlier ones when one reports its start.
 */
#include "server/scenes/scenemanager.h"

#include <cstddef>
#include <cmath>
#include <cstring>

#include "engine/edict.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/baseflex.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/save/datadesc.h"
#include "server/core/util/entityutils.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/scenes/instancedscene.h"
#include "server/scenes/sceneentity.h"
#include "server/scenes/scenelog.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(scene_manager, CSceneManager);
REGISTER_ENTITY_FACTORY(logic_scene_list_manager, CSceneListManager);

namespace
{
// A handle and not a pointer, so it reads as null once the entity is gone and SceneManagerEntity
// then creates a new manager.
CHandle<CSceneManager> g_hSceneManager;

// The instancedOnly and ignoreInstanced filters rest on this run-time type test.
bool IsInstanced(CSceneEntity *scene)
{
	return dynamic_cast<CInstancedSceneEntity *>(scene) != nullptr;
}

const char *ActorLabel(CBaseEntity *actor)
{
	return actor ? CBaseEntity::GetDebugLabel(actor) : "NULL";
}
} // namespace

BEGIN_DATADESC(CSceneManager)
	DEFINE_CUSTOM_FIELD(m_ActiveScenes, GetHandleVectorSaveDataOps()),
END_DATADESC()

CSceneManager *SceneManagerEntity()
{
	if (CSceneManager *manager = g_hSceneManager.Get())
		return manager;
	CSceneManager *manager = dynamic_cast<CSceneManager *>(CreateEntityByName("scene_manager"));
	if (!manager)
		return nullptr;
	// Stored before SpawnEntity, so code that asks for the manager during the spawn gets this one
	// and does not create a second.
	g_hSceneManager.Set(manager);
	manager->SpawnEntity();
	return manager;
}

CSceneManager *ExistingSceneManager()
{
	return g_hSceneManager.Get();
}

int CSceneManager::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() | FCAP_DONT_SAVE;
}

void CSceneManager::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// Starting from the current time keeps the first frame time small. With the default of 0, a
	// manager made at time 300 would measure 300 seconds on its first think and move its scenes by
	// the full 0.1 cap.
	m_flLastThinkTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	ScheduleThink(m_flLastThinkTime);
}

void CSceneManager::ThinkScenes()
{
	g_bClientFlex = scene_clientflex.GetInt() != 0;
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// Scheduled before the early return below; otherwise one think with AI disabled would be the
	// manager's last.
	ScheduleThink(now + 0.001f);

	// Long frames are not caught up: after a gap of 0.25 seconds the scenes move on by 0.1. The
	// last think time is stored before the AI check, so time spent with AI disabled is not owed to
	// the scenes afterwards.
	float frameTime = now - m_flLastThinkTime;
	m_flLastThinkTime = now;
	if (frameTime > 0.1f)
		frameTime = 0.1f;

	if (CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI)
		return;

	bool anyGone = false;
	for (int i = 0; i < m_ActiveScenes.Count(); i++)
	{
		CSceneEntity *scene = m_ActiveScenes[i].Get();
		if (!scene)
		{
			// Dead handles are only noted here and taken out after the walk, so during the walk
			// the list changes through AdvanceScene alone.
			anyGone = true;
			continue;
		}
		const int count = m_ActiveScenes.Count();
		scene->AdvanceScene(frameTime);
		// A scene that removed itself shortened the list under this position.
		if (m_ActiveScenes.Count() < count)
			i--;
	}
	if (anyGone)
	{
		// Runs backwards so that a removal shifts only entries already looked at.
		for (int i = m_ActiveScenes.Count() - 1; i >= 0; i--)
		{
			if (!m_ActiveScenes[i].Get())
				m_ActiveScenes.Remove(i);
		}
	}
}

void CSceneManager::AddScene(CSceneEntity *scene)
{
	CHandle<CSceneEntity> handle;
	handle.Set(scene);
	// A scene may be listed just once, since a second entry would advance it twice per frame.
	if (scene && m_ActiveScenes.Find(handle) == -1)
		m_ActiveScenes.AddToTail(handle);
}

void CSceneManager::RemoveScene(CSceneEntity *scene)
{
	CHandle<CSceneEntity> handle;
	handle.Set(scene);
	const int index = m_ActiveScenes.Find(handle);
	if (index != -1)
		m_ActiveScenes.Remove(index);
}

// Shared body of PauseActorScenes and ResumeActorScenes. Scenes that are not playing back are
// passed over, so one still loading or waiting for its actors is not touched.
void CSceneManager::PauseOrResume(CBaseEntity *actor, bool instancedOnly, bool pause)
{
	for (int i = 0; i < m_ActiveScenes.Count(); i++)
	{
		CSceneEntity *scene = m_ActiveScenes[i].Get();
		if (!scene || !scene->m_bIsPlayingBack || (instancedOnly && !IsInstanced(scene)) || !scene->UsesActor(actor))
			continue;
		LogScenePrintf(pause ? "Pausing actor %s scripted scene: %s\n" : "Resuming actor %s scripted scene: %s\n",
			ActorLabel(actor), scene->SceneFileName());
		variant_t empty;
		// Goes through the entity's input handling and does not call PauseScene or ResumeScene
		// directly; the scene is its own activator and caller.
		scene->ReceiveInput(pause ? "Pause" : "Resume", scene, scene, empty, 0);
	}
}

void CSceneManager::PauseActorScenes(CBaseEntity *actor, bool instancedOnly)
{
	PauseOrResume(actor, instancedOnly, true);
}

void CSceneManager::ResumeActorScenes(CBaseEntity *actor, bool instancedOnly)
{
	PauseOrResume(actor, instancedOnly, false);
}

// Unlike ResumeActorScenes this sends no input. It takes only scenes that are paused in mid
// playback and resumes them by way of their resume scene, if they have one. FinishScene uses it to
// give back the scenes it had paused.
void CSceneManager::QueueActorScenesResume(CBaseEntity *actor, bool instancedOnly)
{
	for (int i = 0; i < m_ActiveScenes.Count(); i++)
	{
		CSceneEntity *scene = m_ActiveScenes[i].Get();
		if (!scene || (instancedOnly && !IsInstanced(scene)) || !scene->UsesActor(actor))
			continue;
		if (scene->m_bIsPlayingBack && scene->m_bPaused)
			scene->ResumeThroughResumeScene();
	}
}

bool CSceneManager::ActorScenesInterruptable(CBaseEntity *actor)
{
	for (int i = 0; i < m_ActiveScenes.Count(); i++)
	{
		CSceneEntity *scene = m_ActiveScenes[i].Get();
		if (!scene)
			continue;
		// Background scenes never block.
		if (scene->GetScene() && scene->GetScene()->IsBackground())
			continue;
		// One playing scene outside its interruptable stretch (count 0) is enough to refuse.
		// Scenes that have not started do not count, so a scene asking on its own behalf from
		// BeginPlayback is not blocked by itself.
		if (scene->UsesActor(actor) && scene->m_bIsPlayingBack && scene->m_nInterruptCount < 1)
			return false;
	}
	return true;
}

bool CSceneManager::ActorInScene(CBaseEntity *actor, bool ignoreInstanced)
{
	for (int i = 0; i < m_ActiveScenes.Count(); i++)
	{
		CSceneEntity *scene = m_ActiveScenes[i].Get();
		if (!scene || (ignoreInstanced && IsInstanced(scene)))
			continue;
		if (scene->m_bIsPlayingBack && scene->UsesActor(actor))
			return true;
	}
	return false;
}

bool CSceneManager::IsRunningScriptedSceneAndNotPaused(CBaseEntity *actor, bool ignoreInstanced)
{
	for (int i = 0; i < m_ActiveScenes.Count(); i++)
	{
		CSceneEntity *scene = m_ActiveScenes[i].Get();
		if (!scene || (ignoreInstanced && IsInstanced(scene)))
			continue;
		if (scene->m_bIsPlayingBack && !scene->m_bPaused && scene->UsesActor(actor))
			return true;
	}
	return false;
}

bool CSceneManager::ActorInSpeakingScene(CBaseEntity *actor, bool ignoreInstanced)
{
	for (int i = 0; i < m_ActiveScenes.Count(); i++)
	{
		CSceneEntity *scene = m_ActiveScenes[i].Get();
		if (!scene || (ignoreInstanced && IsInstanced(scene)))
			continue;
		// HasSpeechAhead belongs to the loaded scene data, hence the check of GetScene first.
		// Paused scenes count too, as their speech is still to come.
		if (scene->m_bIsPlayingBack && scene->UsesActor(actor) && scene->GetScene() &&
			scene->GetScene()->HasSpeechAhead())
			return true;
	}
	return false;
}

// Cancels the actor's scenes that pass the filters. A loaded scene can be asked at once whether it
// uses the actor; one whose file is still loading cannot, so for it the request goes to
// CancelIfActorInvolved, which notes the actor for later. A null or empty sceneName matches any
// scene.
void CSceneManager::CancelActorScenes(CBaseEntity *actor, bool instancedOnly, bool breakOnNonIdleOnly,
	const char *sceneName)
{
	const bool anyName = !sceneName || !sceneName[0];
	for (int i = 0; i < m_ActiveScenes.Count(); i++)
	{
		CSceneEntity *scene = m_ActiveScenes[i].Get();
		if (!scene || (instancedOnly && !IsInstanced(scene)) || (breakOnNonIdleOnly && !scene->m_bBreakOnNonIdle))
			continue;
		// The comparison is of the whole file name and case matters.
		const bool nameMatches = anyName || strcmp(sceneName, scene->SceneFileName()) == 0;
		if (!scene->m_bAsyncVCDLoadPending)
		{
			if (scene->UsesActor(actor) && nameMatches)
			{
				LogScenePrintf("%s : removed for '%s'\n", scene->SceneFileName(), ActorLabel(actor));
				scene->CancelScene();
			}
			continue;
		}
		// With a name given, a loading scene is left alone unless it is the one named, since its
		// file name is known before its actors are.
		if (!anyName)
		{
			if (nameMatches)
				scene->CancelIfActorInvolved(actor);
			continue;
		}
		LogScenePrintf("%s : removed during async load for '%s'\n", scene->SceneFileName(), ActorLabel(actor));
		scene->CancelIfActorInvolved(actor);
	}
}

void CSceneManager::QueueRestoredSceneSound(CBaseEntity *actor, const char *soundName, int soundLevel,
	float timeInThePast)
{
	// The new element is filled in place; the reference holds only until the vector grows again.
	// Names longer than 127 characters are cut, and a null name is stored as empty.
	QueuedSceneSound &sound = m_QueuedRestoreSounds[m_QueuedRestoreSounds.AddToTail()];
	sound.actor.Set(actor);
	V_CopyString(sound.soundName, soundName ? soundName : "", sizeof(sound.soundName));
	sound.soundLevel = soundLevel;
	sound.timeInThePast = timeInThePast;
}

void CSceneManager::ReplayQueuedSceneSounds()
{
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	for (int i = 0; i < m_QueuedRestoreSounds.Count(); i++)
	{
		const QueuedSceneSound &sound = m_QueuedRestoreSounds[i];
		CBaseEntity *actor = sound.actor.Get();
		// The age is held in seconds and the limit in milliseconds: a line begun 4 seconds ago
		// gives 4000 and is played, one begun 5 seconds ago gives 5000 and is dropped. A line
		// whose actor is gone is dropped as well.
		if (!actor || std::fabs(sound.timeInThePast * 1000.0f) > MAX_REPLAY_AGE_MS)
			continue;
		CPASAttenuationFilter filter(actor, 0.8f);
		EmitSoundParams params;
		params.m_nChannel = CHAN_VOICE;
		params.m_pSoundName = sound.soundName;
		params.m_flVolume = 1.0f;
		params.m_SoundLevel = sound.soundLevel;
		params.m_nFlags = 0;
		params.m_nPitch = 100;
		params.m_pOrigin = nullptr;
		params.m_flSoundTime = now - sound.timeInThePast;
		params.m_bEmitCloseCaption = true;
		CBaseEntity::EmitSound(filter, actor->EntityIndex(), params);
	}
	// Emptied whether or not the lines were played, so a later client activation does not repeat
	// them.
	m_QueuedRestoreSounds.Purge();
}

// ---------------------------------------------------------------------------
// The scene list manager.

BEGIN_DATADESC(CSceneListManager)
	DEFINE_CUSTOM_FIELD(m_hListManagers, GetHandleVectorSaveDataOps()),
	DEFINE_KEYFIELD(m_iszScenes[0], FIELD_STRING, "scene0"),
	DEFINE_KEYFIELD(m_iszScenes[1], FIELD_STRING, "scene1"),
	DEFINE_KEYFIELD(m_iszScenes[2], FIELD_STRING, "scene2"),
	DEFINE_KEYFIELD(m_iszScenes[3], FIELD_STRING, "scene3"),
	DEFINE_KEYFIELD(m_iszScenes[4], FIELD_STRING, "scene4"),
	DEFINE_KEYFIELD(m_iszScenes[5], FIELD_STRING, "scene5"),
	DEFINE_KEYFIELD(m_iszScenes[6], FIELD_STRING, "scene6"),
	DEFINE_KEYFIELD(m_iszScenes[7], FIELD_STRING, "scene7"),
	DEFINE_KEYFIELD(m_iszScenes[8], FIELD_STRING, "scene8"),
	DEFINE_KEYFIELD(m_iszScenes[9], FIELD_STRING, "scene9"),
	DEFINE_KEYFIELD(m_iszScenes[10], FIELD_STRING, "scene10"),
	DEFINE_KEYFIELD(m_iszScenes[11], FIELD_STRING, "scene11"),
	DEFINE_KEYFIELD(m_iszScenes[12], FIELD_STRING, "scene12"),
	DEFINE_KEYFIELD(m_iszScenes[13], FIELD_STRING, "scene13"),
	DEFINE_KEYFIELD(m_iszScenes[14], FIELD_STRING, "scene14"),
	DEFINE_KEYFIELD(m_iszScenes[15], FIELD_STRING, "scene15"),
	DEFINE_ARRAY(m_hScenes, FIELD_EHANDLE, CSceneListManager::MAX_SCENES),
	DEFINE_INPUTFUNC(FIELD_VOID, "Shutdown", InputShutdown),
END_DATADESC()

void CSceneListManager::ActivateOnLevelStart()
{
	// The base class's activation is called inside ResolveListedScenes, so it must not be called
	// here too.
	ResolveListedScenes();
}

void CSceneListManager::ResolveListedScenes()
{
	BaseClass::ActivateOnLevelStart();
	// After loading a saved game m_hScenes has come back through the data description; looking the
	// names up again is left out.
	if (gpGlobals && gpGlobals->m_eLoadType == MapLoad_LoadGame)
		return;
	for (int slot = 0; slot < MAX_SCENES; slot++)
	{
		const string_t name = m_iszScenes[slot];
		if (!name || !name[0])
			continue;
		// The search begins at the start of the entity list and takes the first entity of that
		// name.
		CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name);
		m_hScenes[slot].Set(entity);
		if (!entity)
		{
			Warning("%s(%s) could not find scene %d, named %s\n", GetDebugLabel(this), GetNetworkClassName(), slot,
				name);
		}
		else if (CSceneEntity *scene = dynamic_cast<CSceneEntity *>(entity))
		{
			// The entry now knows this list, so its BeginPlayback can report to
			// OnListedSceneStarted.
			scene->JoinListManager(this);
		}
		else if (CSceneListManager *list = dynamic_cast<CSceneListManager *>(entity))
		{
			list->JoinListManager(this);
		}
		else
		{
			Warning("%s(%s) found an entity that wasn't a logic_choreographed_scene or logic_scene_list_manager in "
					"slot %d, named %s\n",
				GetDebugLabel(this), GetNetworkClassName(), slot, name);
			// Cleared so that the later walks, which only test for a live handle, never meet an
			// entity of another type.
			m_hScenes[slot].Set(nullptr);
		}
	}
}

void CSceneListManager::OnListedSceneStarted(CBaseEntity *entry)
{
	bool found = false;
	// Walks from the last slot down. If the scene in slot 2 starts, it is found first and then
	// slots 1 and 0 are removed; slot 2 and the slots after it stay.
	for (int slot = MAX_SCENES - 1; slot >= 0; slot--)
	{
		CBaseEntity *listed = m_hScenes[slot].Get();
		if (!listed)
			continue;
		if (found)
			RemoveListedEntry(slot);
		else if (listed == entry)
			found = true;
	}
	// An entry that is not listed changes nothing, and the outer lists are not told.
	if (!found)
		return;
	// To an outer list this whole list is one entry, so a start in here also removes what comes
	// before this list there.
	for (int i = 0; i < m_hListManagers.Count(); i++)
	{
		if (CSceneListManager *outer = m_hListManagers[i].Get())
			outer->OnListedSceneStarted(this);
	}
}

void CSceneListManager::RemoveListedEntry(int slot)
{
	if (slot < 0 || slot >= MAX_SCENES)
		return;
	CBaseEntity *entity = m_hScenes[slot].Get();
	// A scene is removed directly, while a nested list first removes its own entries and then
	// itself. An empty slot fails both casts and does nothing.
	if (dynamic_cast<CSceneEntity *>(entity))
		UTIL_RemoveEntity(entity);
	else if (CSceneListManager *list = dynamic_cast<CSceneListManager *>(entity))
		list->RemoveListedScenes();
}

void CSceneListManager::RemoveListedScenes()
{
	for (int slot = 0; slot < MAX_SCENES; slot++)
	{
		if (m_hScenes[slot].Get())
			RemoveListedEntry(slot);
	}
	// The list goes last, after its slots have been read.
	UTIL_RemoveEntity(this);
}

void CSceneListManager::JoinListManager(CSceneListManager *manager)
{
	CHandle<CSceneListManager> handle;
	handle.Set(manager);
	// Joined once only, so one start is reported once to the same outer list.
	if (m_hListManagers.Find(handle) == -1)
		m_hListManagers.AddToTail(handle);
}

void CSceneListManager::InputShutdown(inputdata_t &)
{
	RemoveListedScenes();
}
