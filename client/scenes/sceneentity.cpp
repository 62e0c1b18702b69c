/*
 * Plays choreographed scenes on the client for the face animation of the actors in them. When the
 * entity is created its scene file is fetched from the scene file cache, parsed and cut down to
 * flex and expression events. Each think then advances the scene to m_flCurrentTime, and the scene
 * calls back into OnEventStart and OnEventEnd, which pass the events to the actor entities. A
 * start whose actor entity does not resolve yet is put on a list and tried again on later thinks.
 * Actors and deferred starts refer to the scene by raw pointer, so both must be cleared before it
 * is deleted.
 */
#include "client/scenes/sceneentity.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string>

#include "client/animation/baseflex.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/hlclient.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "engine/inetworkstringtable.h"
#include "engine/iscenefilecache.h"
#include "game/clientclass.h"
#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/util/scenetokenprocessor.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "tier1/utlbytebuffer.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar scene_print("scene_print", "0", FCVAR_REPLICATED,
	"When playing back a scene, print timing and event info to console.");

namespace
{
// The event types the client plays.
const int kKeptEventTypes[] = {CChoreoEvent::FLEXANIMATION, CChoreoEvent::EXPRESSION};

// Exactly as many slots as the constructor below fills in; the first is a placeholder that Setup
// leaves out.
ReceiveProp s_SceneEntityProps[7];
ReceivePropTable s_SceneEntityTable;

#define SCENE_OFFSET(field) static_cast<int>(offsetof(C_SceneEntity, field))

void ResizeActorList(void *object, int fieldOffset, int length)
{
	// New slots are default handles: no entity.
	static_cast<C_SceneEntity *>(object)->m_hActorList.SetCount(length);
}

void ActorListCapacity(void *object, int fieldOffset, int maxCount)
{
	static_cast<C_SceneEntity *>(object)->m_hActorList.EnsureCapacity(maxCount);
}

// The forced time is stored, and becomes the scene's clock at once.
void ReceiveProxyForceClientTime(const ReceiveProxyData *data, void *object, void *out)
{
	C_SceneEntity *scene = static_cast<C_SceneEntity *>(object);
	scene->m_flForceClientTime = data->m_Value.m_Float;
	// The next AdvancePlayback runs the scene at this time, which is how a client that joins or
	// falls behind is moved to the right place.
	scene->m_flCurrentTime = scene->m_flForceClientTime;
}

struct SceneEntityTable
{
	SceneEntityTable()
	{
		ReceiveProp *p = s_SceneEntityProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropInteger(p[n++], "m_nSceneStringIndex", SCENE_OFFSET(m_nSceneStringIndex), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bIsPlayingBack", SCENE_OFFSET(m_bIsPlayingBack));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bPaused", SCENE_OFFSET(m_bPaused));
		MakeReceivePropFloat(p[n++], "m_flForceClientTime", SCENE_OFFSET(m_flForceClientTime), 4, 0,
			ReceiveProxyForceClientTime);
		ReceiveProp actor;
		// The offset of 0 is relative to one list element, not to the entity; the stride and the
		// list's own offset are given to the vector property below.
		MakeReceivePropIntegerWithProxy(actor, "m_hActorList", 0, 4, ReceiveProxyEntityHandle);
		MakeReceivePropGrowableVector(p[n++], "m_hActorList", SCENE_OFFSET(m_hActorList),
			static_cast<int>(sizeof(CBaseHandle)), ResizeActorList, ActorListCapacity, SCENE_ENTITY_MAX_ACTORS, actor);
		s_SceneEntityTable.Setup(p + 1, n - 1, "DT_SceneEntity");
	}
} s_SceneEntityTableBuilder;

CClientClassRecord s_SceneEntityClass("CSceneEntity", C_SceneEntity_Create, nullptr, &s_SceneEntityTable);

// The scene library's own messages go through the scene print as well.
void SceneLibraryPrint(const char *text)
{
	// The text is passed as an argument, not as the format, so percent signs in a message are
	// printed as they are.
	SceneTracePrint("%s", text);
}

// A name that could reach outside the game's folders: a parent step, or a
// rooted or drive-letter path.
bool IsRefusedSceneName(const char *name)
{
	if (!name || !name[0])
		return true;
	// The second character is read only when the first is not the terminator, so a one-character
	// name stays within its string.
	if (name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
		return true;
	// Matches two dots anywhere, so a name such as "a..b" is refused as well as "scenes/../x".
	return strstr(name, "..") != nullptr;
}

// Keeps the bytes the scene file cache hands over.
class CSceneBytes final : public ISceneFileCacheCallback
{
public:
	bool OnSceneDataLoaded(const char *fileName, bool binary, size_t size, const void *data) override
	{
		m_bBinary = binary;
		// The bytes are copied because the parsing happens after this callback has returned. Null
		// data becomes an empty string, which BuildSceneFromCache treats as nothing loaded.
		m_Bytes.assign(static_cast<const char *>(data ? data : ""), data ? size : 0);
		return true;
	}
	bool m_bBinary = false;
	std::string m_Bytes;
};
} // namespace

IClientNetworkable *C_SceneEntity_Create(int entityIndex, int serialNumber)
{
	return CreateNetworkedEntityOf<C_SceneEntity>(entityIndex, serialNumber);
}

void SceneTracePrint(const char *format, ...)
{
	const int level = scene_print.GetInt();
	// Prints for levels 1, 3 and anything negative; 0, 2 and values above 3 are silent.
	if (level != 1 && level != 3 && level >= 0)
		return;
	char text[8192];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	Msg("%8.3f[%d] %s:  %s", gpGlobals ? static_cast<double>(gpGlobals->m_flCurTime) : 0.0,
		gpGlobals ? gpGlobals->m_nTickCount : 0, "cl", text);
}

void PrintSceneFileCacheStatus()
{
	if (scenefilecache)
		scenefilecache->OutputStatus();
}

namespace
{
ConCommand scenefilecache_status("scenefilecache_status", PrintSceneFileCacheStatus,
	"Print current scene file cache status.");
} // namespace

C_SceneEntity::~C_SceneEntity()
{
	// Must come before the actor list is purged: releasing the scene looks up each actor through
	// that list to detach it.
	ReleaseScene();
	m_DeferredStarts.Purge();
	m_hActorList.Purge();
}

const char *C_SceneEntity::SceneFileName() const
{
	// The answer is never null. Without a string table or an entry it is an empty string, which
	// PostDataUpdate takes to mean there is no file to open.
	const char *name = g_pStringTableClientSideChoreoScenes
		? g_pStringTableClientSideChoreoScenes->GetString(m_nSceneStringIndex)
		: nullptr;
	return name ? name : "";
}

void C_SceneEntity::BeforeDataUpdate(int updateType)
{
	C_BaseEntity::BeforeDataUpdate(updateType);
	// Saved before the new values arrive, so that PostDataUpdate can tell a start or stop from an
	// update that leaves playback as it was.
	m_bWasPlaying = m_bIsPlayingBack;
}

void C_SceneEntity::PostDataUpdate(int updateType)
{
	C_BaseEntity::PostDataUpdate(updateType);
	const char *fileName = SceneFileName();
	if (updateType == DATA_UPDATE_CREATED && fileName[0])
	{
		OpenSceneFile(fileName);
		if (m_pScene)
		{
			// Other event types are removed once, right after loading, so the event callbacks only
			// have to tell two types apart.
			m_pScene->KeepOnlyEventTypes(kKeptEventTypes, static_cast<int>(sizeof(kKeptEventTypes) / sizeof(int)));
			ScheduleClientThink(CLIENT_THINK_ALWAYS);
		}
	}
	if (m_bIsPlayingBack == m_bWasPlaying)
		return;
	for (int i = 0; i < m_hActorList.Count() && m_pScene; ++i)
	{
		// Handles that do not resolve, or that belong to something other than a flex entity, are
		// passed over.
		C_BaseFlex *actor = dynamic_cast<C_BaseFlex *>(ResolveClientHandle(m_hActorList[i]));
		if (!actor)
			continue;
		ClearActorEvents(false);
		m_pScene->ResetPlayback(true, 0.0f, 0.0f);
		if (m_bIsPlayingBack)
			actor->AddToSceneList(m_pScene);
		else
			actor->RemoveFromSceneList(m_pScene);
	}
}

void C_SceneEntity::RunClientThink()
{
	AdvancePlayback(gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
}

// The parameter is not used; the clock moves by the global frame time.
void C_SceneEntity::AdvancePlayback(float)
{
	if (!m_pScene)
		return;
	if (!m_bIsPlayingBack)
	{
		// Starts still waiting when playback stops are dropped, so they cannot fire in a later
		// playback.
		m_DeferredStarts.RemoveAll();
		return;
	}
	// Done before the pause check, so an actor that turns up while the scene is paused still gets
	// its events.
	RetryDeferredEvents();
	if (m_bPaused)
		return;
	// The scene runs at the stored time before the clock moves. A forced time of 2.0 is therefore
	// played at exactly 2.0, and with a frame of 0.015 the next think plays 2.015.
	m_pScene->Advance(m_flCurrentTime);
	m_flCurrentTime += gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
}

void C_SceneEntity::OpenSceneFile(const char *fileName)
{
	// The host's scene file cache hands the bytes over during the request,
	// so there is no loading to wait for.
	ReleaseScene();
	m_pScene = BuildSceneFromCache(fileName);
}

CChoreoScene *C_SceneEntity::BuildSceneFromCache(const char *fileName)
{
	// Checked before the name reaches the cache, since it comes from a networked string table.
	if (IsRefusedSceneName(fileName))
	{
		DevWarning("C_SceneEntity: scene file name '%s' refused\n", fileName ? fileName : "");
		return nullptr;
	}
	if (!scenefilecache)
		return nullptr;
	char adjusted[512];
	V_CopyString(adjusted, fileName, sizeof(adjusted));
	V_ReplaceExtension(adjusted, ".vcd", sizeof(adjusted));
	V_SetPathSeparators(adjusted, '\\');

	CSceneBytes bytes;
	// The callback object is a local variable, so this depends on the cache calling it before the
	// request returns.
	scenefilecache->StartAsyncLoading(&bytes, adjusted);
	if (bytes.m_Bytes.empty())
		return nullptr;
	if (bytes.m_bBinary)
	{
		// The buffer reads straight from the loaded bytes, which must outlive the parsing.
		CUtlByteBuffer buffer(bytes.m_Bytes.data(), static_cast<int>(bytes.m_Bytes.size()), CUtlByteBuffer::READ_ONLY);
		CChoreoScene *scene = new CChoreoScene(this);
		if (!scene->ReadBinary(buffer, adjusted))
		{
			delete scene;
			return nullptr;
		}
		scene->SetPrintFunction(SceneLibraryPrint);
		return scene;
	}
	g_SceneTokenProcessor.SetBuffer(bytes.m_Bytes.c_str());
	CChoreoScene *scene = LoadChoreoSceneText(adjusted, this, &g_SceneTokenProcessor, SceneLibraryPrint);
	// The token processor is shared and was pointed at the local bytes; it is reset before they go
	// out of scope.
	g_SceneTokenProcessor.SetBuffer(nullptr);
	return scene;
}

void C_SceneEntity::ReleaseScene()
{
	// Comes before the null check so that the list is emptied even when no scene is loaded.
	m_DeferredStarts.RemoveAll();
	if (!m_pScene)
		return;
	// Events are cleared and the scene is taken off each actor's list while it still exists; after
	// the delete the actors would be left with dangling pointers.
	ClearActorEvents(false);
	for (int i = 0; i < m_pScene->ActorCount(); ++i)
	{
		if (C_BaseFlex *actor = ActorEntityFor(m_pScene->ActorAt(i)))
			actor->RemoveFromSceneList(m_pScene);
	}
	delete m_pScene;
	m_pScene = nullptr;
}

void C_SceneEntity::ClearActorEvents(bool canceled)
{
	if (m_pScene)
	{
		SceneTracePrint("%s : %8.2f:  clearing events\n", SceneFileName(), static_cast<double>(m_flCurrentTime));
		for (int i = 0; i < m_pScene->ActorCount(); ++i)
		{
			if (C_BaseFlex *actor = ActorEntityFor(m_pScene->ActorAt(i)))
				actor->ClearSceneEvents(m_pScene, canceled);
		}
	}
	m_DeferredStarts.RemoveAll();
}

C_BaseFlex *C_SceneEntity::ActorEntityFor(CChoreoActor *actor) const
{
	if (!m_pScene || !actor)
		return nullptr;
	// An actor's position in the scene is also its slot in m_hActorList. The list can be shorter
	// than the scene's own, hence the upper bound; null then means there is no entity for now.
	const int index = m_pScene->FindActorIndex(actor);
	if (index < 0 || index >= m_hActorList.Count())
		return nullptr;
	return dynamic_cast<C_BaseFlex *>(ResolveClientHandle(m_hActorList[index]));
}

void C_SceneEntity::DeferEventStart(float time, CChoreoScene *scene, CChoreoEvent *event)
{
	for (const SceneDeferredStart &start : m_DeferredStarts)
	{
		// An event is listed once, with the time of its first failed start, however many times it
		// is deferred.
		if (start.m_pScene == scene && start.m_pEvent == event)
			return;
	}
	m_DeferredStarts.AddToTail(SceneDeferredStart{time, scene, event});
}

void C_SceneEntity::RetryDeferredEvents()
{
	// Works on a copy because OnEventStart can defer an event again, which adds to
	// m_DeferredStarts. Clearing the member first leaves only the events that failed this time.
	CUtlVector<SceneDeferredStart> copy;
	for (const SceneDeferredStart &start : m_DeferredStarts)
		copy.AddToTail(start);
	m_DeferredStarts.RemoveAll();
	for (const SceneDeferredStart &start : copy)
		OnEventStart(start.m_flStartTime, start.m_pScene, start.m_pEvent);
}

void C_SceneEntity::OnEventStart(float currentTime, CChoreoScene *scene, CChoreoEvent *event)
{
	// Events named "NULL", in any case, are placeholders: they are traced here but not played, and
	// OnEventEnd skips them too.
	if (!V_CompareNoCase(event->Name(), "NULL"))
	{
		SceneTracePrint("%s : %8.2f:  ignored %s\n", SceneFileName(), static_cast<double>(currentTime),
			event->Description());
		return;
	}
	C_BaseFlex *actor = nullptr;
	if (event->Actor())
	{
		actor = ActorEntityFor(event->Actor());
		if (!actor)
		{
			// Returns before the start is traced, so an event that waits several frames for its
			// actor is reported as started only once.
			DeferEventStart(currentTime, scene, event);
			return;
		}
	}
	SceneTracePrint("%s : %8.2f:  start %s\n", SceneFileName(), static_cast<double>(currentTime), event->Description());
	// An event that names no actor gets this far and is traced, but there is no face to play it
	// on.
	if (!actor)
		return;
	if (event->EventType() == CChoreoEvent::EXPRESSION)
		StartExpressionEvent(scene, actor, event);
	else if (event->EventType() == CChoreoEvent::FLEXANIMATION)
		StartFlexAnimationEvent(scene, actor, event);
}

void C_SceneEntity::OnEventEnd(float currentTime, CChoreoScene *scene, CChoreoEvent *event)
{
	if (!V_CompareNoCase(event->Name(), "NULL"))
		return;
	SceneTracePrint("%s : %8.2f:  finish %s\n", SceneFileName(), static_cast<double>(currentTime), event->Description());
	// Unlike a start, an end whose actor does not resolve is not kept for later.
	C_BaseFlex *actor = event->Actor() ? ActorEntityFor(event->Actor()) : nullptr;
	if (!actor)
		return;
	if (event->EventType() == CChoreoEvent::EXPRESSION)
		EndExpressionEvent(scene, actor, event);
	else if (event->EventType() == CChoreoEvent::FLEXANIMATION)
		EndFlexAnimationEvent(scene, actor, event);
}

void C_SceneEntity::StartFlexAnimationEvent(CChoreoScene *scene, C_BaseFlex *actor, CChoreoEvent *event)
{
	actor->AddSceneEvent(scene, event, nullptr);
}

void C_SceneEntity::EndFlexAnimationEvent(CChoreoScene *scene, C_BaseFlex *actor, CChoreoEvent *event)
{
	// Undoes StartFlexAnimationEvent; the scene and event passed must be the pair that was added
	// there.
	actor->RemoveSceneEvent(scene, event, false);
}

void C_SceneEntity::StartExpressionEvent(CChoreoScene *scene, C_BaseFlex *actor, CChoreoEvent *event)
{
	actor->AddSceneEvent(scene, event, nullptr);
}

void C_SceneEntity::EndExpressionEvent(CChoreoScene *scene, C_BaseFlex *actor, CChoreoEvent *event)
{
	actor->RemoveSceneEvent(scene, event, false);
}

DEFINE_CLASS_RECORD_ACCESSORS(C_SceneEntity, s_SceneEntityClass, s_SceneEntityTable)
