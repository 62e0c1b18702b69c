/*
 * Plays choreographed scene events on an actor and keeps its facial controller weights and eye
 * target. AddSceneEvent builds a record that BeginSceneEvent accepts or refuses; RunSceneEvents
 * then lets the weights decay and passes the stored records through ProcessSceneEvent; the removal
 * methods end them, mostly through FinishSceneEvent. Gestures and sequences become animation
 * layers, moves and turns become NPC navigation and motor requests, and flex tracks become
 * controller weights. The records hold plain pointers to their scene and event, so they have to be
 * removed before either is destroyed. Layer priorities depend on the list of active scenes, and
 * m_bUpdateLayerPriorities carries a change in that list to the next run.
 */
#include "server/animation/baseflex.h"

#include <cmath>
#include <cstring>

#include "engine/contents.h"
#include "engine/imdlcache.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_navigator.h"
#include "game_shared/animation/flexexpressions.h"
#include "server/animation/animationutils.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "server/core/util/debugdraw.h"
#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Read in two places: ProcessExpressionEvent looks for the override file under it, and
// ApplyFlexSetting checks it again before using one.
ConVar scene_allowoverrides("scene_allowoverrides", "1", 0,
	"When playing back a choreographed scene, allow per-model expression overrides.");
ConVar scene_showlook("scene_showlook", "0", FCVAR_ARCHIVE, "When playing back, show the directions of look events.");
ConVar scene_showmoveto("scene_showmoveto", "0", FCVAR_ARCHIVE, "When moving, show the end location.");
// Non-zero enables the frame time and view cone checks in ProcessFlexAnimationEvent, and those
// apply to background scenes alone.
ConVar ai_expression_optimization("ai_expression_optimization", "0", 0,
	"Disable npc background expressions when you can't see them.");
ConVar ai_expression_frametime("ai_expression_frametime", "0.05", 0,
	"Maximum frametime to still play background expressions.");
ConVar flex_minplayertime("flex_minplayertime", "5");
ConVar flex_maxplayertime("flex_maxplayertime", "7");
ConVar flex_minawaytime("flex_minawaytime", "0.5");
ConVar flex_maxawaytime("flex_maxawaytime", "1.0");

// While this is true FlexWeightsSendProxy answers null, and ApplyFlexAnimation skips the tracks
// that are not marked server side. Both places have to agree, or weights would be computed and not
// sent, or sent and not computed.
bool g_bClientFlex = true;

namespace
{
float ClampFloat(float value, float low, float high)
{
	return ClampAnimationValue(value, low, high);
}


RecipientProxyEntry s_FlexWeightsProxy(FlexWeightsSendProxy);
} // namespace

// Chooses between null and the weight array's own pointer; the data itself is not changed or
// copied.
const void *FlexWeightsSendProxy(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID)
{
	return g_bClientFlex ? nullptr : data;
}

// Matches without regard to case; null is not a body controller. ApplyFlexAnimation stores the
// answer on the track, which keeps these tracks running on the server even when g_bClientFlex
// leaves the others out.
bool IsBodyFlexController(const char *name)
{
	static const char *const s_Names[] = {"body_rightleft", "chest_rightleft", "head_forwardback", "head_rightleft",
		"head_updown", "head_tilt", "gesture_updown", "gesture_rightleft"};
	if (!name)
		return false;
	for (const char *body : s_Names)
	{
		if (!V_CompareNoCase(name, body))
			return true;
	}
	return false;
}

// The step is per call, not per second. Rising from 0 to 1 takes about ten calls and falling back
// about five, so a suppressed event leaves the face twice as fast as it comes in.
float CFlexSceneEvent::UpdateWeight(bool suppressed)
{
	m_flWeight = suppressed ? ClampFloat(m_flWeight - 0.2f, 0.0f, 1.0f) : ClampFloat(m_flWeight + 0.1f, 0.0f, 1.0f);
	return m_flWeight;
}

// ---------------------------------------------------------------------------
// Tables.

#define FLEX_OFFSET(field) static_cast<int>(offsetof(CBaseFlex, field))

// The weights are sent in 12 bits over the range 0 to 1, which is why SetFlexWeight stores a
// fraction of the controller's range and not the value in the controller's own units.
BEGIN_SEND_TABLE(DT_BaseFlex)
	MakeSendPropTable("baseclass", 0, &DT_BaseAnimatingOverlay),
	MakeSendPropIndexedTable("m_flexWeight", FLEX_OFFSET(m_flexWeight), sizeof(float), MAX_FLEX_WEIGHTS,
		MakeSendPropFloat("m_flexWeight", 0, 4, 12, SPROP_ROUNDDOWN, 0.0f, 1.0f)),
	MakeSendPropInteger("m_blinktoggle", FLEX_OFFSET(m_blinktoggle), 4, 1, SPROP_UNSIGNED),
	MakeSendPropVector("m_viewtarget", FLEX_OFFSET(m_viewtarget), 12, -1, SPROP_COORD),
END_SEND_TABLE(DT_BaseFlex)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseFlex, DT_BaseFlex)

CServerClassRecord *CBaseFlex::GetNetworkClass()
{
	return &g_CBaseFlex_ServerClass;
}

// Scene event records and active scenes are not listed here, so this table does not bring them
// back after a restore. The two FIELD_TIME entries are times on the game clock.
BEGIN_DATADESC(CBaseFlex)
	DEFINE_ARRAY(m_flexWeight, FIELD_FLOAT, MAX_FLEX_WEIGHTS),
	DEFINE_FIELD(m_viewtarget, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_flAllowResponsesEndTime, FIELD_TIME),
	DEFINE_FIELD(m_flLastFlexAnimationTime, FIELD_TIME),
END_DATADESC()

REGISTER_ENTITY_FACTORY(funCBaseFlex, CBaseFlex);

// ---------------------------------------------------------------------------
// Construction and the model.

CBaseFlex::CBaseFlex()
	: m_viewtarget(0.0f, 0.0f, 0.0f), m_blinktoggle(0), m_flAllowResponsesEndTime(0.0f),
	  m_bUpdateLayerPriorities(true), m_flLastFlexAnimationTime(0.0f)
{
	// SetFlexWeight compares a new value with the stored bytes, so the array needs defined
	// contents before the first call.
	for (float &weight : m_flexWeight)
		weight = 0.0f;
}

CBaseFlex::~CBaseFlex()
{
	m_SceneEvents.Purge();
	m_ActiveScenes.Purge();
}

// A stored fraction has a meaning only against one model's controller ranges, so the weights are
// set again after the base class has switched models. Setting the value 0 does not always store 0:
// a controller from -1 to 1 ends up with 0.5.
void CBaseFlex::AssignModel(const char *modelPath)
{
	CModelCacheLock lock;
	BaseClass::AssignModel(modelPath);
	for (int i = 0; i < FlexControllerCount(); ++i)
		SetFlexWeight(i, 0.0f);
}

// ---------------------------------------------------------------------------
// Weights and eyes.

