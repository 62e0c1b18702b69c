// The actor's face: looping background expression scenes chosen by NPC state
// (or the map's override), the actor's steps of face events and of the
// "generic" events that name an AI action, random face flexing, the speech
// expresser, precaching, and what of the actor is saved.
#include <cmath>

#include "game_shared/animation/flexexpressions.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai_nav/ai_motor.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/physics/physicssolver.h"
#include "server/scenes/instancedscene.h"
#include "server/scenes/scenecache.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

ConVar ai_debug_expressions("ai_debug_expressions", "0", 0, "Show random expression decisions for NPCs.");
ConVar scene_showfaceto("scene_showfaceto", "0", FCVAR_ARCHIVE, "When playing back, show the directions of faceto events.");

namespace
{
// Zero counts as positive, so a caller that multiplies by a magnitude still gets a clean zero when
// there is no turn.
float Sign(float value)
{
	return value < 0.0f ? -1.0f : 1.0f;
}

// The generic events' keywords and their kinds.
struct GenericEventKind
{
	// Matched without regard to case against the event's first parameter string.
	const char *keyword;
	int kind;
};
const GenericEventKind kGenericEvents[] = {
	{"AI_BLINK", SCENE_AI_BLINK},
	{"AI_HOLSTER", SCENE_AI_HOLSTER},
	{"AI_UNHOLSTER", SCENE_AI_UNHOLSTER},
	{"AI_AIM", SCENE_AI_AIM},
	{"AI_RANDOMLOOK", SCENE_AI_RANDOMLOOK},
	{"AI_RANDOMFACEFLEX", SCENE_AI_RANDOMFACEFLEX},
	{"AI_RANDOMHEADFLEX", SCENE_AI_RANDOMHEADFLEX},
	{"AI_IGNORECOLLISION", SCENE_AI_IGNORECOLLISION},
};

// Returns 0 for a null or unknown keyword. BeginSceneEvent takes 0 to mean "not ours" and hands
// the event to the base class, so a kind added to the table must not be 0.
int GenericEventKindOf(const char *keyword)
{
	for (const GenericEventKind &entry : kGenericEvents)
	{
		if (keyword && !V_CompareNoCase(keyword, entry.keyword))
			return entry.kind;
	}
	return 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Components and precaching.

CAI_Expresser *CAI_BaseActor::CreateExpresser()
{
	m_pExpresser = new CAI_Expresser(this);
	return m_pExpresser;
}

// Builds the NPC parts first, then the behaviours, then the expresser, and stops at the first
// failure. The base call names CAI_BaseNPC rather than BaseClass, so a BuildComponents added to a
// class between the two would not run from here. CreateExpresser is where a derived class can
// supply its own expresser; the sink is set here, whichever one it returns.
bool CAI_BaseActor::BuildComponents()
{
	if (!CAI_BaseNPC::BuildComponents() || !BuildBehaviors())
		return false;
	CAI_Expresser *expresser = CreateExpresser();
	if (!expresser)
		return false;
	expresser->SetSink(this);
	return true;
}

void CAI_BaseActor::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	for (string_t scene : {m_iszExpressionOverride, m_iszIdleExpression, m_iszCombatExpression, m_iszAlertExpression,
			 m_iszDeathExpression})
	{
		// Expressions that are not set are null and skipped.
		if (scene)
			PrecacheSceneFile(scene);
	}
}

// ---------------------------------------------------------------------------
// Expressions.

float CAI_BaseActor::StartExpressionScene(const char *sceneName)
{
	m_iszExpressionScene = nullptr;
	m_hExpressionSceneEnt = nullptr;
	const float duration = PlayInstancedScene(this, sceneName, &m_hExpressionSceneEnt, 0.0f, true, nullptr);
	if (m_hExpressionSceneEnt.Get())
		m_iszExpressionScene = MakePooledString(sceneName);
	return duration;
}

// Makes the named scene the current expression and returns its duration. Null or empty clears the
// expression and returns 0. Asking for the scene already current, ignoring case, also returns 0
// and leaves it running, so a repeated request does not jerk the face back to the scene's start.
float CAI_BaseActor::SetExpression(const char *sceneName)
{
	if (!sceneName || !*sceneName)
	{
		ClearExpression();
		return 0.0f;
	}
	if (m_iszExpressionScene && !V_CompareNoCase(m_iszExpressionScene, sceneName))
		return 0.0f;
	// The old scene has to stop before the new one starts, because StartExpressionScene overwrites
	// the handle and the old entity could no longer be reached through it.
	if (m_hExpressionSceneEnt.Get())
		StopSceneEntity(this, m_hExpressionSceneEnt);
	if (ai_debug_expressions.GetInt() != 0)
		Msg("%s (%s) set expression to: %s\n", GetClassname(), GetDebugLabel(this), sceneName);
	return StartExpressionScene(sceneName);
}

void CAI_BaseActor::ClearExpression()
{
	if (m_hExpressionSceneEnt.Get())
		StopSceneEntity(this, m_hExpressionSceneEnt);
	// The name must go too. RestartEndedExpression reads a name without a live entity as a scene
	// that ran out, and would bring the expression back.
	m_iszExpressionScene = nullptr;
}

// Chooses in order: the override, a random expression for the state, then the fixed scene of the
// state. If none of them gives a scene, the expression already playing goes on.
void CAI_BaseActor::PlayExpressionForState(int state)
{
	// Death is the one state that beats the override, so a dying actor still gets its death
	// expression. NPC_STATE_PLAYDEAD keeps the override.
	if (m_iszExpressionOverride && state != NPC_STATE_DEAD)
	{
		SetExpression(m_iszExpressionOverride);
		return;
	}
	const char *random = SelectRandomExpressionForState(state);
	if (random && *random)
	{
		// The next random choice falls due when this scene has run its length: a scene of 4 s
		// started at time 10 gives 14. If the pick is the scene already playing, SetExpression
		// returns 0 and the choice is due again at the next check.
		m_flNextRandomExpressionTime = Now() + SetExpression(random);
		return;
	}
	// Zero switches the timer off in CheckExpressionTimer; a fixed scene is kept up by
	// RestartEndedExpression instead.
	m_flNextRandomExpressionTime = 0.0f;
	string_t scene = nullptr;
	switch (state)
	{
	case NPC_STATE_IDLE:
		scene = m_iszIdleExpression;
		break;
	case NPC_STATE_ALERT:
		scene = m_iszAlertExpression;
		break;
	case NPC_STATE_COMBAT:
		scene = m_iszCombatExpression;
		break;
	case NPC_STATE_PLAYDEAD:
	case NPC_STATE_DEAD:
		scene = m_iszDeathExpression;
		break;
	default:
		break;
	}
	if (scene)
		SetExpression(scene);
}

// A value that is not a string removes the override. Only when there was one to remove is the
// state's own expression chosen again, so clearing twice does not disturb the face.
void CAI_BaseActor::InputSetExpressionOverride(inputdata_t &data)
{
	const bool hadOverride = m_iszExpressionOverride != nullptr;
	m_iszExpressionOverride = data.value.FieldType() == FIELD_STRING ? MakePooledString(data.value.String()) : nullptr;
	if (m_iszExpressionOverride)
		SetExpression(m_iszExpressionOverride);
	else if (hadOverride)
		PlayExpressionForState(m_NPCState);
}

// Also reached from CAI_BaseNPC::HandleKilled, which reports the change to NPC_STATE_DEAD for an
// NPC that can become a ragdoll; that is how the death expression starts.
void CAI_BaseActor::NoteStateChange(int oldState, int newState)
{
	BaseClass::NoteStateChange(oldState, newState);
	PlayExpressionForState(newState);
}

// Makes expressions loop: a remembered name whose entity is gone means the scene played out, so it
// is started afresh. After ClearExpression the name is null and nothing happens.
void CAI_BaseActor::RestartEndedExpression()
{
	if (m_iszExpressionScene && !m_hExpressionSceneEnt.Get())
	{
		const string_t scene = m_iszExpressionScene;
		StartExpressionScene(scene);
	}
}

void CAI_BaseActor::CheckExpressionTimer()
{
	if (m_flNextRandomExpressionTime != 0.0f && m_flNextRandomExpressionTime < Now())
	{
		// Cleared first so that picking the same scene again really restarts it; otherwise
		// SetExpression would see the name as current and do nothing.
		ClearExpression();
		PlayExpressionForState(m_NPCState);
	}
}

// ---------------------------------------------------------------------------
// Face events' yaw.

void CAI_BaseActor::AccumulateYawChange(float yaw, float intensity)
{
	m_flAccumYawDelta += AngleDelta(yaw, GetLocalAngles().y) * intensity;
	m_flAccumYawScale += intensity;
}

// Turns the feet to the weighted mean of what the face events asked for. With the actor at yaw 0,
// a wish of +40 at intensity 1 and one of -20 at 0.5 sum to 30 over a weight of 1.5, giving 20.
// Returns true only if the motor was told to turn.
bool CAI_BaseActor::ApplyAccumulatedYaw()
{
	if (m_flAccumYawScale <= 0.0f)
		return false;
	const float yaw = m_flAccumYawDelta / m_flAccumYawScale + GetLocalAngles().y;
	// Emptied before the schedule test, so wishes gathered while the actor cannot turn are dropped
	// and do not pile up for a later turn.
	m_flAccumYawDelta = 0.0f;
	m_flAccumYawScale = 0.0f;
	if (IsCurrentSchedule(SCHED_SCENE_GENERIC) && !IsMovingNow() && m_pMotor)
	{
		m_pMotor->SetIdealYawAndTurn(yaw, -1.0f);
		return true;
	}
	return false;
}

// ---------------------------------------------------------------------------
// Scene events.

bool CAI_BaseActor::BeginSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event,
	CChoreoActor *actor, CBaseEntity *target)
{
	if (event->EventType() != CChoreoEvent::GENERIC)
		return BaseClass::BeginSceneEvent(record, scene, event, actor, target);
	const int kind = GenericEventKindOf(event->Parameters());
	if (!kind)
		return BaseClass::BeginSceneEvent(record, scene, event, actor, target);

	const float now = Now();
	record->m_nType = kind;
	switch (kind)
	{
	case SCENE_AI_BLINK:
	{
		ToggleBlink();
		const float remaining = event->EndTime() - scene->CurrentTime();
		m_flBlinktime = remaining > RandomFloat(1.5f, 4.5f) ? now + remaining : now + RandomFloat(1.5f, 4.5f);
		return true;
	}
	case SCENE_AI_HOLSTER:
		// The gesture's layer is kept so that CheckSceneEventDone can tell how much of the
		// animation is left.
		record->m_iLayer = StartHolsterGesture();
		return true;
	case SCENE_AI_UNHOLSTER:
		record->m_iLayer = StartUnholsterGesture();
		return true;
	case SCENE_AI_AIM:
		record->m_hTarget = target;
		return true;
	case SCENE_AI_RANDOMLOOK:
	case SCENE_AI_RANDOMHEADFLEX:
		// Zero is already past, so the first ProcessSceneEvent step acts without delay.
		record->m_flNextActionTime = 0.0f;
		return true;
	case SCENE_AI_RANDOMFACEFLEX:
		record->m_flNextActionTime = 0.0f;
		record->StartWeight(IsFlexAnimationSuppressed(record));
		return true;
	case SCENE_AI_IGNORECOLLISION:
	{
		CBaseEntity *other = ResolveSceneTargetName(event->Parameters2(), nullptr);
		if (!other)
		{
			// The event still counts as begun; with a null target its later steps do nothing.
			Warning("CSceneEntity %s unable to find actor named \"%s\"\n", scene->Filename(), event->Parameters2());
			record->m_hTarget = nullptr;
			return true;
		}
		record->m_hTarget = other;
		const float remaining = event->EndTime() - scene->CurrentTime();
		// The solver is given the event's remaining time as its duration, and m_flNextActionTime
		// notes when that runs out so that ProcessSceneEvent can renew it.
		CreateNpcPhysicsSolver(this, other, true, remaining);
		record->m_flNextActionTime = now + remaining;
		return true;
	}
	default:
		return true;
	}
}

