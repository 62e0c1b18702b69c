/*
 * Keeps an NPC fighting from cover on its own side of a set of battle lines, and holds the map
 * entities that configure this. A goal entity switches the behaviour on for its actors and hands
 * it a parameter set picked by aggressiveness, while active line entities, an explicit goal
 * position or a friendly player supply the lines. During combat the behaviour moves a posture
 * between crouching, peeking and standing, and the host's shot regulator decides when a burst is
 * over and cover is due again. Cover and shooting spots are tested against the lines, which are
 * rebuilt at most once per tick unless a goal position change forces it. Taking control saves the
 * host's burst, rest and range settings and releasing control writes them back, so the two calls
 * must stay paired.
 */
#include "server/ai_behaviors/ai_behavior_standoff.h"

#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_behaviors/ai_tacticalservices.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/geometryutils.h"
#include "server/player/baseplayer.h"
#include "game_shared/player/basecombatweapon_shared.h"
#include "tier0/dbg.h"
#include "tier1/asciichars.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

#include <cfloat>

// Non-zero draws the active lines and colours each point tested against them; the box around the
// host itself also needs its text overlay bit.
ConVar ai_drawbattlelines("ai_drawbattlelines", "0", FCVAR_CHEAT);

REGISTER_ENTITY_FACTORY(ai_battle_line, CAI_BattleLine);
REGISTER_ENTITY_FACTORY(ai_goal_standoff, CAI_StandoffGoal);

// Used until a goal supplies its own set, and as the starting point of a goal's custom level. The
// closing 0 leaves the abandon timer off, because CollectConditions acts on a limit above zero
// only.
const AI_StandoffParams_t AI_DEFAULT_STANDOFF_PARAMS = {1, true, true, 2.5f, 1.0f, 3, 25, 0, false, 0.0f};

BEGIN_SIMPLE_DATADESC(AI_StandoffParams_t)
	DEFINE_FIELD(hintChangeReaction, FIELD_INTEGER),
	DEFINE_FIELD(fPlayerIsBattleline, FIELD_BOOLEAN),
	DEFINE_FIELD(fCoverOnReload, FIELD_BOOLEAN),
	DEFINE_FIELD(minTimeShots, FIELD_FLOAT),
	DEFINE_FIELD(maxTimeShots, FIELD_FLOAT),
	DEFINE_FIELD(minShots, FIELD_INTEGER),
	DEFINE_FIELD(maxShots, FIELD_INTEGER),
	DEFINE_FIELD(oddsCover, FIELD_INTEGER),
	DEFINE_FIELD(fStayAtCover, FIELD_BOOLEAN),
	DEFINE_FIELD(flAbandonTimeLimit, FIELD_FLOAT),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CAI_StandoffBehavior, CAI_BehaviorBase)
	DEFINE_FIELD(m_fActive, FIELD_BOOLEAN),
	DEFINE_FIELD(m_fTestNoDamage, FIELD_BOOLEAN),
	DEFINE_FIELD(m_vecStandoffGoalPosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_posture, FIELD_INTEGER),
	DEFINE_EMBEDDED(m_params),
	DEFINE_FIELD(m_hStandoffGoal, FIELD_EHANDLE),
	DEFINE_FIELD(m_fTakeCover, FIELD_BOOLEAN),
	DEFINE_FIELD(m_SavedDistTooFar, FIELD_FLOAT),
	DEFINE_FIELD(m_fForceNewEnemy, FIELD_BOOLEAN),
	DEFINE_EMBEDDED(m_PlayerMoveMonitor),
	DEFINE_EMBEDDED(m_TimeForceCoverHint),
	DEFINE_EMBEDDED(m_TimePreventForceNewEnemy),
	DEFINE_EMBEDDED(m_RandomCoverChangeTimer),
	DEFINE_FIELD(m_fIgnoreFronts, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nSavedMinShots, FIELD_INTEGER),
	DEFINE_FIELD(m_nSavedMaxShots, FIELD_INTEGER),
	DEFINE_FIELD(m_flSavedMinRest, FIELD_FLOAT),
	DEFINE_FIELD(m_flSavedMaxRest, FIELD_FLOAT),
END_DATADESC()

BEGIN_DATADESC(CAI_BattleLine)
	DEFINE_KEYFIELD(m_iszActor, FIELD_STRING, "Actor"),
	DEFINE_KEYFIELD(m_fActive, FIELD_BOOLEAN, "Active"),
	DEFINE_KEYFIELD(m_fStrict, FIELD_BOOLEAN, "Strict"),
	DEFINE_EMBEDDED(m_SelfMoveMonitor),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
	DEFINE_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate),
	DEFINE_FUNCTION(MovementThink),
END_DATADESC()

BEGIN_DATADESC(CAI_StandoffGoal)
	DEFINE_KEYFIELD(m_aggressiveness, FIELD_INTEGER, "Aggressiveness"),
	DEFINE_KEYFIELD(m_HintChangeReaction, FIELD_INTEGER, "HintGroupChangeReaction"),
	DEFINE_KEYFIELD(m_fPlayerIsBattleline, FIELD_BOOLEAN, "PlayerBattleline"),
	DEFINE_KEYFIELD(m_fStayAtCover, FIELD_BOOLEAN, "StayAtCover"),
	DEFINE_KEYFIELD(m_bAbandonIfEnemyHides, FIELD_BOOLEAN, "AbandonIfEnemyHides"),
	DEFINE_KEYFIELD(m_customParams.fCoverOnReload, FIELD_BOOLEAN, "CustomCoverOnReload"),
	DEFINE_KEYFIELD(m_customParams.minTimeShots, FIELD_FLOAT, "CustomMinTimeShots"),
	DEFINE_KEYFIELD(m_customParams.maxTimeShots, FIELD_FLOAT, "CustomMaxTimeShots"),
	DEFINE_KEYFIELD(m_customParams.minShots, FIELD_INTEGER, "CustomMinShots"),
	DEFINE_KEYFIELD(m_customParams.maxShots, FIELD_INTEGER, "CustomMaxShots"),
	DEFINE_KEYFIELD(m_customParams.oddsCover, FIELD_INTEGER, "CustomOddsCover"),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetAggressiveness", InputSetAggressiveness),
END_DATADESC()

CAI_ClassIdSpaces CAI_StandoffBehavior::s_ClassIdSpaces;
AI_ClassLoadRecord CAI_StandoffBehavior::s_LoadRecord;