int CBaseFlex::FlexControllerCount()
{
	StudioModelHeader *model = StudioHeader();
	return model ? model->FlexControllerCount() : 0;
}

// Takes a value in the controller's own units and stores its place in the range. With a range of
// -1 to 1, the value 0.5 is stored as 1.5 / 2 = 0.75, and 3 is clamped to 1. Without a model, or
// with an index out of range, nothing happens.
void CBaseFlex::SetFlexWeight(int index, float value)
{
	// Bounded by the model's controllers and by the weights the entity
	// holds: a model may describe more controllers than there are weights.
	StudioModelHeader *model = StudioHeader();
	if (!model || index < 0 || index >= model->FlexControllerCount() || index >= MAX_FLEX_WEIGHTS)
		return;
	const StudioFlexController *controller = model->FlexControllerAt(index);
	float stored = value;
	// Equal limits would divide by zero, so such a controller stores the value as given, without a
	// clamp.
	if (controller->m_flMin != controller->m_flMax)
		stored = ClampFloat((value - controller->m_flMin) / (controller->m_flMax - controller->m_flMin), 0.0f, 1.0f);
	// The bytes are compared, not the numbers: an unchanged weight causes no network update, and a
	// NaN counts as equal to the same NaN.
	if (memcmp(&m_flexWeight[index], &stored, sizeof(float)) == 0)
		return;
	NoteNetworkVarChanged(&m_flexWeight[index]);
	m_flexWeight[index] = stored;
}

// The reverse of SetFlexWeight: a stored 0.75 in a range of -1 to 1 gives -1 + 0.75 * 2 = 0.5. A
// value that was clamped when stored comes back clamped, and an invalid index reads as 0.
float CBaseFlex::FlexWeightAt(int index)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || index < 0 || index >= model->FlexControllerCount() || index >= MAX_FLEX_WEIGHTS)
		return 0.0f;
	const StudioFlexController *controller = model->FlexControllerAt(index);
	if (controller->m_flMin == controller->m_flMax)
		return m_flexWeight[index];
	return controller->m_flMin + m_flexWeight[index] * (controller->m_flMax - controller->m_flMin);
}

// Returns the first controller whose name matches without regard to case, or -1 for no match, no
// model or a null name. Use this one, not FlexControllerByName, when a missing controller must be
// told apart from controller 0.
int CBaseFlex::FlexControllerIndexOf(const char *name)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || !name)
		return -1;
	for (int i = 0; i < model->FlexControllerCount(); ++i)
	{
		if (!V_CompareNoCase(model->FlexControllerAt(i)->Name(), name))
			return i;
	}
	return -1;
}

// The result is never negative. With no model it is 0 too, and the weight methods then ignore the
// index.
int CBaseFlex::FlexControllerByName(const char *name)
{
	// A name the model lacks binds to controller 0 (what the format's
	// writers expect of a missing controller).
	const int index = FlexControllerIndexOf(name);
	return index < 0 ? 0 : index;
}

// Setting the same position again marks no network change, so this can be called each frame.
void CBaseFlex::SetViewTargetPosition(const Vector &position)
{
	if (m_viewtarget == position)
		return;
	NoteNetworkVarChanged(&m_viewtarget);
	m_viewtarget = position;
}

// The change is carried by the flip itself, so two calls before the next update leave the value
// where it was.
void CBaseFlex::ToggleBlink()
{
	NoteNetworkVarChanged(&m_blinktoggle);
	m_blinktoggle = !m_blinktoggle;
}

// ---------------------------------------------------------------------------
// Scene events.

void CBaseFlex::AddSceneEvent(CChoreoScene *scene, CChoreoEvent *event, CBaseEntity *target)
{
	// The record is filled on the stack and copied into the list only if BeginSceneEvent accepts
	// it, so code reached from there must not keep its address. A refused event leaves no record,
	// and CheckSceneEvent then reports it as done.
	if (!scene || !event)
	{
		Msg("CBaseFlex::AddSceneEvent:  scene or event was NULL!!!\n");
		return;
	}
	CChoreoActor *actor = event->Actor();
	if (!actor)
	{
		Msg("CBaseFlex::AddSceneEvent:  event->GetActor() was NULL!!!\n");
		return;
	}
	CFlexSceneEvent record;
	record.m_pEvent = event;
	record.m_pScene = scene;
	record.m_hTarget = target;
	if (BeginSceneEvent(&record, scene, event, actor, target))
		m_SceneEvents.AddToTail(record);
	else
		scene->SceneMsg("CBaseFlex::AddSceneEvent:  event failed\n");
}

// Ends the first record that matches both scene and event. A type that FinishSceneEvent does not
// know returns false, and its record then stays in the list.
void CBaseFlex::RemoveSceneEvent(CChoreoScene *scene, CChoreoEvent *event, bool fastKill)
{
	for (int i = 0; i < m_SceneEvents.Count(); ++i)
	{
		CFlexSceneEvent &record = m_SceneEvents[i];
		if (record.m_pScene != scene || record.m_pEvent != event)
			continue;
		if (FinishSceneEvent(&record, fastKill, false))
		{
			// The reference points into the list, so the record is cleared before Remove shifts
			// the later ones; it must not be used after that.
			record = CFlexSceneEvent();
			m_SceneEvents.Remove(i);
		}
		return;
	}
}

// A null scene drops all records without FinishSceneEvent, so their layers, movement and sounds
// are not ended here. Otherwise each record of the scene is finished and then removed, whatever
// FinishSceneEvent answers.
void CBaseFlex::RemoveSceneEventsOfScene(CChoreoScene *scene, bool cancelled)
{
	if (!scene)
	{
		m_SceneEvents.RemoveAll();
		return;
	}
	// Running backwards keeps the indices still to be visited valid, because Remove moves the
	// later records down.
	for (int i = m_SceneEvents.Count() - 1; i >= 0; --i)
	{
		if (m_SceneEvents[i].m_pScene != scene)
			continue;
		FinishSceneEvent(&m_SceneEvents[i], false, cancelled);
		m_SceneEvents.Remove(i);
	}
}

// An event without a record counts as done, so a scene does not wait on one that was refused or
// already removed.
bool CBaseFlex::CheckSceneEvent(float time, CChoreoScene *scene, CChoreoEvent *event)
{
	for (CFlexSceneEvent &record : m_SceneEvents)
	{
		if (record.m_pScene == scene && record.m_pEvent == event)
			return CheckSceneEventDone(&record, time, scene, event);
	}
	return true;
}

bool CBaseFlex::HasMoveToSceneEvent()
{
	for (int i = m_SceneEvents.Count() - 1; i >= 0; --i)
	{
		if (m_SceneEvents[i].m_pEvent && m_SceneEvents[i].m_pEvent->EventType() == CChoreoEvent::MOVETO)
			return true;
	}
	return false;
}