// Carries out one step of a running event. Face events have their own path, generic ones go by the
// kind BeginSceneEvent stored, and a generic event of no known kind returns false.
bool CAI_BaseActor::ProcessSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	if (event->EventType() == CChoreoEvent::FACE)
		return ProcessFaceSceneEvent(record, scene, event);
	if (event->EventType() != CChoreoEvent::GENERIC)
		return BaseClass::ProcessSceneEvent(record, scene, event);

	const float now = Now();
	const float remaining = event->EndTime() - scene->CurrentTime();
	switch (record->m_nType)
	{
	case SCENE_AI_BLINK:
		// Only ever moves m_flBlinktime later, to the event's end at the earliest, so a time
		// already set beyond that stands.
		if (m_flBlinktime < now + remaining)
			m_flBlinktime = now + remaining;
		return true;
	case SCENE_AI_HOLSTER:
	case SCENE_AI_UNHOLSTER:
	case SCENE_AI_RANDOMHEADFLEX:
		return true;
	case SCENE_AI_AIM:
		if (CBaseEntity *target = record->m_hTarget.Get())
		{
			// Taken anew from eye to eye at each step, so the aim follows a target that moves. A
			// target that has gone leaves the pose as it is.
			Vector direction = target->GetEyePoint() - GetEyePoint();
			VectorNormalize(direction);
			SetAimPoseToward(direction);
		}
		return true;
	case SCENE_AI_RANDOMLOOK:
		if (record->m_flNextActionTime < now)
		{
			const float duration = PickLookTarget(m_syntheticLookQueue, false, 1.5f, 2.5f);
			// The next pick comes 0.4 s before this look ends, so the two overlap: a look of 2 s
			// leads to a new pick after 1.6 s.
			record->m_flNextActionTime = now + duration - 0.4f;
			if (m_syntheticLookQueue.Count() > 0)
			{
				CAI_InterestTarget_t &last = m_syntheticLookQueue[m_syntheticLookQueue.Count() - 1];
				// A look must not outlast the event that asked for it, so the queue's last entry
				// is cut to the event's end. It is also given a low interest of 0.1.
				if (last.m_flEndTime > now + remaining)
					last.m_flEndTime = now + remaining;
				last.m_flInterest = 0.1f;
			}
		}
		return true;
	case SCENE_AI_RANDOMFACEFLEX:
		return RandomFaceFlex(record, scene, event);
	case SCENE_AI_IGNORECOLLISION:
		if (CBaseEntity *target = record->m_hTarget.Get())
		{
			// The solver's time is up but the event is still being processed, so another is made
			// for what remains.
			if (record->m_flNextActionTime < now)
			{
				CreateNpcPhysicsSolver(this, target, true, remaining);
				record->m_flNextActionTime = now + remaining;
			}
		}
		return true;
	default:
		return false;
	}
}