namespace
{
// Marks "no goal position". The world origin is a legal goal, so zero could not serve as the
// marker.
const Vector kNoPosition(FLT_MAX, FLT_MAX, FLT_MAX);
// How far a watched player or line may move before it counts.
const float kMoveTolerance = 60.0f;
// Seconds during which a change of lines keeps sending cover tasks through this behaviour's own
// search.
const float kForceCoverTime = 8.0f;
// Lines made from the player or the goal position are pushed this far towards the enemy, so the
// host may stand somewhat ahead of that point and still count as behind the line.
const float kBattleLineOffset = 180.0f;
const float kLineThinkInterval = 0.3f;
const int kRelationLike = 3;
const int kWeaponCanUseAgainstNPCs = 0x2000;

bool ActivityKeyLess(const unsigned int &left, const unsigned int &right)
{
	return left < right;
}

// Packs the posture into the upper 16 bits and the activity into the lower 16, so posture 2 with
// activity 5 gives 0x20005. An activity must fit in 0 to 65535, or it would spill into the posture
// bits and collide with other keys.
unsigned int ActivityKey(int posture, int activity)
{
	return (static_cast<unsigned int>(posture) << 16) | static_cast<unsigned int>(activity);
}

struct ActivityMapping
{
	int posture;
	int activity;
	int translated;
};

// Standing has no rows because MappedActivity turns that posture away before looking. A row takes
// effect only for hosts that have an animation for its third column.
const ActivityMapping kActivityTable[] = {
	{AIP_CROUCHING, ACT_IDLE, ACT_COVER_LOW},
	{AIP_CROUCHING, ACT_IDLE_ANGRY, ACT_COVER_LOW},
	{AIP_CROUCHING, ACT_WALK, ACT_WALK_CROUCH},
	{AIP_CROUCHING, ACT_RUN, ACT_RUN_CROUCH},
	{AIP_CROUCHING, ACT_WALK_AIM, ACT_WALK_CROUCH_AIM},
	{AIP_CROUCHING, ACT_RUN_AIM, ACT_RUN_CROUCH_AIM},
	{AIP_CROUCHING, ACT_RELOAD, ACT_RELOAD_LOW},
	{AIP_CROUCHING, ACT_RANGE_ATTACK_SMG1, ACT_RANGE_ATTACK_SMG1_LOW},
	{AIP_CROUCHING, ACT_RANGE_ATTACK_AR2, ACT_RANGE_ATTACK_AR2_LOW},
	{AIP_PEEKING, ACT_IDLE, ACT_RANGE_AIM_LOW},
	{AIP_PEEKING, ACT_IDLE_ANGRY, ACT_RANGE_AIM_LOW},
	{AIP_PEEKING, ACT_COVER_LOW, ACT_RANGE_AIM_LOW},
	{AIP_PEEKING, ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK1_LOW},
	{AIP_PEEKING, ACT_RELOAD, ACT_RELOAD_LOW},
};

// Gives null for a missing hint, a missing network or a negative node id, so callers need just one
// null test.
CAI_GraphNode *HintGraphNode(CAI_Hint *hint)
{
	if (!hint || !g_pLevelNetwork || hint->NodeId() < 0)
		return nullptr;
	return g_pLevelNetwork->GetNode(hint->NodeId(), false);
}

void SwitchOff(CAI_StandoffBehavior *behavior)
{
	if (!behavior->IsActive())
		return;
	behavior->SetActive(false);
}
} // namespace

// ---------------------------------------------------------------------------
// The mapped-activity base.

CAI_MappedActivityBehavior_Temporary::CAI_MappedActivityBehavior_Temporary(CAI_BaseNPC *outer)
	: CAI_Behavior<>(outer), m_ActivityMap(ActivityKeyLess)
{
}

// Rebuilds the map from nothing, since the usable rows depend on the host's current model and
// weapon. Without a model the map stays empty and lookups yield ACT_INVALID, which leaves
// activities untranslated.
void CAI_MappedActivityBehavior_Temporary::UpdateActivityMap()
{
	m_ActivityMap.RemoveAll();
	CAI_BaseNPC *host = GetOuter();
	if (!host || !host->StudioHeader())
		return;
	for (const ActivityMapping &entry : kActivityTable)
	{
		bool taken = host->SelectWeightedSequence(entry.translated) != -1;
		if (!taken)
		{
			// A model may have the animation only in its weapon-specific form, so that is tried
			// second. The map still stores the general activity, not the weapon form.
			bool required = false;
			taken = host->SelectWeightedSequence(host->MapActivityForWeapon(entry.translated, &required)) != -1;
		}
		if (taken)
			m_ActivityMap.Insert(ActivityKey(entry.posture, entry.activity), entry.translated);
	}
}

int CAI_MappedActivityBehavior_Temporary::MappedActivity(int posture, int activity)
{
	if (posture == AIP_STANDING)
		return ACT_INVALID;
	const unsigned short index = m_ActivityMap.Find(ActivityKey(posture, activity));
	return index == m_ActivityMap.InvalidIndex() ? ACT_INVALID : m_ActivityMap[index];
}

// ---------------------------------------------------------------------------
// The behaviour: construction, parameters and switches.

bool CAI_StandoffBehavior::LoadSchedulesOnce()
{
	// Registration is tied to the schedule manager's generation: further instances return here at
	// once, and a new generation makes the next constructor register the ids again.
	const int generation = g_AI_SchedulesManager.Generation();
	if (s_LoadRecord.generation == generation)
		return s_LoadRecord.loaded;
	s_ClassIdSpaces.Init("CAI_StandoffBehavior", &g_AI_SchedulesNamespace, &g_AI_TasksNamespace,
		&g_AI_ConditionsNamespace, AI_BaseNpcClassIdSpaces());
	static AI_IdPair conditions[] = {{"COND_ABANDON_TIME_EXPIRED", COND_ABANDON_TIME_EXPIRED}};
	const int count = static_cast<int>(sizeof(conditions) / sizeof(conditions[0]));
	qsort(conditions, static_cast<size_t>(count), sizeof(AI_IdPair), AI_CompareIdPairs);
	for (int i = 0; i < count && AI_CanAddCondition(conditions[i].name); ++i)
		s_ClassIdSpaces.AddCondition(conditions[i].name, conditions[i].localId, "CAI_StandoffBehavior");
	s_LoadRecord.generation = generation;
	s_LoadRecord.loaded = true;
	return true;
}