// The scene is listed once even if added again. The flag makes the next RunSceneEvents give
// running layers their priorities anew, since the channel offsets depend on this list.
void CBaseFlex::AddActiveScene(CChoreoScene *scene)
{
	if (m_ActiveScenes.Find(scene) == -1)
		m_ActiveScenes.AddToTail(scene);
	m_bUpdateLayerPriorities = true;
}

// Later scenes lose this scene's channels from their offset, so the flag asks for new layer
// priorities.
void CBaseFlex::RemoveActiveScene(CChoreoScene *scene)
{
	const int index = m_ActiveScenes.Find(scene);
	if (index != -1)
		m_ActiveScenes.Remove(index);
	m_bUpdateLayerPriorities = true;
}

// Adds up the channels of the scenes listed before this one, so that layers of different scenes
// get separate priority ranges. With active scenes of 3 and 2 channels, a third starts at 5. A
// scene that is not in the list gets the sum of them all.
int CBaseFlex::SceneChannelOffset(CChoreoScene *scene)
{
	int offset = 0;
	for (CChoreoScene *active : m_ActiveScenes)
	{
		if (active == scene)
			break;
		if (active)
			offset += active->ChannelCount();
	}
	return offset;
}

// The permission has to last through the whole time asked for: with an end time of 12 and a clock
// at 10, 2 seconds are allowed and 3 are not. An end time of 0 means no permission.
bool CBaseFlex::PermitsResponsesFor(float seconds)
{
	return m_flAllowResponsesEndTime > 0.0f && m_flAllowResponsesEndTime >= AnimationNow() + seconds;
}

// Decides whether the event gets a record at all; false keeps it out of the list. Gestures and
// sequences just have their name checked here, and their layer starts on the first processing
// call.
bool CBaseFlex::BeginSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event,
	CChoreoActor *actor, CBaseEntity *target)
{
	switch (event->EventType())
	{
	case CChoreoEvent::EXPRESSION:
	case CChoreoEvent::SPEAK:
		return true;
	case CChoreoEvent::LOOKAT:
		record->m_hTarget = target;
		return true;
	case CChoreoEvent::MOVETO:
		return StartMoveToEvent(record, scene, event, actor, target);
	case CChoreoEvent::GESTURE:
		return PrepareGestureEvent(record, event, actor);
	case CChoreoEvent::SEQUENCE:
		return PrepareSequenceEvent(record, event, actor);
	case CChoreoEvent::FACE:
		// ProcessFaceEvent has nothing to turn to without a target, so the event is refused at
		// once.
		if (!target)
			return false;
		record->m_bIsMoving = false;
		return true;
	case CChoreoEvent::FLEXANIMATION:
		// The question has a side effect: for a scene that is not in the background it stamps
		// m_flLastFlexAnimationTime, so background expressions begin to give way as soon as the
		// event is added.
		record->StartWeight(IsFlexAnimationSuppressed(record));
		return true;
	default:
		return false;
	}
}

namespace
{
// Shared by gestures and sequences. A name the model lacks is refused here with a warning, before
// any layer is taken.
bool PrepareLayerEvent(CBaseFlex *flex, CFlexSceneEvent *record, CChoreoEvent *event, CChoreoActor *actor,
	const char *kind)
{
	const int sequence = flex->FindSequenceByName(event->Parameters());
	if (sequence < 0)
	{
		Warning("CSceneEntity %s :\"%s\" unable to find %s \"%s\"\n", flex->GetEntityName(), actor->Name(), kind,
			event->Parameters());
		return false;
	}
	// The actor is kept because the processing calls receive only the scene and the event, while
	// starting the layer needs the actor's channel index. The layer value -2 means not started
	// yet, -1 means that starting failed, and 0 or more is a layer index.
	record->m_pActor = actor;
	record->m_iLayer = -2;
	return true;
}
} // namespace

bool CBaseFlex::PrepareGestureEvent(CFlexSceneEvent *record, CChoreoEvent *event, CChoreoActor *actor)
{
	return PrepareLayerEvent(this, record, event, actor, "gesture");
}

bool CBaseFlex::PrepareSequenceEvent(CFlexSceneEvent *record, CChoreoEvent *event, CChoreoActor *actor)
{
	return PrepareLayerEvent(this, record, event, actor, "sequence");
}

// The decay comes first, so events blend onto weights that are already lowered, and a controller
// that nothing drives any more relaxes by itself. The factor applies per call, in the controller's
// own units.
void CBaseFlex::RunSceneEvents()
{
	// Every weight decays towards 0, as SetFlexWeight(i, FlexWeightAt(i) *
	// 0.95) would do it, with the model looked up once.
	if (StudioModelHeader *model = StudioHeader())
	{
		const int count = model->FlexControllerCount() < MAX_FLEX_WEIGHTS ? model->FlexControllerCount() : MAX_FLEX_WEIGHTS;
		for (int i = 0; i < count; ++i)
		{
			const StudioFlexController *controller = model->FlexControllerAt(i);
			const float low = controller->m_flMin;
			const float high = controller->m_flMax;
			// Decaying the stored fraction directly would pull a controller towards its low end,
			// not towards 0. In a range of -1 to 1, a stored 0.75 means 0.5; it decays to 0.475
			// and is stored as 0.7375.
			const float weight = low == high ? m_flexWeight[i] : low + m_flexWeight[i] * (high - low);
			const float value = weight * 0.95f;
			const float stored = low != high ? ClampFloat((value - low) / (high - low), 0.0f, 1.0f) : value;
			if (memcmp(&m_flexWeight[i], &stored, sizeof(float)) != 0)
			{
				NoteNetworkVarChanged(&m_flexWeight[i]);
				m_flexWeight[i] = stored;
			}
		}
	}
	for (CFlexSceneEvent &record : m_SceneEvents)
	{
		// A record counts as started only after a successful call. ProcessFaceEvent relies on this
		// to take the initial yaw when it first gets through.
		if (ProcessSceneEvent(&record, record.m_pScene, record.m_pEvent))
			record.m_bStarted = true;
	}
	// Cleared only after the loop, so that every running gesture and sequence has had the chance
	// to move its layer to the new priority.
	m_bUpdateLayerPriorities = false;
}

// True lets RunSceneEvents mark the record as started; false leaves the mark as it is. EXPRESSION
// and SPEAK change nothing on this path.
bool CBaseFlex::ProcessSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	switch (event->EventType())
	{
	case CChoreoEvent::EXPRESSION:
	case CChoreoEvent::SPEAK:
		return true;
	case CChoreoEvent::LOOKAT:
		return ProcessLookAtEvent(record, scene, event);
	case CChoreoEvent::MOVETO:
		return ProcessMoveToEvent(record, scene, event);
	case CChoreoEvent::FACE:
		return ProcessFaceEvent(record, scene, event);
	case CChoreoEvent::GESTURE:
		return ProcessGestureEvent(record, scene, event);
	case CChoreoEvent::SEQUENCE:
		return ProcessSequenceEvent(record, scene, event);
	case CChoreoEvent::FLEXANIMATION:
		return ProcessFlexAnimationEvent(record, scene, event);
	default:
		Msg("unknown type %d in ProcessSceneEvent()\n", event->EventType());
		return false;
	}
}