// Lets a holster or unholster event finish when the rest of its gesture fits into the time the
// event has left. For a gesture of 2 s at cycle 0.75, 0.5 s is left, so the event is done while at
// least 0.5 s of it remains. A missing layer, an index out of range or a passed end time also
// counts as done. Other events are judged by the base class.
bool CAI_BaseActor::CheckSceneEventDone(CFlexSceneEvent *record, float time, CChoreoScene *scene, CChoreoEvent *event)
{
	if (event->EventType() == CChoreoEvent::GENERIC &&
		(record->m_nType == SCENE_AI_HOLSTER || record->m_nType == SCENE_AI_UNHOLSTER))
	{
		if (record->m_iLayer == -1 || event->EndTime() < time)
			return true;
		if (record->m_iLayer < 0 || record->m_iLayer >= LayerCount())
			return true;
		const float left = (1.0f - LayerCycle(record->m_iLayer)) * LayerDuration(record->m_iLayer);
		return left <= event->EndTime() - time;
	}
	return BaseClass::CheckSceneEventDone(record, time, scene, event);
}

// One step of a face event. The turn toward the target is split between spine, body and feet: the
// goals for spine and body are blended here, and the feet's part goes through AccumulateYawChange.
// The yaws worked out at the end of a step are used at the start of the next, so the order of the
// blocks matters. Returns false once the target is gone.
bool CAI_BaseActor::ProcessFaceSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	CBaseEntity *target = record->m_hTarget.Get();
	if (!target)
		return false;
	const bool locked = event->LockBodyFacing();
	// With the body facing locked, EnterSceneSchedule is not called at all, and the event moves
	// only spine and body.
	const bool inScene = !locked && EnterSceneSchedule();
	const float currentYaw = GetLocalAngles().y;
	const bool moving = IsMovingNow();
	if (!record->m_bStarted)
	{
		// Starting all three yaws from the present one makes the first step ask for no turn.
		record->m_flInitialYaw = record->m_flTargetYaw = record->m_flFacingYaw = currentYaw;
		record->m_flWeight = moving ? 1.0f : 0.0f;
	}
	if (target == this)
		return true;

	// The turn is measured from m_flInitialYaw. It is taken afresh when the actor starts or stops
	// moving, and at each step outside the scene schedule, since the old starting yaw no longer
	// fits.
	if (!inScene || moving != record->m_bIsMoving)
		record->m_flInitialYaw = currentYaw;
	record->m_bIsMoving = moving;

	// The intensity, eased in over the first half second.
	const float sceneTime = scene->CurrentTime();
	float sampleTime = sceneTime;
	// Sampled no later than 0.1 s before the end. The clamp to the start comes second and so wins
	// for very short events: one running from 2.0 to 2.05 is sampled at 2.0, not at 1.95.
	if (sampleTime > event->EndTime() - 0.1f)
		sampleTime = event->EndTime() - 0.1f;
	if (sampleTime < event->StartTime())
		sampleTime = event->StartTime();
	float intensity = event->IntensityAt(event, sampleTime);
	const float sinceStart = sceneTime - event->StartTime();
	if (sinceStart < 0.5f)
	{
		// A smooth curve from 0 to 1 used as a ceiling: 0.25 s after the start x is 0.5 and the
		// intensity can be at most 0.5. A weaker intensity is left as it is.
		const float x = 2.0f * sinceStart;
		const float ease = 3.0f * x * x - 2.0f * x * x * x;
		if (intensity > ease)
			intensity = ease;
	}
	if (intensity < 0.0f)
		intensity = 0.0f;

	if (inScene && moving)
		record->m_flInitialYaw = currentYaw;
	// m_flFacingYaw is what the previous step left to the feet. A walking actor adds nothing here,
	// since its movement decides the yaw.
	if (!locked && !record->m_bIsMoving && inScene)
		AccumulateYawChange(record->m_flFacingYaw, intensity);

	// Spine and body twist toward the last target yaw.
	{
		const float difference = AngleDelta(record->m_flTargetYaw, currentYaw);
		const float sign = Sign(difference);
		const float amount = std::fabs(difference);
		// The spine takes the first 30 degrees and the body the next 30: a difference of 50 gives
		// 30 and 20, one of 80 gives 30 and 30. Each goal is then blended with its old value by
		// the intensity, so several face events can act in one frame.
		const float spine = amount < 30.0f ? amount : 30.0f;
		const float body = amount - spine < 30.0f ? amount - spine : 30.0f;
		m_goalSpineYaw = intensity * sign * spine + (1.0f - intensity) * m_goalSpineYaw;
		m_goalBodyYaw = intensity * sign * body + (1.0f - intensity) * m_goalBodyYaw;
	}

	const float desiredYaw = FaceTowardsYaw(target->GetEyePoint());
	if (scene_showfaceto.GetInt() != 0)
	{
		DebugDraw::YawArrow(CurrentAbsOrigin() + Vector(0.0f, 0.0f, 1.0f), desiredYaw, intensity * 32.0f + 8.0f, 8.0f,
			255, 255, 255, 0, true, 0.12f);
	}

	// The wanted turn scaled by intensity: a target 90 degrees off at intensity 0.5 gives 45.
	const float turn = intensity * AngleDelta(desiredYaw, record->m_flInitialYaw);
	record->m_flTargetYaw = AngleModulo(record->m_flInitialYaw + turn);

	// What the spine and body do not take is left to the feet.
	float share = 1.0f - (intensity - 0.5f > 0.0f ? 2.0f * (intensity - 0.5f) : 0.0f);
	// Without the scene schedule the feet will not turn for this event, so spine and body take as
	// much as they can.
	if (!inScene || locked)
		share = 1.0f;
	const float amount = std::fabs(turn);
	const float sign = Sign(turn);
	const float spine = share * amount < 30.0f ? share * amount : 30.0f;
	const float body = share * amount - spine < 30.0f ? share * amount - spine : 30.0f;
	// Share is 1 up to intensity 0.5 and falls to 0 at 1, so a strong event turns the whole actor.
	// For a turn of 80 at intensity 0.75 the share is 0.5: spine 30, body 10, and 40 for the feet.
	// At full intensity the feet take all 80.
	record->m_flFacingYaw = record->m_flInitialYaw + sign * (amount - spine - body);

	// The facing target lasts only 0.2 s and is added again at each step, so it fades soon after
	// the event ends.
	if (!locked)
		AddFacingTargetEntity(target, intensity, 0.2f, 0.0f);
	if (inScene)
	{
		// Extends the scene time to 0.2 s past the event's end but at most 2 s ahead, and never
		// shortens it. Later steps push it on for long events.
		const float left = event->EndTime() - sceneTime + 0.2f;
		const float until = Now() + (left < 2.0f ? left : 2.0f);
		if (m_flSceneTime < until)
			m_flSceneTime = until;
	}
	return true;
}