CAI_StandoffBehavior::CAI_StandoffBehavior(CAI_BaseNPC *outer)
	: BaseClass(outer), m_vecStandoffGoalPosition(kNoPosition), m_params(AI_DEFAULT_STANDOFF_PARAMS),
	  m_SavedDistTooFar(FLT_MAX), m_TimeForceCoverHint(0.0f), m_TimePreventForceNewEnemy(3.0f),
	  m_RandomCoverChangeTimer(0.0f, 0.0f)
{
	// Ids must be registered before an instance uses its local conditions. The shot regulator
	// belongs to the host, so it is touched only when there is one.
	LoadSchedulesOnce();
	if (outer)
		AdjustShotRegulator();
}

bool CAI_StandoffBehavior::HasGoalPosition() const
{
	// One component that differs from the marker is enough to count as set.
	return m_vecStandoffGoalPosition.x != FLT_MAX || m_vecStandoffGoalPosition.y != FLT_MAX ||
		   m_vecStandoffGoalPosition.z != FLT_MAX;
}

void CAI_StandoffBehavior::SetActive(bool active)
{
	// Repeating the current state sends no second event or announcement. The flag changes before
	// AnnounceStatusChange, so whatever that call reaches sees the new state.
	if (active == m_fActive)
		return;
	if (CAI_BaseNPC *host = GetOuter())
		host->NoteStandoffEvent(active ? AE_STANDOFF_ACTIVATED : AE_STANDOFF_DEACTIVATED);
	m_fActive = active;
	AnnounceStatusChange(false);
}

void CAI_StandoffBehavior::SetParameters(const AI_StandoffParams_t &params, CAI_GoalEntity *goal)
{
	m_params = params;
	m_hStandoffGoal = goal;
	// A new parameter set also drops a goal position given earlier; the lines then come from the
	// player or the map again.
	m_vecStandoffGoalPosition = kNoPosition;
	AdjustShotRegulator();
}

void CAI_StandoffBehavior::AdjustShotRegulator()
{
	CAI_BaseNPC *host = GetOuter();
	if (!host)
		return;
	// Counts are narrowed to 16 bits here, so they must stay within 32767.
	host->m_ShotRegulator.SetBurstShotRange(static_cast<int16>(m_params.minShots),
		static_cast<int16>(m_params.maxShots));
	host->m_ShotRegulator.SetRestInterval(m_params.minTimeShots, m_params.maxTimeShots);
}

// Called when a line, the player or the goal has moved or changed. Reaction 0 ignores it; 1 or
// more opens the forced search window, so at time 100 it runs to 108; exactly 2 also makes the
// next combat selection take cover straight away.
void CAI_StandoffBehavior::OnTacticalConstraintsChanged()
{
	// The qualified name picks the base timer's Set, which takes the length as an argument, in
	// place of the derived one that uses its own interval.
	if (m_params.hintChangeReaction > 0)
		m_TimeForceCoverHint.CSimpleSimTimer::Set(Now(), kForceCoverTime);
	if (m_params.hintChangeReaction == 2)
		m_fTakeCover = true;
}

void CAI_StandoffBehavior::SetStandoffGoalPosition(const Vector &position)
{
	m_vecStandoffGoalPosition = position;
	// UpdateBattleLines returns early when it has already run this tick. Resetting the stamp
	// forces a rebuild; otherwise lines made from the old position would last until the next tick.
	m_flBattleLinesCacheTime = -1.0f;
	UpdateBattleLines();
	OnTacticalConstraintsChanged();
	// Makes the host choose again, since its present schedule was picked for the old position.
	if (GetOuter())
		GetOuter()->ClearScheduleState();
}

void CAI_StandoffBehavior::ClearStandoffGoalPosition()
{
	if (!HasGoalPosition())
		return;
	m_vecStandoffGoalPosition = kNoPosition;
	m_flBattleLinesCacheTime = -1.0f;
	UpdateBattleLines();
	OnTacticalConstraintsChanged();
	if (GetOuter())
		GetOuter()->ClearScheduleState();
}

// Yields the player only if the host likes him, so a hostile or neutral player never acts as a
// front. The fPlayerIsBattleline setting is not checked here; UpdateBattleLines does that.
CBaseEntity *CAI_StandoffBehavior::PlayerBattleLine()
{
	CAI_BaseNPC *host = GetOuter();
	CBasePlayer *player = UTIL_SinglePlayerHost();
	if (!host || !player)
		return nullptr;
	return host->RelationTo(player) == kRelationLike ? player : nullptr;
}

// Returns false and leaves the output alone when there is no enemy, so callers must test the
// result first.
bool CAI_StandoffBehavior::DirectionOfStandoff(Vector *direction)
{
	CBaseEntity *enemy = OuterEnemy();
	if (!enemy)
		return false;
	Vector d = enemy->CurrentAbsOrigin() - OuterOrigin();
	// Scaling happens before the height is dropped, so the result is shorter than 1 when the enemy
	// is above or below. An enemy 300 ahead and 400 up gives a length of 0.6, and the 180 offset
	// then moves a line only 108 units.
	VectorNormalize(d);
	d.z = 0.0f;
	*direction = d;
	return true;
}

// Picks the point to seek cover around, in falling priority: explicit goal, friendly player, first
// active line that applies, and at last the host's own position, so there is always an answer.
Vector CAI_StandoffBehavior::StandoffGoalPosition()
{
	if (HasGoalPosition())
		return m_vecStandoffGoalPosition;
	if (CBaseEntity *player = PlayerBattleLine())
		return player->CurrentAbsOrigin();
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "ai_battle_line"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "ai_battle_line"))
	{
		CAI_BattleLine *line = dynamic_cast<CAI_BattleLine *>(entity);
		if (line && line->m_fActive && line->AppliesTo(GetOuter()))
			return line->CurrentAbsOrigin();
	}
	return OuterOrigin();
}

// ---------------------------------------------------------------------------
// Battle lines.