// Undoes what the event left on the actor. The return value says whether the type is known, not
// whether there was anything to undo. The record must have an event.
bool CBaseFlex::FinishSceneEvent(CFlexSceneEvent *record, bool fastKill, bool cancelled)
{
	CChoreoEvent *event = record->m_pEvent;
	switch (event->EventType())
	{
	case CChoreoEvent::EXPRESSION:
	case CChoreoEvent::LOOKAT:
	case CChoreoEvent::FACE:
	case CChoreoEvent::FLEXANIMATION:
	case CChoreoEvent::GENERIC:
		return true;
	case CChoreoEvent::MOVETO:
		if (CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this))
		{
			// A move that ends normally with a stopping distance of 0 is left to run on; a
			// cancelled one, or one with a stopping distance, is halted.
			if (IsMovingNow() && (cancelled || event->DistanceToTarget() > 0.0f))
				npc->GetNavigator()->StopMoving(true);
		}
		return true;
	case CChoreoEvent::SPEAK:
		// The sound plays to its end unless the scene was cancelled.
		if (cancelled)
			StopSound(event->Parameters());
		return true;
	case CChoreoEvent::GESTURE:
		// A layer value below 0 means that no layer was started, so there is nothing to remove. A
		// fast kill clears the layer at once; otherwise it fades over 0.1 seconds, or 0.5 after a
		// cancel.
		if (record->m_iLayer >= 0)
		{
			if (fastKill)
				ClearLayerNow(record->m_iLayer);
			else
				RemoveLayerOverTime(record->m_iLayer, cancelled ? 0.5f : 0.1f, 0.0f);
		}
		return true;
	case CChoreoEvent::SEQUENCE:
		if (record->m_iLayer >= 0)
		{
			if (fastKill)
				ClearLayerNow(record->m_iLayer);
			else
				RemoveLayerOverTime(record->m_iLayer, 0.3f, 0.0f);
		}
		return true;
	default:
		return false;
	}
}

// Puts the NPC into the scene schedule, or reports that it is already there, so processing methods
// can call it every time. It returns false for an actor that is not an NPC and for an NPC that may
// not be interrupted now.
bool CBaseFlex::EnterSceneSchedule()
{
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this);
	if (!npc)
		return false;
	if (npc->IsCurrentSchedule(SCHED_SCENE_GENERIC) || npc->IsCurrentSchedule(SCHED_SCENE_GENERIC, true))
		return true;
	// A schedule that nothing but provocation interrupts is not broken into.
	if (CAI_Schedule *schedule = npc->GetCurSchedule())
	{
		// The provoked bit is cleared in a local copy; if no bit remains, nothing else could break
		// the schedule.
		CAI_ScheduleBits interrupts = schedule->InterruptMask();
		interrupts.Clear(npc->ConditionBit(COND_PROVOKED));
		if (interrupts.IsAllClear())
			return false;
	}
	if (!npc->IsInterruptible())
		return false;
	// A scripted sequence is left before the scene schedule is set, so the two do not both hold
	// the NPC.
	npc->LeaveScriptedSequence();
	return npc->SetScheduleById(SCHED_SCENE_GENERIC);
}

namespace
{
// Extends an NPC's scene lock to now + min(remaining, 2).
void ExtendSceneLock(CBaseFlex *flex, float until, CChoreoScene *scene)
{
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(flex);
	if (!npc)
		return;
	// The 0.2 seconds are added before the limit: with 0.5 seconds left the lock is 0.7, and with
	// 10 left it is 2. Because the lock is short, callers renew it on each processing call, and it
	// runs out soon after they stop.
	float remaining = until - scene->CurrentTime() + 0.2f;
	if (remaining > 2.0f)
		remaining = 2.0f;
	npc->AddSceneLockTime(remaining);
}
} // namespace

// Runs on the first processing call of a gesture. It finds the sequence, adapts the event's tags
// to the model's data and starts a layer that is invisible and does not advance by itself;
// ProcessGestureEvent then sets the cycle and weight in the same call.
bool CBaseFlex::StartGestureLayer(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event,
	CChoreoActor *actor)
{
	record->m_nSequence = FindSequenceByName(event->Parameters());
	// Set before anything can fail, so a failed start leaves -1 and later calls do not try again.
	record->m_iLayer = -1;
	if (record->m_nSequence < 0)
	{
		Warning("CSceneEntity %s :\"%s\" unable to find gesture \"%s\"\n", GetEntityName(), actor->Name(),
			event->Parameters());
		return false;
	}
	// True only if the model's data names the type "gesture". Such a layer keeps its full weight
	// while the actor moves; the others fade out during movement.
	record->m_bIsGesture = false;
	if (KeyValues *values = SequenceKeyValues(record->m_nSequence))
	{
		KeyValues *faceposer = SequenceKeyValueBlock(values, "faceposer");
		const char *loopStart = "loop";
		const char *loopEnd = "end";
		if (faceposer)
		{
			const char *type = faceposer->ReadString("type", nullptr);
			if (type)
				record->m_bIsGesture = !V_CompareNoCase(type, "gesture");
			loopStart = faceposer->ReadString("startloop", loopStart);
			loopEnd = faceposer->ReadString("endloop", loopEnd);
		}
		// The loop's tags are remapped in straight lines.
		for (const char *loopTag : {loopStart, loopEnd})
		{
			// The two names are looked up in each tag kind, since the same loop tag can exist in
			// more than one.
			for (int kind = 0; kind < NUM_ABS_TAG_TYPES; ++kind)
			{
				if (CEventAbsoluteTag *tag = event->FindAbsoluteTag(kind, loopTag))
					tag->SetLinear(true);
			}
		}
		if (faceposer)
			RepositionGestureTags(faceposer, record->m_nSequence, scene, event, actor);
		// Destroyed last, because the tag names read from the block are in use up to this point.
		values->Destroy();
	}
	// A layer that gives way to movement starts at 0 if the actor is moving, so it fades in once
	// the actor stops.
	record->m_flWeight = (!record->m_bIsGesture && IsMovingNow()) ? 0.0f : 1.0f;
	const int priority = actor->FindChannelIndex(event->Channel());
	// Stored without the scene's offset, because that offset changes as scenes come and go and is
	// added afresh when priorities are updated.
	record->m_iPriority = priority;
	record->m_iLayer = StartLayerSequence(record->m_nSequence, priority + SceneChannelOffset(scene));
	SetLayerNoRestore(record->m_iLayer, true);
	SetLayerDuration(record->m_iLayer, event->Duration());
	SetLayerWeight(record->m_iLayer, 0.0f);
	if (SequenceFlags(StudioHeader(), record->m_nSequence) & STUDIO_LOOPING)
		DevMsg(1, "vcd error, gesture %s of model %s is marked as STUDIO_LOOPING!\n", event->Parameters(),
			GetModelPath() ? GetModelPath() : "");
	SetLayerLooping(record->m_iLayer, false);
	const float duration = event->Duration();
	// The share of the event that has passed, before the tags remap it: an event that starts at 2
	// and lasts 4 seconds is at 0.25 when the scene is at 3. Without a duration the share is 0.
	const float cycle =
		event->ShiftedFractionFromPlayback(duration > 0.0f ? (scene->CurrentTime() - event->StartTime()) / duration : 0.0f);
	SetLayerCycle(record->m_iLayer, cycle, 0.0f);
	// The rate is 0 because scene time drives the cycle. With a rate of its own, the layer would
	// drift away from a paused or shifted scene.
	SetLayerPlaybackRate(record->m_iLayer, 0.0f);
	return true;
}

