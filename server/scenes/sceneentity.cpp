/*
 * Carries a scene entity from spawn to the point where playback begins, and again through a
 * restored game. The parsed scene comes from an asynchronous request answered in
 * OnSceneDataLoaded, from a blocking load, or is generated for a sound; the entity owns it through
 * m_pChoreoScene, and DiscardScene detaches the actors before deleting it. Time, pause and playing
 * state are networked, so their setters report changes; code that writes such a field directly has
 * to mark the edict itself, as AfterRestore does. The inputs check the current state and then lead
 * into starting, pausing, resuming or cancelling.
 */
#include "server/scenes/sceneentity.h"

#include <cstddef>
#include <set>
#include <string>

#include "engine/icvar.h"
#include "engine/inetworkstringtable.h"
#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "server/ai/ai_baseactor.h"
#include "server/animation/baseflex.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/levellifecycle.h"
#include "server/core/net/serverclass.h"
#include "server/core/save/datadesc.h"
#include "game_shared/util/gamefiles.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/scenelog.h"
#include "server/scenes/scenemanager.h"
#include "game_shared/util/scenetokenprocessor.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "tier1/utlbytebuffer.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(logic_choreographed_scene, CSceneEntity);
REGISTER_ENTITY_FACTORY(scripted_scene, CSceneEntity);

namespace
{
// The names already reported missing.
std::set<std::string> &MissingScenes()
{
	// A static inside the function is built at its first use, so it does not depend on the order
	// in which global objects are constructed.
	static std::set<std::string> s_Missing;
	return s_Missing;
}
} // namespace

#define SCENE_OFFSET(field) static_cast<int>(offsetof(CSceneEntity, field))

// The scene index travels in 12 unsigned bits, which covers string table indices 0 to 4095.
BEGIN_SEND_TABLE(DT_SceneEntity)
	MakeSendPropInteger("m_nSceneStringIndex", SCENE_OFFSET(m_nSceneStringIndex), 4, 12, SPROP_UNSIGNED),
	MakeSendPropBool("m_bIsPlayingBack", SCENE_OFFSET(m_bIsPlayingBack), 1),
	MakeSendPropBool("m_bPaused", SCENE_OFFSET(m_bPaused), 1),
	MakeSendPropFloat("m_flForceClientTime", SCENE_OFFSET(m_flForceClientTime), 4, 32, 0, 0.0f),
	MakeSendPropGrowableVector("m_hActorList", SCENE_OFFSET(m_hActorList), sizeof(CHandle<CBaseFlex>),
		GrowableVectorEnsureCapacity<CHandle<CBaseFlex>>, CSceneEntity::MAX_NETWORKED_ACTORS,
		// Each element is an entity handle in its wire form (11 index bits,
		// 10 serial bits, all set for none), as the client decodes it: the
		// stored 32-bit value puts the serial above 12 index bits and never
		// resolves on the client.
		MakeSendPropEntityHandle("should_never_see_this", 0)),
END_SEND_TABLE(DT_SceneEntity)

IMPLEMENT_SERVER_CLASS_RECORD(CSceneEntity, DT_SceneEntity)

CServerClassRecord *CSceneEntity::GetNetworkClass()
{
	return &g_CSceneEntity_ServerClass;
}