void CAI_StandoffBehavior::UpdateBattleLines()
{
	const float now = Now();
	// The lines are tested for many candidate points in one search, so they are built once per
	// tick. An enemy change later in the same tick shows up on the next one.
	if (m_flBattleLinesCacheTime == now)
		return;
	m_flBattleLinesCacheTime = now;
	m_BattleLines.RemoveAll();
	bool ownLine = false;
	Vector direction;
	if (!HasGoalPosition())
	{
		CBaseEntity *player = PlayerBattleLine();
		if (player && OuterEnemy() && m_params.fPlayerIsBattleline && DirectionOfStandoff(&direction))
			m_BattleLines.AddToTail(BattleLine_t{player->CurrentAbsOrigin() + direction * kBattleLineOffset, direction});
	}
	else
	{
		// Set even when there is no enemy and so no line could be made from the goal. An explicit
		// goal therefore shuts out the non-strict map lines in either case.
		ownLine = true;
		if (DirectionOfStandoff(&direction))
			m_BattleLines.AddToTail(BattleLine_t{StandoffGoalPosition() + direction * kBattleLineOffset, direction});
	}
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "ai_battle_line"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "ai_battle_line"))
	{
		CAI_BattleLine *line = dynamic_cast<CAI_BattleLine *>(entity);
		// Strict lines hold even against an explicit goal position; the others give way to it.
		if (!line || !line->m_fActive || !line->AppliesTo(GetOuter()) || (ownLine && !line->m_fStrict))
			continue;
		// The line faces along the entity's yaw, so a mapper turns it towards the enemy side.
		// Pitch and roll have no effect.
		m_BattleLines.AddToTail(BattleLine_t{line->CurrentAbsOrigin(), UTIL_YawDirection(line->CurrentAbsAngles().y)});
	}
}

// A point passes if it is in front of no line, so with no lines at all every point passes. Take a
// line at (180, 0) facing (1, 0): point (100, 50) gives a negative product and is behind, (200, 0)
// gives a positive one and fails. A point exactly on the line gives 0 and passes.
bool CAI_StandoffBehavior::IsBehindBattleLines(const Vector &point)
{
	UpdateBattleLines();
	const bool draw = ai_drawbattlelines.GetInt() != 0 && GetOuter();
	const Vector half(48.0f, 48.0f, 4.0f);
	for (const BattleLine_t &line : m_BattleLines)
	{
		Vector v = point - line.point;
		VectorNormalize(v);
		v.z = 0.0f;
		if (v.x * line.normal.x + v.y * line.normal.y > 0.0f)
		{
			// Green marks a point rejected for being in front of a line, red one that passed them
			// all.
			if (draw)
			{
				DebugDraw::Box(point, -half, half, 0, 255, 0, 8, 1.0f);
				DebugDraw::Line(point, OuterOrigin(), 0, 255, 0, true, 1.0f);
			}
			return false;
		}
	}
	if (draw)
	{
		DebugDraw::Box(point, -half, half, 255, 0, 0, 8, 1.0f);
		DebugDraw::Line(point, OuterOrigin(), 255, 0, 0, true, 1.0f);
	}
	return true;
}

// ---------------------------------------------------------------------------
// Hints.

int CAI_StandoffBehavior::HintType()
{
	CAI_Hint *hint = GetOuter() ? GetOuter()->HintNode() : nullptr;
	return hint ? hint->HintType() : 0;
}

int CAI_StandoffBehavior::CoverActivity()
{
	CAI_Hint *hint = GetOuter() ? GetOuter()->HintNode() : nullptr;
	if (hint && hint->HintType() == HINT_TACTICAL_COVER_LOW)
		return GetOuter()->HintPostureClass(hint);
	return ACT_INVALID;
}

// Lets a cover search pick the host's current node again at once. It only ever shortens a wait: a
// node whose time has already come is left as it is.
void CAI_StandoffBehavior::UnlockHintGraphNode()
{
	CAI_Hint *hint = GetOuter() ? GetOuter()->HintNode() : nullptr;
	CAI_GraphNode *node = HintGraphNode(hint);
	if (node && node->m_flNextUseTime > Now())
		node->m_flNextUseTime = Now();
}

void CAI_StandoffBehavior::ReleaseHint()
{
	CAI_BaseNPC *host = GetOuter();
	CAI_Hint *hint = host ? host->HintNode() : nullptr;
	if (!hint)
		return;
	// The hint may by now be held by another NPC, whose lock must not be dropped.
	if (hint->m_hHintOwner.IsValid() && hint->IsHeldBy(host))
		hint->ReleaseLock(0.0f);
	// Has to come before ClearHintNode, because the graph node is found through the host's hint.
	UnlockHintGraphNode();
	host->ClearHintNode(0.0f);
}

// ---------------------------------------------------------------------------
// Control.

void CAI_StandoffBehavior::UpdateActivityMap()
{
	// The base rebuild goes first, since the MappedActivity lookup below reads the fresh map.
	BaseClass::UpdateActivityMap();
	CAI_BaseNPC *host = GetOuter();
	if (!host)
		return;
	int coverLow = MappedActivity(AIP_CROUCHING, ACT_COVER_LOW);
	if (coverLow == ACT_INVALID)
		coverLow = ACT_COVER_LOW;
	const bool resolves = host->StudioHeader() && host->ResolveActivity(coverLow) != ACT_INVALID &&
						  host->SelectWeightedSequence(host->ResolveActivity(coverLow)) != -1;
	// Both the duck capability and a playable low cover animation are needed. WantsControl reads
	// this flag and switches the behaviour off while it is false.
	m_bHasLowCoverActivity = (host->CapabilityBits() & bits_CAP_DUCK) && resolves;
	if (host->ActiveWeapon() && !resolves)
		DevMsg("Note: NPC class %s lacks ACT_COVER_LOW, therefore cannot participate in standoff\n",
			host->GetClassname());
}

bool CAI_StandoffBehavior::WantsControl()
{
	// This query has a side effect: a host without low cover loses its active flag for good,
	// directly and without the events SetActive sends. Something must activate it again once the
	// animation is there.
	if (!m_bHasLowCoverActivity)
		m_fActive = false;
	CAI_BaseNPC *host = GetOuter();
	return m_fActive && host && host->m_NPCState == NPC_STATE_COMBAT && host->ActiveWeapon();
}

void CAI_StandoffBehavior::OnTakeControl()
{
	CAI_BaseNPC *host = GetOuter();
	// The first selection after taking control runs for cover if there is an enemy.
	m_fTakeCover = true;
	// The regulator hands out 16-bit counts while the saved members are plain integers, hence the
	// locals. Saving must precede AdjustShotRegulator, which overwrites these very values.
	int16 minShots = 0, maxShots = 0;
	host->m_ShotRegulator.BurstShotRange(&minShots, &maxShots);
	m_nSavedMinShots = minShots;
	m_nSavedMaxShots = maxShots;
	host->m_ShotRegulator.RestInterval(&m_flSavedMinRest, &m_flSavedMaxRest);
	AdjustShotRegulator();
	host->m_ShotRegulator.StartNewBurst(true);
	m_SavedDistTooFar = host->m_flDistTooFar;
	// Lifts the host's own distance limit for the length of the standoff; OnReleaseControl
	// restores it.
	host->m_flDistTooFar = FLT_MAX;
	m_TimeForceCoverHint.CSimpleSimTimer::Set(Now(), kForceCoverTime);
	// After 8 to 16 seconds the host looks for another spot even if nothing has moved.
	m_RandomCoverChangeTimer = CRandSimTimer(8.0f, 16.0f);
	m_RandomCoverChangeTimer.Set(Now());
	UpdateActivityMap();
}