// Picks a random expression now and then as the goal for the flex controllers, and at each step
// moves every controller part of the way there. Returns false, with no flex changed, when a new
// pick is due and no loaded file offers an expression.
bool CAI_BaseActor::RandomFaceFlex(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	const float now = Now();
	if (record->m_flNextActionTime < now)
	{
		// Only files already loaded (the scene's phoneme files); a random
		// face never reads a file of its own.
		void *file = FindLoadedExpressionFile(this, event->Parameters2());
		if (!file)
			file = FindLoadedExpressionFile(this, "random");
		// A file without expressions has nothing to choose from.
		const int count = file ? ExpressionCount(file) : 0;
		if (count <= 0)
			return false;
		// Files with fewer expressions change more slowly: 30 expressions give a new face every
		// 0.3 to 0.5 s, 10 give one every 0.9 to 1.5 s.
		record->m_flNextActionTime = now + RandomFloat(0.3f, 0.5f) * (30.0f / static_cast<float>(count));
		ExpressionRecord *expression = ExpressionAt(file, RandomInt(0, count - 1));
		ExpressionWeight *weights = nullptr;
		const int settings = expression ? ResolveExpressionWeights(expression, file, 0, &weights) : -1;
		// Runs only if the weights were resolved. Controllers the expression does not mention keep
		// their earlier goal.
		for (int i = 0; weights && i < settings; ++i)
		{
			// The weights carry the file's own controller numbers, which have to be mapped to the
			// global ones before they can index m_flextarget.
			const int controller = FlexControllerLocalToGlobal(file, weights[i].key);
			if (controller >= 0 && controller < MAX_FLEX_WEIGHTS)
				m_flextarget[controller] = weights[i].weight;
		}
	}

	const float weight = record->m_flWeight * event->IntensityAt(event, scene->CurrentTime());
	const int controllers = FlexControllerCount() < MAX_FLEX_WEIGHTS ? FlexControllerCount() : MAX_FLEX_WEIGHTS;
	for (int i = 0; i < controllers; ++i)
	{
		float value = FlexWeightAt(i);
		if (value == m_flextarget[i])
			continue;
		// Covers between a quarter and a half of the gap, scaled by the event's weight. From 0.2
		// toward 0.8 with a divisor of 3 and weight 1 the value becomes 0.4. The divisor is drawn
		// for each controller, so the parts of the face do not move in step.
		value += (m_flextarget[i] - value) / RandomFloat(2.0f, 4.0f) * weight;
		value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
		SetFlexWeight(i, value);
	}
	return true;
}