// Moves the event's shifted tags to the places named in the model's data, so that a scene still
// fits after the animation has changed. It needs a valid sequence and works from the sequence's
// first animation.
void CBaseFlex::RepositionGestureTags(KeyValues *faceposer, int sequence, CChoreoScene *scene, CChoreoEvent *event,
	CChoreoActor *actor)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || !IsValidSequence(sequence))
		return;
	const StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	const int frames = model->AnimationDescAt(model->AnimIndexForSequence(sequence, desc.AnimIndex(0, 0))).m_nFrameCount;
	for (KeyValues *block = faceposer->FirstBlockChild(); block; block = block->NextBlockSibling())
	{
		// Frame numbers are divided by the frame count less 2, so an animation needs at least 3
		// frames for its tags to be used.
		if (V_CompareNoCase(block->GetKeyNameText(), "tags") || frames - 2 <= 0)
			continue;
		for (KeyValues *key = block->FirstValueChild(); key; key = key->NextValueSibling())
		{
			// With 32 frames, a tag at frame 15 lands at 15 / 30 = 0.5.
			const float fraction = static_cast<float>(atoi(key->ReadString(nullptr, "0"))) / static_cast<float>(frames - 2);
			CEventAbsoluteTag *tag = event->FindAbsoluteTag(SHIFTED, key->GetKeyNameText());
			// Differences up to 0.05 are left alone: against 0.5, a tag at 0.53 stays and one at
			// 0.6 is moved.
			if (!tag || std::fabs(tag->Fraction() - fraction) <= 0.05f)
				continue;
			DevWarning("%s repositioned tag: %s : %.3f -> %.3f (%s:%s:%s)\n", scene->Filename(), key->GetKeyNameText(),
				tag->Fraction(), fraction, scene->Filename(), actor->Name(), event->Parameters());
			tag->SetFraction(fraction);
		}
	}
	// Checked after all moves, since moving one tag can carry it past another. It warns and
	// changes nothing.
	if (!event->VerifyTagOrder())
		DevWarning("out of order tags : %s : (%s:%s:%s)\n", scene->Filename(), actor->Name(), event->Name(),
			event->Parameters());
}

// Starts the layer on the first call, then sets its cycle and weight from scene time on each one.
// False means that there is no layer to drive.
bool CBaseFlex::ProcessGestureEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	if (!record || !scene || !event)
		return false;
	if (record->m_iLayer == -2 && !StartGestureLayer(record, scene, event, record->m_pActor))
		return false;
	if (record->m_iLayer < 0)
		return false;
	const float duration = event->Duration();
	const float cycle =
		event->ShiftedFractionFromPlayback(duration > 0.0f ? (scene->CurrentTime() - event->StartTime()) / duration : 0.0f);
	SetLayerCurrentCycle(record->m_iLayer, cycle);
	const float intensity = event->IntensityAt(event, scene->CurrentTime());
	// Moves by 0.2 per call, so the layer fades out or back in over about five calls when the
	// actor starts or stops moving.
	if (!record->m_bIsGesture)
		record->m_flWeight = ClampFloat(record->m_flWeight + (IsMovingNow() ? -0.2f : 0.2f), 0.0f, 1.0f);
	// The stored weight stays linear and the spline shapes only the applied one: 0.2 gives about
	// 0.1, and 0.5 stays 0.5. The event's intensity then scales the result.
	SetLayerWeight(record->m_iLayer, SimpleSpline(record->m_flWeight) * intensity);
	if (m_bUpdateLayerPriorities)
		SetLayerPriority(record->m_iLayer, record->m_iPriority + SceneChannelOffset(scene));
	return true;
}

// Unlike a gesture, a sequence also needs the scene schedule. If that is refused, m_iLayer is
// already -1 and later calls do not try again.
bool CBaseFlex::StartSequenceLayer(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event,
	CChoreoActor *actor)
{
	record->m_nSequence = FindSequenceByName(event->Parameters());
	record->m_iLayer = -1;
	if (record->m_nSequence < 0)
	{
		Warning("CSceneEntity %s :\"%s\" unable to find sequence \"%s\"\n", GetEntityName(), actor->Name(),
			event->Parameters());
		return false;
	}
	if (!EnterSceneSchedule())
		return false;
	const int priority = actor->FindChannelIndex(event->Channel());
	record->m_iPriority = priority;
	record->m_iLayer = StartLayerSequence(record->m_nSequence, priority + SceneChannelOffset(scene));
	SetLayerNoRestore(record->m_iLayer, true);
	SetLayerWeight(record->m_iLayer, 0.0f);
	// A looping sequence plays at its own rate. Any other stands at rate 0 and takes its cycle
	// from scene time.
	if (!(SequenceFlags(StudioHeader(), record->m_nSequence) & STUDIO_LOOPING))
	{
		const float length = SequenceDuration(record->m_nSequence);
		float cycle = length > 0.0f ? (scene->CurrentTime() - event->StartTime()) / length : 0.0f;
		// Keeps the fraction alone: 5 seconds into a sequence of 2 seconds gives 2.5, and so 0.5.
		cycle -= std::floor(cycle);
		SetLayerCycle(record->m_iLayer, cycle, cycle);
		SetLayerPlaybackRate(record->m_iLayer, 0.0f);
	}
	else
	{
		SetLayerPlaybackRate(record->m_iLayer, 1.0f);
	}
	record->m_flWeight = IsMovingNow() ? 0.0f : 1.0f;
	return true;
}