// Undoes OnTakeControl and relies on the values saved there. The goal position is dropped without
// a schedule reset, as control is being given up anyway.
void CAI_StandoffBehavior::OnReleaseControl()
{
	CAI_BaseNPC *host = GetOuter();
	ReleaseHint();
	m_vecStandoffGoalPosition = kNoPosition;
	host->m_flDistTooFar = m_SavedDistTooFar;
	host->m_ShotRegulator.SetBurstShotRange(static_cast<int16>(m_nSavedMinShots), static_cast<int16>(m_nSavedMaxShots));
	host->m_ShotRegulator.SetRestInterval(m_flSavedMinRest, m_flSavedMaxRest);
}

// ---------------------------------------------------------------------------
// Conditions.

void CAI_StandoffBehavior::SetAbandoned()
{
	// Squad members on the same goal give up together. CollectConditions has already set this
	// host's expired condition before calling here.
	CAI_BaseNPC *host = GetOuter();
	CAI_Squad *squad = host->m_pSquad;
	if (!squad)
	{
		SwitchOff(this);
		return;
	}
	int index = 0;
	for (CAI_BaseNPC *member = squad->FirstMember(&index); member; member = squad->NextMember(&index))
	{
		// One other living member whose time has not run out keeps everybody in the standoff. With
		// three on a goal, two expired and the third having just seen the enemy, nothing is
		// switched off.
		if (member == host || member->m_lifeState != LIFE_ALIVE)
			continue;
		CAI_StandoffBehavior *other = FindStandoffBehavior(member);
		if (other && other->IsActive() && other->m_hStandoffGoal.Get() == m_hStandoffGoal.Get() &&
			!other->HasLocalCondition(COND_ABANDON_TIME_EXPIRED))
			return;
	}
	// Reached only when no such member is left. The host is not skipped this time, so it switches
	// off along with the rest.
	for (CAI_BaseNPC *member = squad->FirstMember(&index); member; member = squad->NextMember(&index))
	{
		CAI_StandoffBehavior *other = FindStandoffBehavior(member);
		if (other && other->IsActive() && other->m_hStandoffGoal.Get() == m_hStandoffGoal.Get())
			SwitchOff(other);
	}
}

void CAI_StandoffBehavior::CollectConditions()
{
	CAI_BaseNPC *host = GetOuter();
	const float now = Now();
	if (CBaseEntity *player = PlayerBattleLine())
	{
		// The player is watched only outside the forced window, when a search is not already
		// pending. The first pass drops a mark, and later passes compare his position with it
		// until he has moved far enough.
		if (m_TimeForceCoverHint.Expired(now))
		{
			if (!m_PlayerMoveMonitor.IsMarkSet())
			{
				m_PlayerMoveMonitor.SetMark(player, kMoveTolerance);
			}
			else if (m_PlayerMoveMonitor.TargetMoved(player))
			{
				OnTacticalConstraintsChanged();
				// Clearing the mark makes a later pass set a new one at his new position, so one
				// move triggers one reaction.
				m_PlayerMoveMonitor.ClearMark();
			}
		}
	}
	// SelectScheduleToPeek asked for another target. The old enemy is dropped before the base
	// class gathers conditions, and the timer holds off the next such request for its 3 second
	// interval.
	if (m_fForceNewEnemy)
	{
		m_TimePreventForceNewEnemy.Set(now);
		host->ChangeEnemy(nullptr, true);
	}
	BaseClass::CollectConditions();
	m_fForceNewEnemy = false;
	// Cleared on each pass, so the condition holds only while the test below still succeeds.
	ClearLocalCondition(COND_ABANDON_TIME_EXPIRED);

	CBaseEntity *enemy = host->GetEnemy();
	AI_EnemyInfo_t *memory = enemy && host->GetEnemyMemory() ? host->GetEnemyMemory()->Lookup(enemy) : nullptr;
	const float limit = m_params.flAbandonTimeLimit;
	if (memory && limit > 0.0f)
	{
		// An enemy the host saw itself is given up once unseen for longer than the limit; one it
		// only heard about gets twice as long from the first report. With a limit of 10 that means
		// 10 and 20 seconds.
		const bool seenFirstHand = memory->timeAtFirstHand != AI_INVALID_TIME;
		if ((seenFirstHand && now - memory->timeLastSeen > limit) ||
			(!seenFirstHand && now - memory->timeFirstSeen > 2.0f * limit))
		{
			SetLocalCondition(COND_ABANDON_TIME_EXPIRED);
			SetAbandoned();
		}
	}

	if ((host->m_debugOverlays & OVERLAY_TEXT_BIT) && ai_drawbattlelines.GetInt() != 0)
	{
		const Vector half(48.0f, 48.0f, 4.0f);
		if (IsBehindBattleLines(OuterOrigin()))
			DebugDraw::Box(OuterOrigin(), -half, half, 255, 0, 0, 8, 0.1f);
		else
			DebugDraw::Box(OuterOrigin(), -half, half, 0, 255, 0, 8, 0.1f);
	}
}

void CAI_StandoffBehavior::PrescheduleThink()
{
	if (ai_drawbattlelines.GetInt() == 0)
		return;
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "ai_battle_line"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "ai_battle_line"))
	{
		CAI_BattleLine *line = dynamic_cast<CAI_BattleLine *>(entity);
		if (!line || !line->m_fActive)
			continue;
		const Vector origin = line->CurrentAbsOrigin();
		DebugDraw::Line(origin - Vector(0.0f, 0.0f, 64.0f), origin + Vector(0.0f, 0.0f, 64.0f), 0, 255, 0, false,
			0.1f);
	}
}

// ---------------------------------------------------------------------------
// Schedules.