// The parsed scene and its string table index are not saved. AfterRestore loads the file again and
// sets the index anew when the scene was playing, so the fields it relies on, such as the current
// time and the pause flag, have to stay in this table.
BEGIN_DATADESC(CSceneEntity)
	DEFINE_KEYFIELD(m_iszSceneFile, FIELD_STRING, "SceneFile"),
	DEFINE_KEYFIELD(m_iszResumeSceneFile, FIELD_STRING, "ResumeSceneFile"),
	DEFINE_FIELD(m_hWaitingForThisResumeScene, FIELD_EHANDLE),
	DEFINE_FIELD(m_bWaitingForResumeScene, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_iszTarget1, FIELD_STRING, "target1"),
	DEFINE_KEYFIELD(m_iszTarget2, FIELD_STRING, "target2"),
	DEFINE_KEYFIELD(m_iszTarget3, FIELD_STRING, "target3"),
	DEFINE_KEYFIELD(m_iszTarget4, FIELD_STRING, "target4"),
	DEFINE_KEYFIELD(m_iszTarget5, FIELD_STRING, "target5"),
	DEFINE_KEYFIELD(m_iszTarget6, FIELD_STRING, "target6"),
	DEFINE_KEYFIELD(m_iszTarget7, FIELD_STRING, "target7"),
	DEFINE_KEYFIELD(m_iszTarget8, FIELD_STRING, "target8"),
	DEFINE_FIELD(m_hTarget1, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTarget2, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTarget3, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTarget4, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTarget5, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTarget6, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTarget7, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTarget8, FIELD_EHANDLE),
	DEFINE_FIELD(m_bIsPlayingBack, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bPaused, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flForceClientTime, FIELD_FLOAT),
	DEFINE_FIELD(m_flCurrentTime, FIELD_FLOAT),
	DEFINE_FIELD(m_flFrameTime, FIELD_FLOAT),
	DEFINE_FIELD(m_bCancelAtNextInterrupt, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bAutomated, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nAutomatedAction, FIELD_INTEGER),
	DEFINE_FIELD(m_flAutomationDelay, FIELD_FLOAT),
	DEFINE_FIELD(m_flAutomationTime, FIELD_FLOAT),
	DEFINE_FIELD(m_bPausedViaInput, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bWaitingForActor, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bWaitingForInterrupt, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bInterruptedActorsScenes, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bBreakOnNonIdle, FIELD_BOOLEAN),
	DEFINE_CUSTOM_FIELD(m_hActorList, GetHandleVectorSaveDataOps()),
	DEFINE_CUSTOM_FIELD(m_hRemoveActorList, GetHandleVectorSaveDataOps()),
	DEFINE_FIELD(m_bAsyncVCDLoadPending, FIELD_BOOLEAN),
	DEFINE_OUTPUT(m_OnStart, "OnStart"),
	DEFINE_OUTPUT(m_OnCompletion, "OnCompletion"),
	DEFINE_OUTPUT(m_OnCanceled, "OnCanceled"),
	DEFINE_OUTPUT(m_OnTrigger1, "OnTrigger1"),
	DEFINE_OUTPUT(m_OnTrigger2, "OnTrigger2"),
	DEFINE_OUTPUT(m_OnTrigger3, "OnTrigger3"),
	DEFINE_OUTPUT(m_OnTrigger4, "OnTrigger4"),
	DEFINE_OUTPUT(m_OnTrigger5, "OnTrigger5"),
	DEFINE_OUTPUT(m_OnTrigger6, "OnTrigger6"),
	DEFINE_OUTPUT(m_OnTrigger7, "OnTrigger7"),
	DEFINE_OUTPUT(m_OnTrigger8, "OnTrigger8"),
	DEFINE_FIELD(m_nInterruptCount, FIELD_INTEGER),
	DEFINE_FIELD(m_bInterrupted, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hInterruptScene, FIELD_EHANDLE),
	DEFINE_FIELD(m_bCompletedEarly, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bInterruptSceneFinished, FIELD_BOOLEAN),
	DEFINE_CUSTOM_FIELD(m_hNotifySceneCompletion, GetHandleVectorSaveDataOps()),
	DEFINE_CUSTOM_FIELD(m_hListManagers, GetHandleVectorSaveDataOps()),
	DEFINE_FIELD(m_bGenerated, FIELD_BOOLEAN),
	DEFINE_FIELD(m_iszSoundName, FIELD_STRING),
	DEFINE_FIELD(m_hActor, FIELD_EHANDLE),
	DEFINE_FIELD(m_hActivator, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_BusyActor, FIELD_INTEGER, "busyactor"),
	DEFINE_KEYFIELD(m_iPlayerDeathBehavior, FIELD_INTEGER, "onplayerdeath"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Start", InputStartPlayback),
	DEFINE_INPUTFUNC(FIELD_VOID, "Pause", InputPausePlayback),
	DEFINE_INPUTFUNC(FIELD_VOID, "Resume", InputResumePlayback),
	DEFINE_INPUTFUNC(FIELD_VOID, "Cancel", InputCancelPlayback),
	DEFINE_INPUTFUNC(FIELD_VOID, "CancelAtNextInterrupt", InputCancelAtNextInterrupt),
	DEFINE_INPUTFUNC(FIELD_STRING, "InterjectResponse", InputInterjectResponse),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopWaitingForActor", InputStopWaitingForActor),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "Trigger", InputTriggerEvent),
	DEFINE_INPUTFUNC(FIELD_VOID, "ScriptPlayerDeath", InputScriptPlayerDeath),
END_DATADESC()

CSceneEntity::CSceneEntity()
	: m_iszSceneFile(nullptr), m_iszResumeSceneFile(nullptr), m_bWaitingForResumeScene(false),
	  m_iszTarget1(nullptr), m_iszTarget2(nullptr), m_iszTarget3(nullptr), m_iszTarget4(nullptr),
	  m_iszTarget5(nullptr), m_iszTarget6(nullptr), m_iszTarget7(nullptr), m_iszTarget8(nullptr),
	  m_bIsPlayingBack(false), m_bPaused(false), m_flForceClientTime(0.0f), m_flCurrentTime(0.0f),
	  m_flFrameTime(0.0f), m_bCancelAtNextInterrupt(false), m_bAutomated(false), m_nAutomatedAction(0),
	  m_flAutomationDelay(0.0f), m_flAutomationTime(0.0f), m_bPausedViaInput(false), m_bWaitingForActor(false),
	  m_bWaitingForInterrupt(false), m_bInterruptedActorsScenes(false), m_bBreakOnNonIdle(false),
	  m_bAsyncVCDLoadPending(false), m_bSceneFileMissing(false), m_pChoreoScene(nullptr), m_nSceneStringIndex(0),
	  m_pSoundMixAheadVar(nullptr), m_nInterruptCount(0), m_bInterrupted(false), m_bCompletedEarly(false),
	  m_bInterruptSceneFinished(false), m_bRestoringPlayback(false), m_bGenerated(false), m_iszSoundName(nullptr),
	  m_BusyActor(SCENE_BUSYACTOR_DEFAULT), m_iPlayerDeathBehavior(0)
{
	SetSceneTime(0.0f);
	// Looked up once and kept for SoundLatency, which falls back to 0.1 seconds when the pointer
	// is null.
	m_pSoundMixAheadVar = g_pCVar ? g_pCVar->FindVar("snd_mixahead") : nullptr;
}

CSceneEntity::~CSceneEntity()
{
	delete m_pChoreoScene;
	m_pChoreoScene = nullptr;
}

// ---------------------------------------------------------------------------
// Engine hooks.

void CSceneEntity::SpawnEntity()
{
	PrecacheAssets();
}

void CSceneEntity::PrecacheAssets()
{
	// A generated scene is made from a sound name in ActivateOnLevelStart, so it has no scene file
	// to precache.
	if (m_bGenerated || !m_iszSceneFile || !m_iszSceneFile[0])
		return;
	if (m_iszResumeSceneFile && m_iszResumeSceneFile[0])
		PrecacheSceneFile(m_iszResumeSceneFile);
	PrecacheSceneFile(m_iszSceneFile);
}

void CSceneEntity::ActivateOnLevelStart()
{
	// The cast gives null when the actor is gone or is not a CBaseFlex, and a missing sound name
	// is passed as an empty string.
	if (m_bGenerated && !m_pChoreoScene)
		m_pChoreoScene = GenerateSceneForSound(dynamic_cast<CBaseFlex *>(m_hActor.Get()), m_iszSoundName ? m_iszSoundName : "");
	BaseClass::ActivateOnLevelStart();
	if (CSceneManager *manager = SceneManagerEntity())
		manager->AddScene(this);
}

void CSceneEntity::PrepareForRemoval()
{
	// Comes first because it still has to reach the actors to end their events and take the scene
	// off them.
	DiscardScene();
	BaseClass::PrepareForRemoval();
	if (CSceneManager *manager = SceneManagerEntity())
		manager->RemoveScene(this);
}

// Decides both whether the entity is sent to clients and whether its file name enters the string
// table. It is false while no scene is loaded, so SetSceneStringIndex and RecomputeTransmitState
// have to be called again after each load.
bool CSceneEntity::NeedsClientFlex() const
{
	return m_pChoreoScene && (m_pChoreoScene->HasEventsOfType(CChoreoEvent::FLEXANIMATION) ||
								 m_pChoreoScene->HasEventsOfType(CChoreoEvent::EXPRESSION));
}

int CSceneEntity::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(NeedsClientFlex() ? FL_EDICT_ALWAYS : FL_EDICT_DONTSEND);
}