bool CBaseFlex::ProcessSequenceEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	if (!record || !scene || !event)
		return false;
	float intensity;
	if (record->m_iLayer == -2)
	{
		if (!StartSequenceLayer(record, scene, event, record->m_pActor))
			return false;
		// The layer stays invisible in the call that starts it and shows from the next one.
		intensity = 0.0f;
	}
	else
	{
		intensity = event->IntensityAt(event, scene->CurrentTime());
	}
	if (record->m_iLayer < 0)
		return false;
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this);
	// An actor that is not an NPC always may fade in. An NPC may do so in the scene schedule or in
	// one of two idle activities; in any other state the layer makes way for what the NPC is
	// doing.
	const bool fadeIn = !npc || npc->IsCurrentSchedule(SCHED_SCENE_GENERIC) ||
						npc->GetActivity() == ACT_IDLE || npc->GetActivity() == ACT_IDLE_ANGRY;
	// Tested before the weight drops, so the warning comes once per interruption: the next call
	// already finds 0.8.
	if (!fadeIn && record->m_flWeight == 1.0f)
		Warning("%s playing CChoreoEvent::SEQUENCE but AI has forced them to do something different\n",
			GetEntityName());
	if (fadeIn && !IsMovingNow())
		record->m_flWeight = ClampFloat(record->m_flWeight + 0.2f, 0.0f, 1.0f);
	else
		record->m_flWeight = ClampFloat(record->m_flWeight - 0.2f, 0.0f, 1.0f);
	SetLayerWeight(record->m_iLayer, SimpleSpline(record->m_flWeight) * intensity);
	if (!(SequenceFlags(StudioHeader(), record->m_nSequence) & STUDIO_LOOPING))
	{
		const float length = SequenceDuration(record->m_nSequence);
		const float cycle = length > 0.0f ? (scene->CurrentTime() - event->StartTime()) / length : 0.0f;
		// Clamped, so a sequence shorter than its event holds its last pose until the event ends.
		SetLayerCurrentCycle(record->m_iLayer, ClampFloat(cycle, 0.0f, 1.0f));
	}
	// Renewed on each call, so the lock ends shortly after the event is no longer processed.
	if (npc)
		npc->AddSceneLockTime(0.2f);
	if (m_bUpdateLayerPriorities)
		SetLayerPriority(record->m_iLayer, record->m_iPriority + SceneChannelOffset(scene));
	return true;
}

// Lets background scenes give way to the others. A foreground call stamps the time and is never
// suppressed; a background call is suppressed while that stamp is less than 1.5 animation
// intervals old. At an interval of 0.1 seconds that is 0.15 seconds. A record without a scene
// counts as foreground.
bool CBaseFlex::IsFlexAnimationSuppressed(CFlexSceneEvent *record)
{
	if (record->m_pScene && record->m_pScene->IsBackground())
		return AnimationNow() - 1.5f * AnimTimeInterval() < m_flLastFlexAnimationTime;
	m_flLastFlexAnimationTime = AnimationNow();
	return false;
}

// Decides whether the tracks are worth computing now; ApplyFlexAnimation does the work. Each early
// return is true, so a skipped event still counts as handled and its weights simply decay.
bool CBaseFlex::ProcessFlexAnimationEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	if (!event->HasEndTime())
		return true;
	if (CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this))
	{
		if (!npc->HasConditionBit(COND_IN_PVS))
			return true;
		if (ai_expression_optimization.GetInt() != 0 && scene->IsBackground())
		{
			// Background expressions stop while frames are slow, and between
			// occasional checks while the single player cannot see the NPC.
			const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
			if (frameTime > ai_expression_frametime.GetFloat())
			{
				// For flex events m_bHasArrived means that the expression is switched off for now.
				// A slow frame also pushes the next check back by 0.7 to 1.2 seconds, so the
				// expression does not flicker back on the next fast frame.
				record->m_bHasArrived = true;
				record->m_flNextCheckTime = AnimationNow() + RandomFloat(0.7f, 1.2f);
			}
			else if (record->m_flNextCheckTime <= AnimationNow())
			{
				CBasePlayer *host = UTIL_SinglePlayerHost();
				// With no single player host the expression stays on.
				record->m_bHasArrived = host && !host->EntityInViewCone(this);
				record->m_flNextCheckTime = AnimationNow() + RandomFloat(0.7f, 1.2f);
			}
			if (record->m_bHasArrived)
				return true;
		}
	}
	ApplyFlexAnimation(record);
	return true;
}

// Blends the event's tracks into the controller weights. Controller indices are looked up on the
// first call and kept on the event, so later calls skip the name search.
void CBaseFlex::ApplyFlexAnimation(CFlexSceneEvent *record)
{
	if (!record || !record->m_pEvent || !record->m_pScene)
		return;
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this);
	if (npc && !npc->HasConditionBit(COND_IN_PVS))
		return;
	CChoreoEvent *event = record->m_pEvent;
	CChoreoScene *scene = record->m_pScene;
	if (!event->FlexControllersResolved())
	{
		for (int i = 0; i < event->NumFlexAnimationTracks(); ++i)
		{
			CFlexAnimationTrack *track = event->FlexAnimationTrackAt(i);
			// A combo track drives two controllers, named with the prefixes right_ and left_; side
			// 0 is right and side 1 is left.
			if (track->IsComboType())
			{
				char right[512], left[512];
				V_FormatToBuffer(right, sizeof(right), "right_%s", track->FlexControllerName());
				V_FormatToBuffer(left, sizeof(left), "left_%s", track->FlexControllerName());
				track->SetFlexControllerIndex(0, FlexControllerByName(right));
				track->SetFlexControllerIndex(1, FlexControllerByName(left));
				track->SetServerSide(IsBodyFlexController(right) || IsBodyFlexController(left));
			}
			else
			{
				track->SetFlexControllerIndex(0, FlexControllerByName(track->FlexControllerName()));
				track->SetServerSide(IsBodyFlexController(track->FlexControllerName()));
			}
		}
		event->SetFlexControllersResolved(true);
	}
	const float time = scene->CurrentTime();
	// Computed once for all tracks, because UpdateWeight changes the fade with each call.
	const float g = record->UpdateWeight(IsFlexAnimationSuppressed(record)) * event->IntensityAt(event, time);
	for (int i = 0; i < event->NumFlexAnimationTracks(); ++i)
	{
		CFlexAnimationTrack *track = event->FlexAnimationTrackAt(i);
		if (!track->IsTrackActive() || (g_bClientFlex && !track->IsServerSide()))
			continue;
		const int sides = track->IsComboType() ? 2 : 1;
		for (int side = 0; side < sides; ++side)
		{
			const int controller = track->FlexControllerIndex(side);
			if (controller < 0)
				continue;
			const float value = track->ValueForSide(time, side);
			// Blends towards the track's value: with g at 0.25, a value of 1 and a current weight
			// of 0.4, the result is 0.25 + 0.3 = 0.55. Events are applied in list order, so a
			// later one blends over the result of an earlier one.
			SetFlexWeight(controller, g * value + (1.0f - g) * FlexWeightAt(controller));
		}
	}
	record->m_bStarted = true;
}

// ---------------------------------------------------------------------------
// NPC steering.

bool CBaseFlex::CheckSceneEventDone(CFlexSceneEvent *record, float time, CChoreoScene *scene, CChoreoEvent *event)
{
	// Moves are the one type that can hold a scene up; all others count as done.
	if (event->EventType() != CChoreoEvent::MOVETO)
		return true;
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this);
	if (!npc)
		return true;
	if (npc->GetNavigator()->HasActiveRoute())
	{
		const int task = npc->CurrentTaskId();
		if (task == TASK_PLAY_SCENE || task == TASK_WAIT_FOR_MOVEMENT)
		{
			const float remaining = event->EndTime() - time;
			const float toGoal = npc->TimeToGoal();
			// A move counts as done while still under way if the NPC will arrive in time: with 1.5
			// seconds left, 1 second to the goal is done and 2 seconds are not. A time to goal of
			// 0 or less does not count as an arrival.
			return remaining >= 0.0f && toGoal > 0.0f && toGoal <= remaining;
		}
		return false;
	}
	return record->m_bHasArrived;
}