int CAI_StandoffBehavior::SelectScheduleForWeapon()
{
	CAI_BaseNPC *host = GetOuter();
	// Low ammunition is treated like none. fCoverOnReload decides whether the host hides first or
	// reloads on the spot.
	if (host->HasConditionBit(COND_NO_PRIMARY_AMMO) || host->HasConditionBit(COND_LOW_PRIMARY_AMMO))
	{
		if (!m_params.fCoverOnReload)
			return SCHED_RELOAD;
		host->NoteStandoffEvent(AE_STANDOFF_HIDING_TO_RELOAD);
		return SCHED_HIDE_AND_RELOAD;
	}
	// A light hit picks no schedule of its own. It cuts the burst to one last shot, after which
	// the regulator holds fire and SelectScheduleForCover sends the host back. The node is
	// unlocked so the present spot stays a candidate.
	if (host->HasConditionBit(COND_LIGHT_DAMAGE) && RandomInt(0, 99) <= m_params.oddsCover && host->GetEnemy())
	{
		UnlockHintGraphNode();
		if (!host->m_ShotRegulator.MustHoldFire())
			host->m_ShotRegulator.SetShotsLeftInBurst(1);
	}
	return SCHED_NONE;
}

int CAI_StandoffBehavior::SelectScheduleForCover()
{
	CAI_BaseNPC *host = GetOuter();
	if (m_fTakeCover)
	{
		// The request is used up even without an enemy, so it does not linger and fire in a later
		// fight.
		m_fTakeCover = false;
		if (host->GetEnemy())
		{
			host->NoteStandoffEvent(AE_STANDOFF_TAKING_COVER);
			return SCHED_TAKE_COVER_FROM_ENEMY;
		}
	}
	// While the burst lasts, the choice passes on to peeking and shooting; the rest between bursts
	// is spent in cover.
	if (!host->m_ShotRegulator.MustHoldFire())
		return SCHED_NONE;
	// Drops a peek as the rest begins. Only a low cover hint calls for crouching.
	m_posture = HintType() == HINT_TACTICAL_COVER_LOW ? AIP_CROUCHING : AIP_STANDING;
	// In 80 of 100 cases the current node is freed, so the host may well return to the same spot;
	// otherwise a running lock stays and favours a different one.
	if (RandomInt(0, 99) < 80)
		UnlockHintGraphNode();
	return SCHED_TAKE_COVER_FROM_ENEMY;
}

// Acts only while the enemy is hidden from view. A crouching host rises to peek; if it is already
// peeking and still sees nothing, it asks for a new enemy and lets the later choices run.
int CAI_StandoffBehavior::SelectScheduleToPeek()
{
	CAI_BaseNPC *host = GetOuter();
	if (!host->HasConditionBit(COND_ENEMY_OCCLUDED))
		return SCHED_NONE;
	if (m_posture == AIP_CROUCHING)
	{
		host->NoteStandoffEvent(AE_STANDOFF_STARTING_TO_PEEK);
		m_posture = AIP_PEEKING;
		return SCHED_STANDOFF;
	}
	if (m_posture == AIP_PEEKING && m_TimePreventForceNewEnemy.Expired(Now()))
		m_fForceNewEnemy = true;
	return SCHED_NONE;
}

int CAI_StandoffBehavior::SelectScheduleToShoot()
{
	CAI_BaseNPC *host = GetOuter();
	// A crouching host does not fire from here; it has to peek first.
	if (m_posture != AIP_PEEKING && m_posture != AIP_STANDING)
		return SCHED_NONE;
	// Covers just the case of an enemy out of range. Other cases go to the base class, while here
	// the host shoots from where it is instead of advancing.
	if (host->HasConditionBit(COND_CAN_RANGE_ATTACK1) || host->HasConditionBit(COND_CAN_MELEE_ATTACK1) ||
		!host->HasConditionBit(COND_TOO_FAR_TO_ATTACK))
		return SCHED_NONE;
	CBaseCombatWeapon *weapon = host->ActiveWeapon();
	if (!weapon || !(weapon->GetAICapabilities() & kWeaponCanUseAgainstNPCs))
		return SCHED_NONE;
	// Against a hidden enemy it fires in only half of the cases.
	if (host->HasConditionBit(COND_ENEMY_OCCLUDED) && RandomInt(0, 99) >= 50)
		return SCHED_NONE;
	return SCHED_RANGE_ATTACK1;
}

// The order is a priority: reload, cover, peek, shoot, then the base class. The steps change
// posture, timers and flags as they run, so a later step must not be tried once an earlier one has
// chosen.
int CAI_StandoffBehavior::SelectSchedule()
{
	CAI_BaseNPC *host = GetOuter();
	if (host && host->m_NPCState == NPC_STATE_COMBAT)
	{
		int schedule = SelectScheduleForWeapon();
		if (schedule == SCHED_NONE)
			schedule = SelectScheduleForCover();
		if (schedule == SCHED_NONE)
			schedule = SelectScheduleToPeek();
		if (schedule == SCHED_NONE)
			schedule = SelectScheduleToShoot();
		if (schedule != SCHED_NONE)
			return schedule;
	}
	return BaseClass::SelectSchedule();
}

// Chasing would draw the host across its lines, so it looks for a line of fire instead.
int CAI_StandoffBehavior::AdaptScheduleType(int scheduleType)
{
	if (scheduleType == SCHED_CHASE_ENEMY)
		return SCHED_ESTABLISH_LINE_OF_FIRE;
	return BaseClass::AdaptScheduleType(scheduleType);
}

void CAI_StandoffBehavior::AddScheduleInterrupts()
{
	CAI_BaseNPC *host = GetOuter();
	// A newly noticed enemy must not stop the host halfway to cover.
	if (host && host->IsCurrentSchedule(SCHED_TAKE_COVER_FROM_ENEMY))
		host->m_CustomInterruptConditions.Clear(host->ConditionBit(COND_NEW_ENEMY));
}

// Translates in two steps: idle at low cover becomes the hint's cover activity, then the posture
// map applies. A peeking host at a low cover hint thus goes from ACT_IDLE to ACT_COVER_LOW to
// ACT_RANGE_AIM_LOW, if its model has that animation.
int CAI_StandoffBehavior::MapActivityForNPC(int activity)
{
	CAI_BaseNPC *host = GetOuter();
	CAI_Hint *hint = host ? host->HintNode() : nullptr;
	if (hint && hint->HintType() == HINT_TACTICAL_COVER_LOW)
	{
		const int cover = host->HintPostureClass(hint);
		if (cover != ACT_INVALID)
		{
			if (activity == ACT_IDLE)
				activity = cover;
			// Corrects a posture left at standing when the host has reached low cover; without it
			// the map would be skipped and the host would not use the crouched set.
			if (m_posture == AIP_STANDING && cover == ACT_COVER_LOW)
				m_posture = AIP_CROUCHING;
		}
	}
	if (m_posture != AIP_STANDING)
	{
		const int mapped = MappedActivity(m_posture, activity);
		if (mapped != ACT_INVALID)
			return mapped;
	}
	return BaseClass::MapActivityForNPC(activity);
}