void CSceneEntity::SetSceneStringIndex()
{
	if (!NeedsClientFlex() || !g_pStringTableClientSideChoreoScenes)
		return;
	const int index = g_pStringTableClientSideChoreoScenes->AddString(SceneFileName());
	// A negative index means the name was not added; the former index then stays as it was.
	if (index >= 0)
	{
		m_nSceneStringIndex = index;
		NoteNetworkVarChanged(&m_nSceneStringIndex);
	}
}

void CSceneEntity::AfterRestore()
{
	BaseClass::AfterRestore();
	if (!m_bIsPlayingBack)
		return;
	if (!m_pChoreoScene)
	{
		m_pChoreoScene = LoadSceneBlocking(m_iszSceneFile);
		if (!m_pChoreoScene)
			return;
		SetSceneStringIndex();
		RecomputeTransmitState();
		// The blocking load parses without an event callback, so it is set here before any event
		// can be played.
		m_pChoreoScene->SetEventCallback(this);
	}
	// The scene object is a new one, so the actors need its pointer again; those that are not
	// non-player characters are passed over.
	for (int i = 0; i < m_pChoreoScene->ActorCount(); i++)
	{
		CBaseFlex *actor = FindActorByIndex(i);
		if (actor && actor->AsNonPlayerCharacter())
			actor->AddActiveScene(m_pChoreoScene);
	}
	// A scene saved while paused is released for the single step below and then paused again
	// through PauseScene, not just by setting the flag.
	const bool wasPaused = m_bPaused;
	if (wasPaused)
		SetPaused(false);
	// Playback is set one millisecond back and stepped forward over it: a scene saved at 12.5
	// restarts at 12.499 and is advanced by 0.001. That brings the events under way at the saved
	// time back to life without replaying the scene from its beginning.
	m_pChoreoScene->ResetPlayback(true, m_flCurrentTime - 0.001f, m_flCurrentTime);
	m_pChoreoScene->SetCurrentTime(m_flCurrentTime - 0.001f);
	m_flForceClientTime = m_flCurrentTime;
	// Raised around this one step alone, so that code reached from AdvanceScene can tell the
	// restore from ordinary playback.
	m_bRestoringPlayback = true;
	AdvanceScene(0.001f);
	m_bRestoringPlayback = false;
	if (wasPaused)
		PauseScene();
	// Covers the client time above, which was assigned directly and not through SetSceneTime.
	MarkEdictChanged();
}