// Adds a short look request on each call, so the NPC stops looking soon after the event ends. An
// actor that is not an NPC, or a target that is gone, is no failure.
bool CBaseFlex::ProcessLookAtEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this);
	if (!npc)
		return true;
	CBaseEntity *target = record->m_hTarget.Get();
	if (!target)
		return true;
	const float time = scene->CurrentTime();
	float intensity = event->IntensityAt(event, time);
	const float dt = time - event->StartTime();
	float ramp = 1.0f;
	if (dt < 0.3f)
		ramp = SimpleSpline(dt / 0.3f);
	// The ramp is an upper limit, not a factor. At 0.15 seconds it is 0.5, so an intensity of 1 is
	// cut to 0.5 while one of 0.3 stays as it is.
	intensity = ClampFloat(intensity, 0.0f, ramp);
	npc->AddLookTargetEntity(target, intensity, 0.1f, 0.0f);
	if (scene_showlook.GetInt() != 0)
	{
		Vector direction = target->GetEyePoint() - GetEyePoint();
		const float length = direction.Length();
		if (length > 0.0f)
			direction = direction * (1.0f / length);
		DebugDraw::Arrow(GetEyePoint(), GetEyePoint() + direction * (intensity * 16.0f + 4.0f), 4.0f, 255, 255, 255,
			255, true, 0.12f);
	}
	return true;
}

// A moving NPC gets a facing target; a standing one turns by a share of the angle, set by the
// event's intensity. False leaves the record unstarted if it has not started yet.
bool CBaseFlex::ProcessFaceEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	CBaseEntity *target = record->m_hTarget.Get();
	if (!target || !EnterSceneSchedule())
		return false;
	// The turn is measured from this fixed yaw. Measured from the current yaw, the share would be
	// applied again to what is left on each call.
	if (!record->m_bStarted)
		record->m_flInitialYaw = GetLocalAngles().y;
	if (target == this)
		return true;
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this);
	if (!npc)
		return false;
	const bool moving = IsMovingNow();
	// The yaw is taken again when movement starts or stops, because walking has changed the
	// direction that the turn should begin from.
	if (moving != record->m_bIsMoving)
		record->m_flInitialYaw = GetLocalAngles().y;
	record->m_bIsMoving = moving;
	const float intensity = event->IntensityAt(event, scene->CurrentTime());
	if (moving)
	{
		npc->AddFacingTargetEntity(target, intensity, 0.2f, 0.0f);
	}
	else
	{
		const Vector toTarget = target->GetEyePoint() - CurrentAbsOrigin();
		const float ideal = std::atan2(toTarget.y, toTarget.x) * 57.29578f;
		float diff = ideal - record->m_flInitialYaw;
		// Brings the difference into -180 to 180 for the shorter way round: from 170 to -170 it is
		// -340, which becomes 20. At half intensity the yaw is then 180.
		diff -= 360.0f * std::floor((diff + 180.0f) / 360.0f);
		float yaw = record->m_flInitialYaw + diff * intensity;
		// Rounds to one of 65536 steps and folds the angle into 0 to 360: -90 becomes 270.
		yaw = (360.0f / 65536.0f) * static_cast<float>(static_cast<int>(yaw * (65536.0f / 360.0f)) & 65535);
		npc->GetMotor()->SetIdealYawAndTurn(yaw);
	}
	// The lock reaches for the end of the scene, not of the event, within the limit of 2 seconds.
	ExtendSceneLock(this, scene->Duration(), scene);
	return true;
}

bool CBaseFlex::StartMoveToEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event,
	CChoreoActor *actor, CBaseEntity *target)
{
	if (!target)
		return false;
	record->m_bIsMoving = false;
	record->m_bHasArrived = false;
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this);
	if (!npc)
		return false;
	// A refused schedule does not refuse the event, because ProcessMoveToEvent asks for it again
	// on each call.
	if (EnterSceneSchedule())
		ExtendSceneLock(this, event->EndTime(), scene);
	if (IsMovingNow())
		npc->GetNavigator()->StopMoving(true);
	return true;
}

// Works in steps over many calls: set a navigation goal, watch the distance while moving, and mark
// the arrival. CheckSceneEventDone reads m_bHasArrived once no route is active.
bool CBaseFlex::ProcessMoveToEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this);
	CBaseEntity *target = record->m_hTarget.Get();
	if (!npc || !target || !EnterSceneSchedule())
		return false;
	if (target == this)
		return true;
	const Vector toTarget = target->GetEyePoint() - CurrentAbsOrigin();
	// Measured in the horizontal plane, so the height of the target's eyes does not count.
	const float distance = std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y);
	const int task = npc->CurrentTaskId();
	// Covers a move this event started, and movement already under way that is not just being
	// stopped; no new goal is set meanwhile.
	if (record->m_bIsMoving || (IsMovingNow() && task != TASK_STOP_MOVING))
	{
		if (IsMovingNow())
		{
			if (event->DistanceToTarget() >= distance)
			{
				npc->GetNavigator()->StopMoving(true);
				record->m_bHasArrived = true;
			}
		}
		else
		{
			// The movement has ended. The next call can then reach the branch below, which sets a
			// new goal or finds the NPC close enough.
			record->m_bIsMoving = false;
		}
	}
	else if (task == TASK_PLAY_SCENE || task == TASK_STOP_MOVING || task == TASK_WAIT_FOR_MOVEMENT)
	{
		const int activity = MoveToActivity(event);
		float stop = event->DistanceToTarget();
		const float tolerance = event->ForceShortMovement() ? 0.1f : AI_HullWidth(npc->GetHullType()) * 0.5f;
		const float least = tolerance > 0.1f ? tolerance : 0.1f;
		// The stopping distance is never below the tolerance: a hull 32 units wide gives 16, so a
		// requested 5 becomes 16. An NPC already within that distance has arrived without taking a
		// step.
		if (stop < least)
			stop = least;
		if (stop < distance)
		{
			npc->StoreTargetEntity(target);
			CAI_Navigator *navigator = npc->GetNavigator();
			if (navigator->SetGoal(AI_NavigationGoal_t(GOALTYPE_TARGETENT, activity, tolerance,
									   GOALFLAG_FOLLOW_TARGET, AIN_DEF_TARGET),
					SETGOAL_CLEAR_TARGET))
			{
				navigator->StoreMoveActivity(activity);
				navigator->StoreGoalStoppingDistance(event->DistanceToTarget());
				record->m_bIsMoving = true;
			}
			else if (scene_showmoveto.GetInt() != 0)
			{
				// Magenta marks a goal that the navigator refused.
				DrawMoveToMark(npc, target->GetEyePoint(), 255, 0, 255);
			}
		}
		else
		{
			record->m_bHasArrived = true;
		}
	}
	if (scene_showmoveto.GetInt() != 0 && IsMovingNow())
	{
		// Red: the route ends short of the goal; cyan: it reaches it; green
		// (yellow without a resume condition): and the goal has a floor.
		CAI_Navigator *navigator = npc->GetNavigator();
		const Vector &goal = navigator->GetGoalPos();
		AI_Waypoint_t *last = navigator->GetPath() ? navigator->GetPath()->GetGoalWaypoint() : nullptr;
		int r = 255, g = 0, b = 0;
		if (last && last->vecLocation.DistanceTo(goal) < 0.1f)
		{
			r = 0, g = 255, b = 255;
			Vector floor;
			if (npc->GetMoveProbe() && npc->GetMoveProbe()->FindFloorBelow(goal, MASK_NPCSOLID, 0.0f, -64.0f, &floor))
			{
				r = event->HasResumeCondition() ? 0 : 255, g = 255, b = 0;
			}
		}
		DrawMoveToMark(npc, goal, r, g, b);
	}
	ExtendSceneLock(this, event->EndTime(), scene);
	return true;
}