// ---------------------------------------------------------------------------
// What is saved.

#ifndef DEFINE_EMBEDDED_PTR
#define DEFINE_EMBEDDED_PTR(name, type) \
	DEFINE_FIELD_FULL(name, FIELD_EMBEDDED, 1, FDESC_SAVE | FDESC_PTR, nullptr, nullptr, type::BuildDataDescMap(), \
		static_cast<int32>(sizeof(type)))
#endif

// Both the expression's name and its scene entity are saved. If the handle comes back empty after
// a load, RestartEndedExpression starts the scene again from the name.
BEGIN_DATADESC(CAI_BaseActor)
	DEFINE_FIELD(m_flAccumYawDelta, FIELD_FLOAT),
	DEFINE_FIELD(m_flAccumYawScale, FIELD_FLOAT),
	DEFINE_FIELD(m_fLatchedPositions, FIELD_INTEGER),
	DEFINE_FIELD(m_latchedEyeOrigin, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_latchedEyeDirection, FIELD_VECTOR),
	DEFINE_FIELD(m_latchedHeadDirection, FIELD_VECTOR),
	DEFINE_FIELD(m_goalHeadDirection, FIELD_VECTOR),
	DEFINE_FIELD(m_goalHeadInfluence, FIELD_FLOAT),
	DEFINE_FIELD(m_goalSpineYaw, FIELD_FLOAT),
	DEFINE_FIELD(m_goalBodyYaw, FIELD_FLOAT),
	DEFINE_FIELD(m_goalHeadCorrection, FIELD_VECTOR),
	DEFINE_FIELD(m_flBlinktime, FIELD_TIME),
	DEFINE_FIELD(m_hLookTarget, FIELD_EHANDLE),
	DEFINE_CUSTOM_FIELD(m_lookQueue, InterestTargetSaveRestoreOps()),
	DEFINE_CUSTOM_FIELD(m_syntheticLookQueue, InterestTargetSaveRestoreOps()),
	DEFINE_CUSTOM_FIELD(m_randomLookQueue, InterestTargetSaveRestoreOps()),
	DEFINE_FIELD(m_flNextRandomLookTime, FIELD_TIME),
	DEFINE_FIELD(m_ParameterBodyYaw, FIELD_INTEGER),
	DEFINE_FIELD(m_ParameterSpineYaw, FIELD_INTEGER),
	DEFINE_FIELD(m_ParameterNeckTrans, FIELD_INTEGER),
	DEFINE_FIELD(m_ParameterHeadYaw, FIELD_INTEGER),
	DEFINE_FIELD(m_ParameterHeadPitch, FIELD_INTEGER),
	DEFINE_FIELD(m_ParameterHeadRoll, FIELD_INTEGER),
	DEFINE_FIELD(m_FlexweightBodyRightLeft, FIELD_INTEGER),
	DEFINE_FIELD(m_FlexweightChestRightLeft, FIELD_INTEGER),
	DEFINE_FIELD(m_FlexweightHeadForwardBack, FIELD_INTEGER),
	DEFINE_FIELD(m_FlexweightHeadRightLeft, FIELD_INTEGER),
	DEFINE_FIELD(m_FlexweightHeadUpDown, FIELD_INTEGER),
	DEFINE_FIELD(m_FlexweightHeadTilt, FIELD_INTEGER),
	DEFINE_FIELD(m_ParameterGestureHeight, FIELD_INTEGER),
	DEFINE_FIELD(m_ParameterGestureWidth, FIELD_INTEGER),
	DEFINE_FIELD(m_FlexweightGestureUpDown, FIELD_INTEGER),
	DEFINE_FIELD(m_FlexweightGestureRightLeft, FIELD_INTEGER),
	DEFINE_ARRAY(m_flextarget, FIELD_FLOAT, MAX_FLEX_WEIGHTS),
	DEFINE_FIELD(m_iszExpressionScene, FIELD_STRING),
	DEFINE_FIELD(m_hExpressionSceneEnt, FIELD_EHANDLE),
	DEFINE_FIELD(m_flNextRandomExpressionTime, FIELD_TIME),
	DEFINE_KEYFIELD(m_iszExpressionOverride, FIELD_STRING, "ExpressionOverride"),
	DEFINE_FIELD(m_iszIdleExpression, FIELD_STRING),
	DEFINE_FIELD(m_iszAlertExpression, FIELD_STRING),
	DEFINE_FIELD(m_iszCombatExpression, FIELD_STRING),
	DEFINE_FIELD(m_iszDeathExpression, FIELD_STRING),
	DEFINE_KEYFIELD(m_bDontUseSemaphore, FIELD_BOOLEAN, "DontUseSpeechSemaphore"),
	DEFINE_EMBEDDED_PTR(m_pExpresser, CAI_Expresser),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetExpressionOverride", InputSetExpressionOverride),
END_DATADESC()