void CAI_StandoffBehavior::StartTask(const AI_TaskEntry *task)
{
	CAI_BaseNPC *host = GetOuter();
	const float now = Now();
	// Only the cover task is taken over, and only while the forced window is open or the random
	// change is due. fStayAtCover always leaves it to the base class.
	if (task->iTask != TASK_FIND_COVER_FROM_ENEMY || m_params.fStayAtCover ||
		(m_TimeForceCoverHint.Expired(now) && !m_RandomCoverChangeTimer.Expired(now)))
	{
		BaseClass::StartTask(task);
		return;
	}
	// Both timers are reset before the search, so even a failed search uses up the reason it ran.
	m_TimeForceCoverHint = CSimTimer(m_TimeForceCoverHint.Interval());
	m_RandomCoverChangeTimer = CRandSimTimer(8.0f, 16.0f);
	m_RandomCoverChangeTimer.Set(now);

	// Without an enemy the host's own position stands in as the threat, so the searches still have
	// a point to work from.
	CBaseEntity *threat = host->GetEnemy() ? host->GetEnemy() : host;
	const Vector threatPos = threat->CurrentAbsOrigin();
	const Vector threatEyePos = threat->GetEyePoint();
	CBaseEntity *player = PlayerBattleLine();
	if (player)
		m_PlayerMoveMonitor.SetMark(player, kMoveTolerance);

	CAI_TacticalServices *tactics = host->GetTacticalServices();
	Vector cover;
	bool found = false;
	const Vector nearPoint = StandoffGoalPosition();
	// With a friendly player and no explicit goal, half of the searches skip the area around him,
	// which keeps the host from always crowding him.
	if (!player || HasGoalPosition() || RandomInt(1, 100) > 50)
	{
		// Tries the near ring first, then the wider one. The second starts at 179.9 so that no gap
		// is left at 180.
		found = tactics->FindCoverPosition(nearPoint, threatPos, threatEyePos, 0.0f, 180.0f, &cover) ||
				tactics->FindCoverPosition(nearPoint, threatPos, threatEyePos, 179.9f, 480.0f, &cover);
	}
	// General search, at most twice. The first pass respects the lines; the second sets
	// m_fIgnoreFronts, which IsCoverPositionValid reads during the search, as cover beyond a line
	// beats none.
	for (int pass = 0; !found && pass < 2; ++pass)
	{
		m_fIgnoreFronts = pass == 1;
		found = tactics->FindCoverPosition(threatPos, threatEyePos, 0.0f, host->CoverSearchRadius(), &cover) ||
				tactics->FindLateralCover(threatEyePos, 0.0f, &cover);
	}
	// Must be reset before either way out, or later position checks would go on ignoring the
	// lines.
	m_fIgnoreFronts = false;
	if (!found)
	{
		TaskFail(FAIL_NO_COVER);
		return;
	}
	AI_NavigationGoal_t goal(cover, ACT_RUN, AIN_HULL_TOLERANCE);
	goal.type = GOALTYPE_COVER;
	host->GetNavigator()->SetGoal(goal);
	host->m_flMoveWaitFinished = now + task->flTaskData;
	CompleteTask();
}

bool CAI_StandoffBehavior::IsCoverPositionValid(const Vector &position, CAI_Hint *hint)
{
	if (!BaseClass::IsCoverPositionValid(position, hint))
		return false;
	// Fleeing from a sound outranks holding the line, so that schedule accepts cover anywhere the
	// base class does.
	return (GetOuter() && GetOuter()->IsCurrentSchedule(SCHED_TAKE_COVER_FROM_BEST_SOUND)) || m_fIgnoreFronts ||
		   IsBehindBattleLines(position);
}

bool CAI_StandoffBehavior::IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target)
{
	if (!BaseClass::IsShootPositionValid(position, hint, target))
		return false;
	// Unlike cover, shooting spots get no exception for the sound schedule.
	return m_fIgnoreFronts || IsBehindBattleLines(position);
}

// Returns the first match in the NPC's behaviour list, or null for no NPC, no list or no match.
CAI_StandoffBehavior *FindStandoffBehavior(CAI_BaseNPC *npc)
{
	if (!npc)
		return nullptr;
	CAI_BehaviorBase **list = npc->GetBehaviorList();
	const int count = npc->GetBehaviorCount();
	for (int i = 0; list && i < count; ++i)
	{
		if (CAI_StandoffBehavior *standoff = dynamic_cast<CAI_StandoffBehavior *>(list[i]))
			return standoff;
	}
	return nullptr;
}

// ---------------------------------------------------------------------------
// The battle line.

bool CAI_BattleLine::AppliesTo(CAI_BaseNPC *npc)
{
	// The actor key may match an entity name, a class name or a squad name. Plain string identity
	// is tried before the matching calls.
	if (!npc)
		return false;
	const char *actor = m_iszActor ? m_iszActor : "";
	if (npc->GetEntityName() == m_iszActor && m_iszActor)
		return true;
	if (npc->TargetNameMatches(actor))
		return true;
	if (m_iszActor && npc->m_iClassname == m_iszActor)
		return true;
	if (npc->ClassnameMatches(actor))
		return true;
	if (CAI_Squad *squad = npc->m_pSquad)
	{
		const char *name = squad->GetName() ? squad->GetName() : "";
		if (V_AsciiCaseCompare(name, actor) == 0)
			return true;
	}
	return false;
}

// Reaches each matching NPC that has the behaviour, active or not. Callers change m_fActive
// beforehand, so an NPC that rebuilds its lines afterwards sees the new state.
void CAI_BattleLine::NotifyAffectedNPCs()
{
	CAI_BaseNPC **npcs = g_AI_Manager.AccessAIs();
	for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
	{
		if (!AppliesTo(npcs[i]))
			continue;
		if (CAI_StandoffBehavior *behavior = FindStandoffBehavior(npcs[i]))
			behavior->OnTacticalConstraintsChanged();
	}
}