// ---------------------------------------------------------------------------
// Loading.

void WarnSceneMissingOnce(const char *fileName)
{
	const char *name = fileName ? fileName : "";
	// insert reports false for a name already in the set. Names are compared exactly, so another
	// spelling of the same path would warn once more.
	if (!MissingScenes().insert(name).second)
		return;
	Warning("Scene '%s' missing!\n", name);
}

// The caller owns the returned scene: CSceneCache::Rebuild deletes it after reading it,
// AfterRestore keeps it as the entity's scene.
CChoreoScene *CSceneEntity::LoadSceneBlocking(const char *fileName)
{
	DevMsg(2, "Blocking load of scene from '%s'\n", fileName ? fileName : "");

	char name[512];
	V_CopyString(name, fileName ? fileName : "", sizeof(name));
	// Brings the name to one form, so "scenes/intro" is read as "scenes\intro.vcd"; the parser and
	// the missing-scene warning get the same form.
	V_ReplaceExtension(name, ".vcd", sizeof(name));
	V_SetPathSeparators(name, '\\');

	int length = 0;
	char *text = static_cast<char *>(UTIL_ReadGameFile(name, &length));
	// An empty file is treated like a missing one, and its buffer is still released.
	if (!text || length < 1)
	{
		UTIL_FreeGameFile(text);
		WarnSceneMissingOnce(name);
		return nullptr;
	}
	g_SceneTokenProcessor.SetBuffer(text);
	CChoreoScene *scene = LoadChoreoSceneText(name, nullptr, &g_SceneTokenProcessor, LogSceneText);
	// The token processor is shared by all loads, so it is cleared before the text is freed and
	// cannot go on pointing into released memory.
	g_SceneTokenProcessor.SetBuffer(nullptr);
	UTIL_FreeGameFile(text);
	return scene;
}