void CBaseFlex::DrawMoveToMark(CAI_BaseNPC *npc, const Vector &point, int r, int g, int b)
{
	// The point dropped to the floor within 64 units (or where it is).
	Vector floor = point;
	CAI_MoveProbe *probe = npc->GetMoveProbe();
	if (probe && !probe->FindFloorBelow(point, MASK_NPCSOLID, 0.0f, -64.0f, &floor))
		floor = point;
	DebugDraw::HorizontalArrow(CurrentAbsOrigin(), floor, 4.0f, r, g, b, 0, true, 0.12f);
	DebugDraw::Box(floor, AI_HullMins(npc->GetHullType()), AI_HullMaxs(npc->GetHullType()), r, g, b, 0, 0.12f);
}

// Uses the first word of the event's second parameter: "Run fast" counts as "Run", and an empty
// one means walking. A word that is neither one of these styles nor a registered activity is taken
// as a custom movement sequence.
int CBaseFlex::MoveToActivity(CChoreoEvent *event)
{
	char name[512];
	V_FormatToBuffer(name, sizeof(name), "%s", event->Parameters2());
	if (char *blank = strchr(name, ' '))
		*blank = '\0';
	if (!name[0] || !V_CompareNoCase(name, "Walk"))
		return ActivityNumberOfName("ACT_WALK");
	if (!V_CompareNoCase(name, "Run"))
		return ActivityNumberOfName("ACT_RUN");
	if (!V_CompareNoCase(name, "CrouchWalk"))
		return ActivityNumberOfName("ACT_WALK_CROUCH");
	const int activity = ActivityNumberOfName(name);
	if (activity != -1)
		return activity;
	if (CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this))
		npc->m_iszSceneCustomMoveSeq = MakePooledString(name);
	return ActivityNumberOfName("ACT_SCRIPT_CUSTOM_MOVE");
}

// ---------------------------------------------------------------------------
// Expressions.

void EnsureFlexControllerMapping(CBaseFlex *entity, void *file)
{
	entity->EnsureControllerMapping(file);
}

void CBaseFlex::EnsureControllerMapping(void *file)
{
	m_KeyMappings.Ensure(file, [this](const char *name) { return FlexControllerByName(name); });
}

// An expression file numbers its controllers in its own way, so a key has to be translated for
// this model and is valid only with the file it came from.
int CBaseFlex::FlexControllerLocalToGlobal(void *file, int key)
{
	return m_KeyMappings.LocalToGlobal(
		file, key, [this](const char *name) { return FlexControllerByName(name); }, EntityIndex(), GetClassname());
}

// Adds a named expression to the current weights. An unknown name does nothing. Groups are
// resolved to a member first, and the model's override is then looked up under that member's name.
void CBaseFlex::ApplyFlexSetting(const char *name, float scale, void *file, void *overrideFile, bool newExpression)
{
	ExpressionRecord *expression = FindExpressionByName(file, name);
	if (!expression)
		return;
	// A member is picked only when the expression begins, so the face does not switch between
	// members while it plays.
	if (newExpression && expression->IsGroup())
		PickExpressionGroupMember(expression);
	const int table = static_cast<int>(reinterpret_cast<char *>(ExpressionAt(file, 0)) - static_cast<char *>(file));
	// The record's index in the file: its byte offset past the first record, divided by the record
	// size.
	const int self = static_cast<int>(
		(reinterpret_cast<char *>(expression) - static_cast<char *>(file) - table) / static_cast<int>(sizeof(ExpressionRecord)));
	const int reached = ResolveExpressionGroupMember(file, self);
	if (reached >= 0)
		expression = ExpressionAt(file, reached);
	if (scene_allowoverrides.GetInt() != 0 && overrideFile)
	{
		if (ExpressionRecord *replacement = FindExpressionByName(overrideFile, expression->Name()))
		{
			// Both are replaced together, since the override's keys have a meaning only in its own
			// file.
			expression = replacement;
			file = overrideFile;
		}
	}
	ExpressionWeight *weights = nullptr;
	const int count = ResolveExpressionWeights(expression, file, 0, &weights);
	if (count < 0 || !weights)
		return;
	for (int i = 0; i < count; ++i)
	{
		const int controller = FlexControllerLocalToGlobal(file, weights[i].key);
		const float current = controller >= 0 ? FlexWeightAt(controller) : 0.0f;
		// Adds to the weight where flex tracks blend: 0.2 with a scale of 0.5 and a setting of 0.6
		// becomes 0.5. A negative controller index is ignored by SetFlexWeight.
		SetFlexWeight(controller, current + scale * weights[i].weight);
	}
}

// Finds the expression file, and the model's override if allowed, and applies the expression at
// the event's present intensity. A missing name or file counts as handled.
bool CBaseFlex::ProcessExpressionEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	if (!event->HasEndTime())
		return true;
	const char *fileName = event->Parameters();
	const char *expression = event->Parameters2();
	if (!fileName || !*fileName || !expression || !*expression)
		return true;
	void *file = g_FlexSceneFileManager.FindFile(this, fileName, false);
	if (!file)
		return true;
	void *overrideFile = nullptr;
	if (scene_allowoverrides.GetInt() != 0 && GetModelPath())
	{
		char base[128];
		// The override lies in a folder named after the model: for "models/guard.mdl" and the file
		// "faces" the name is "guard/faces".
		V_FileBaseName(GetModelPath(), base, sizeof(base));
		char overrideName[512];
		V_FormatToBuffer(overrideName, sizeof(overrideName), "%s/%s", base, fileName);
		overrideFile = g_FlexSceneFileManager.FindFile(this, overrideName, false);
	}
	ApplyFlexSetting(expression, event->IntensityAt(event, scene->CurrentTime()), file, overrideFile, !record->m_bStarted);
	return true;
}