void CAI_BattleLine::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// An inactive line does not think at all; InputActivate starts it later.
	if (!m_fActive)
		return;
	SetThinkContext(static_cast<BASEPTR>(&CAI_BattleLine::MovementThink), Now() + kLineThinkInterval, nullptr);
	m_SelfMoveMonitor.SetMark(this, kMoveTolerance);
}

void CAI_BattleLine::PrepareForRemoval()
{
	if (m_fActive)
	{
		// Switched off before notifying, so the departing line no longer counts when the NPCs
		// rebuild theirs.
		m_fActive = false;
		NotifyAffectedNPCs();
	}
	BaseClass::PrepareForRemoval();
}

void CAI_BattleLine::InputActivate(inputdata_t &data)
{
	if (m_fActive)
		return;
	m_fActive = true;
	NotifyAffectedNPCs();
	SetThinkContext(static_cast<BASEPTR>(&CAI_BattleLine::MovementThink), Now() + kLineThinkInterval, nullptr);
	m_SelfMoveMonitor.SetMark(this, kMoveTolerance);
}

void CAI_BattleLine::InputDeactivate(inputdata_t &data)
{
	if (!m_fActive)
		return;
	m_fActive = false;
	NotifyAffectedNPCs();
	// Stops MovementThink, which would otherwise keep rescheduling itself.
	SetThinkContext(nullptr, 0.0f, nullptr);
}

void CAI_BattleLine::MovementThink()
{
	// The mark moves only after a reaction, so slow drift adds up: 20 units per think is still
	// measured from the same mark until it exceeds the tolerance.
	if (m_SelfMoveMonitor.TargetMoved(this))
	{
		NotifyAffectedNPCs();
		m_SelfMoveMonitor.SetMark(this, kMoveTolerance);
	}
	SetThinkContext(static_cast<BASEPTR>(&CAI_BattleLine::MovementThink), Now() + kLineThinkInterval, nullptr);
}

// ---------------------------------------------------------------------------
// The standoff goal.

namespace
{
// Rows are aggressiveness 0 to 4: rests shrink from 4 to 8 seconds down to none, and bursts grow
// from 2 to 4 shots up to 100. ApplyToBehavior overwrites the reaction, player line and
// stay-at-cover entries, and clears the closing time limit unless the map asks for abandoning.
const AI_StandoffParams_t kLevelParams[5] = {
	{1, true, true, 4.0f, 8.0f, 2, 4, 50, false, 30.0f},
	{1, true, true, 2.0f, 5.0f, 3, 5, 25, false, 20.0f},
	{1, true, true, 0.6f, 2.5f, 3, 6, 25, false, 10.0f},
	{1, true, true, 0.2f, 1.5f, 5, 8, 10, false, 10.0f},
	{1, false, true, 0.0f, 0.0f, 100, 100, 0, false, 5.0f},
};
// One past the table: selects the parameters from the map's custom keys.
const int kCustomLevel = 5;
} // namespace

// Custom keys the map leaves out keep these defaults.
CAI_StandoffGoal::CAI_StandoffGoal() : m_customParams(AI_DEFAULT_STANDOFF_PARAMS) {}

void CAI_StandoffGoal::ClampAggressiveness()
{
	if (m_aggressiveness >= 0 && m_aggressiveness <= kCustomLevel)
		return;
	DevMsg("Invalid aggressiveness value %d\n", m_aggressiveness);
	// Too large a value becomes 4, not 5, so a wrong number never selects the custom set: -3 gives
	// 0 and 9 gives 4.
	m_aggressiveness = m_aggressiveness < 0 ? 0 : 4;
}

const AI_StandoffParams_t &CAI_StandoffGoal::LevelParams() const
{
	if (m_aggressiveness == kCustomLevel)
		return m_customParams;
	// Never read outside the table, even before a clamp ran.
	const int level = m_aggressiveness < 0 ? 0 : (m_aggressiveness > 4 ? 4 : m_aggressiveness);
	return kLevelParams[level];
}

void CAI_StandoffGoal::ApplyToBehavior(CAI_StandoffBehavior *behavior)
{
	// A copy, because the map's own settings are written over it and the shared table must stay
	// unchanged.
	AI_StandoffParams_t params = LevelParams();
	params.hintChangeReaction = m_HintChangeReaction;
	params.fPlayerIsBattleline = m_fPlayerIsBattleline;
	params.fStayAtCover = m_fStayAtCover;
	if (!m_bAbandonIfEnemyHides)
		params.flAbandonTimeLimit = 0.0f;
	behavior->SetParameters(params, this);
	// Has to follow SetParameters, since it reads the reaction that was just set.
	behavior->OnTacticalConstraintsChanged();
	CAI_BaseNPC *host = behavior->GetOuter();
	// Only a behaviour in control has a schedule worth dropping.
	if (host && host->ActiveBehavior() == behavior)
		host->ClearScheduleState();
}

void CAI_StandoffGoal::InputActivate(inputdata_t &data)
{
	// Clamped before the base class acts on the input, so an invalid map value is reported and
	// corrected first.
	ClampAggressiveness();
	BaseClass::InputActivate(data);
}

void CAI_StandoffGoal::InputDeactivate(inputdata_t &data)
{
	ClampAggressiveness();
	BaseClass::InputDeactivate(data);
}

void CAI_StandoffGoal::EngageActor(CAI_BaseNPC *actor)
{
	CAI_StandoffBehavior *behavior = FindStandoffBehavior(actor);
	if (!behavior)
		return;
	// Activated before the parameters go in, so the event and announcement come ahead of the
	// tactical change.
	if (!behavior->IsActive())
		behavior->SetActive(true);
	ApplyToBehavior(behavior);
}

void CAI_StandoffGoal::DisengageActor(CAI_BaseNPC *actor)
{
	CAI_StandoffBehavior *behavior = FindStandoffBehavior(actor);
	if (!behavior)
		return;
	if (behavior->IsActive())
		behavior->SetActive(false);
	ApplyToBehavior(behavior);
}

void CAI_StandoffGoal::InputSetAggressiveness(inputdata_t &data)
{
	// Input that is not an integer counts as 0, the least aggressive level.
	m_aggressiveness = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	ClampAggressiveness();
	// Brings the actor list up to date first, so the new level goes to the current actors.
	RefreshActors();
	for (int i = 0; i < CountActors(); ++i)
	{
		if (CAI_StandoffBehavior *behavior = FindStandoffBehavior(ActorAt(i)))
			ApplyToBehavior(behavior);
	}
}