void CSceneEntity::RequestAsyncLoad(const char *fileName)
{
	// Set before the request, so that an answer given within the call already finds it.
	m_bAsyncVCDLoadPending = true;
	if (scenefilecache)
		scenefilecache->StartAsyncLoading(this, fileName ? fileName : "");
}

bool CSceneEntity::OnSceneDataLoaded(const char *fileName, bool binary, size_t size, const void *data)
{
	// Remembered because playback follows only if a request was waiting; data that comes without
	// one replaces the scene but does not start it.
	bool wasPending = m_bAsyncVCDLoadPending;
	m_bAsyncVCDLoadPending = false;
	const char *name = fileName ? fileName : "";

	if (size == 0 || !data)
	{
		// An earlier scene is left in place here, since DiscardScene has not run yet. The result
		// tells the caller whether a request was waiting.
		m_bSceneFileMissing = true;
		return wasPending;
	}
	m_bSceneFileMissing = false;

	// A new load replaces a scene loaded before.
	DiscardScene();
	CChoreoScene *scene = nullptr;
	if (binary)
	{
		scene = new CChoreoScene(this);
		CUtlByteBuffer buffer(data, static_cast<int>(size), CUtlByteBuffer::READ_ONLY);
		if (size <= 0x7FFFFFFF && scene->ReadBinary(buffer, name))
		{
			scene->SetPrintFunction(LogSceneText);
		}
		else
		{
			Warning("Unable to restore binary scene '%s'\n", name);
			delete scene;
			scene = nullptr;
		}
	}
	else
	{
		// The parser needs a terminated text.
		std::string text(static_cast<const char *>(data), size);
		g_SceneTokenProcessor.SetBuffer(text.c_str());
		scene = LoadChoreoSceneText(name, this, &g_SceneTokenProcessor, LogSceneText);
		g_SceneTokenProcessor.SetBuffer(nullptr);
	}
	// Null after a failed binary read. NeedsClientFlex then answers false, so the next two calls
	// leave the string index alone and stop sending the entity.
	m_pChoreoScene = scene;

	SetSceneStringIndex();
	RecomputeTransmitState();

	// Actors listed for removal while the load was under way can be matched only now, as the scene
	// tells which actors it uses. One match is enough to keep playback from starting, though the
	// loaded scene is kept. The break leaves the inner loop only, so each further matching actor
	// is logged too.
	for (int i = 0; i < m_hRemoveActorList.Count(); i++)
	{
		CBaseFlex *actor = m_hRemoveActorList[i].Get();
		if (!actor || !m_pChoreoScene)
			continue;
		for (int a = 0; a < m_pChoreoScene->ActorCount(); a++)
		{
			if (FindActorByIndex(a) == actor)
			{
				LogScenePrintf("%s : cancelled after async load for '%s'\n", SceneFileName(), GetDebugLabel(actor));
				wasPending = false;
				break;
			}
		}
	}
	// Emptied so that these removals do not hold back a later load.
	m_hRemoveActorList.Purge();

	if (wasPending)
		BeginPlayback();
	return true;
}

void CSceneEntity::DiscardScene()
{
	if (!m_pChoreoScene)
		return;
	// The order matters: events end while the actors still have the scene, then each actor drops
	// it, and the scene is deleted last, so that none of these actors is left with a pointer to
	// freed memory.
	EndActorSceneEvents(m_pChoreoScene, false);
	for (int i = 0; i < m_pChoreoScene->ActorCount(); i++)
	{
		if (CBaseFlex *actor = FindActorByIndex(i))
			actor->RemoveActiveScene(m_pChoreoScene);
	}
	delete m_pChoreoScene;
	m_pChoreoScene = nullptr;
}

// ---------------------------------------------------------------------------
// Small operations.

void CSceneEntity::SetSceneTime(float time)
{
	m_flCurrentTime = time;
	// Compared with the networked copy, so setting the same time twice causes no second network
	// update.
	if (m_flForceClientTime != time)
	{
		m_flForceClientTime = time;
		NoteNetworkVarChanged(&m_flForceClientTime);
	}
}

void CSceneEntity::SetPlayingBack(bool playing)
{
	if (m_bIsPlayingBack != playing)
	{
		m_bIsPlayingBack = playing;
		NoteNetworkVarChanged(&m_bIsPlayingBack);
	}
}

void CSceneEntity::SetPaused(bool paused)
{
	if (m_bPaused != paused)
	{
		m_bPaused = paused;
		NoteNetworkVarChanged(&m_bPaused);
	}
}

float CSceneEntity::SoundLatency() const
{
	return m_pSoundMixAheadVar ? m_pSoundMixAheadVar->GetFloat() : 0.1f;
}

bool CSceneEntity::UsesActor(CBaseEntity *entity)
{
	if (!m_pChoreoScene || !entity)
		return false;
	for (int i = 0; i < m_pChoreoScene->ActorCount(); i++)
	{
		if (FindActorByIndex(i) == entity)
			return true;
	}
	return false;
}

void CSceneEntity::AddCompletionListener(CSceneEntity *scene)
{
	CHandle<CSceneEntity> handle;
	handle.Set(scene);
	// Handles are kept instead of pointers, so a listener removed in the meantime resolves to
	// null. A scene added twice is listed once.
	if (m_hNotifySceneCompletion.Find(handle) == -1)
		m_hNotifySceneCompletion.AddToTail(handle);
}

void CSceneEntity::JoinListManager(CSceneListManager *manager)
{
	CHandle<CSceneListManager> handle;
	handle.Set(manager);
	if (m_hListManagers.Find(handle) == -1)
		m_hListManagers.AddToTail(handle);
}

string_t *CSceneEntity::TargetName(int index)
{
	string_t *names[MAX_TARGETS] = {&m_iszTarget1, &m_iszTarget2, &m_iszTarget3, &m_iszTarget4, &m_iszTarget5,
		&m_iszTarget6, &m_iszTarget7, &m_iszTarget8};
	// Indices count from 0: index 2 is target3, and anything outside 0 to 7 gives null.
	return index >= 0 && index < MAX_TARGETS ? names[index] : nullptr;
}

CHandle<CBaseEntity> *CSceneEntity::TargetHandle(int index)
{
	CHandle<CBaseEntity> *handles[MAX_TARGETS] = {&m_hTarget1, &m_hTarget2, &m_hTarget3, &m_hTarget4, &m_hTarget5,
		&m_hTarget6, &m_hTarget7, &m_hTarget8};
	return index >= 0 && index < MAX_TARGETS ? handles[index] : nullptr;
}

// Numbers count from 1, unlike the indices of TargetName and TargetHandle: 3 gives OnTrigger3,
// while 0 and 9 give null.
CBaseEntityOutput *CSceneEntity::TriggerOutput(int number)
{
	CBaseEntityOutput *outputs[MAX_TARGETS] = {&m_OnTrigger1, &m_OnTrigger2, &m_OnTrigger3, &m_OnTrigger4,
		&m_OnTrigger5, &m_OnTrigger6, &m_OnTrigger7, &m_OnTrigger8};
	return number >= 1 && number <= MAX_TARGETS ? outputs[number - 1] : nullptr;
}

// Lets the next start resolve "!activator" to whoever triggers it, instead of the entity found for
// an earlier start.
void CSceneEntity::ForgetActivatorTargets()
{
	for (int i = 0; i < MAX_TARGETS; i++)
	{
		const string_t name = *TargetName(i);
		if (!name || V_CompareNoCase(name, "!activator") != 0)
			continue;
		// The list as a whole is dropped, since it may still hold the former activator among the
		// actors already found.
		m_hActorList.Purge();
		MarkEdictChanged();
		TargetHandle(i)->Set(nullptr);
	}
}

float CSceneEntity::EstimateDuration()
{
	// A loaded scene answers exactly. Otherwise the cached record is used with 0.075 seconds
	// added: 2500 ms gives 2.575, and a missing record gives 0.075.
	if (m_pChoreoScene)
		return m_pChoreoScene->Duration();
	const CSceneCache *record = SceneCacheRepository.Get(SceneFileName());
	return (record ? static_cast<float>(record->m_nDurationMs) * 0.001f : 0.0f) + 0.075f;
}

// ---------------------------------------------------------------------------
// Inputs.

void CSceneEntity::InputStartPlayback(inputdata_t &data)
{
	// A scene that is playing or waiting to begin ignores another Start, so its activator cannot
	// change midway.
	if (m_bIsPlayingBack || m_bWaitingForActor || m_bWaitingForInterrupt)
		return;
	ForgetActivatorTargets();
	m_hActivator.Set(data.pActivator);
	BeginPlayback();
}

void CSceneEntity::InputPausePlayback(inputdata_t &)
{
	PauseScene();
	// Records that the pause came from an input, which m_bPaused alone does not tell.
	m_bPausedViaInput = true;
}

void CSceneEntity::InputResumePlayback(inputdata_t &)
{
	ResumeScene();
}

void CSceneEntity::InputCancelPlayback(inputdata_t &)
{
	LogScenePrintf("%s : cancelled via input\n", SceneFileName());
	CancelScene();
}

void CSceneEntity::InputCancelAtNextInterrupt(inputdata_t &)
{
	// With no interrupt point reached yet the request is only noted; with a count of 1 or more the
	// scene already stands at one and is cancelled at once.
	if (m_nInterruptCount < 1)
	{
		m_bCancelAtNextInterrupt = true;
		return;
	}
	LogScenePrintf("%s : cancelled via input at interrupt point\n", SceneFileName());
	CancelScene();
}

void CSceneEntity::InputInterjectResponse(inputdata_t &data)
{
	// One of the scene's living actors that has a response to the concept
	// and room for it in the scene speaks it.
	if (!m_pChoreoScene || !m_bIsPlayingBack)
		return;
	const char *conceptName = data.value.ToText();
	char modifiers[512];
	snprintf(modifiers, sizeof(modifiers), "scene:%s", GetEntityName());

	struct Choice
	{
		CAI_BaseActor *actor;
		AI_Response *response;
	};
	CUtlVector<Choice> choices;
	for (int i = 0; i < m_pChoreoScene->ActorCount(); i++)
	{
		CAI_BaseActor *actor = dynamic_cast<CAI_BaseActor *>(FindActorByIndex(i));
		if (!actor || actor->m_lifeState != LIFE_ALIVE || !actor->GetExpresser())
			continue;
		// A response found here has to be freed: those that do not fit are deleted in this loop,
		// the others wait in the list until one is picked.
		AI_Response *response = actor->GetExpresser()->FindConceptResponse(conceptName, modifiers);
		if (!response)
			continue;
		const float duration = actor->GetExpresser()->ResponseDuration(response);
		if (duration > 0.0f && actor->PermitsResponsesFor(duration))
			choices.AddToTail(Choice{actor, response});
		else
			delete response;
	}
	// Needed before the pick, because an empty list would ask for a random number between 0 and
	// -1.
	if (choices.Count() == 0)
		return;
	// Both bounds are included, so three choices give 0, 1 or 2.
	const int pick = RandomInt(0, choices.Count() - 1);
	for (int i = 0; i < choices.Count(); i++)
	{
		// The picked response goes to SpeakDispatchResponse, and the rest are deleted so that they
		// do not leak.
		if (i == pick)
			choices[i].actor->SpeakDispatchResponse(conceptName, choices[i].response);
		else
			delete choices[i].response;
	}
}

void CSceneEntity::InputStopWaitingForActor(inputdata_t &)
{
	// Clearing the flag removes one of the reasons InputStartPlayback turns a start away; while
	// the scene plays, the flag is left alone.
	if (!m_bIsPlayingBack)
		m_bWaitingForActor = false;
}

void CSceneEntity::InputTriggerEvent(inputdata_t &data)
{
	// A value that is not an integer counts as 0, for which TriggerOutput gives null, so nothing
	// fires.
	const int number = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	if (CBaseEntityOutput *output = TriggerOutput(number))
		output->FireWithoutValue(this, this);
}

void CSceneEntity::InputScriptPlayerDeath(inputdata_t &)
{
	// The input takes effect only in scenes whose "onplayerdeath" key is 1.
	if (m_iPlayerDeathBehavior != 1)
		return;
	LogScenePrintf("%s : cancelled via player death\n", SceneFileName());
	CancelScene();
}
