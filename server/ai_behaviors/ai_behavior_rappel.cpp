/*
 * Lowers a hanging NPC down a line to the ground, then drops the loose rope behind it. A
 * "waitingtorappel" key value keeps the NPC in the waiting schedule until BeginRappel raises the
 * local condition and records the hanging spot. The descent task then draws the line and sets a
 * new downward speed on every run until the host's ground flag appears. Touchdown cuts the line,
 * which spawns a rope anchor at the recorded spot, and the follow-up schedule marks the NPC as
 * grounded, so the behaviour stops wanting control. The anchor lives on its own think functions
 * from there.
 */
#include "server/ai_behaviors/ai_behavior_rappel.h"

#include "engine/contents.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_nav/ai_motor.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/effects/beam.h"
#include "server/physics/ropekeyframe.h"
#include "tier1/angles.h"
#include "tier1/asciichars.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

#include <cstdlib>

REGISTER_ENTITY_FACTORY(rope_anchor, CRopeAnchor);

// The line handle and the anchor spot are saved with the two state flags, so a descent restored
// halfway can still cut its line and drop the rope from the right place.
BEGIN_SIMPLE_DATADESC_WITH_BASE(CAI_RappelBehavior, CAI_BehaviorBase)
	DEFINE_FIELD(m_bWaitingToRappel, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bOnGround, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hLine, FIELD_EHANDLE),
	DEFINE_FIELD(m_vecRopeAnchor, FIELD_POSITION_VECTOR),
END_DATADESC()

BEGIN_DATADESC(CRopeAnchor)
	DEFINE_FIELD(m_hRope, FIELD_EHANDLE),
	DEFINE_FUNCTION(FallThink),
	DEFINE_FUNCTION(RemoveThink),
END_DATADESC()

CAI_ClassIdSpaces CAI_RappelBehavior::s_ClassIdSpaces;
AI_ClassLoadRecord CAI_RappelBehavior::s_LoadRecord;

namespace
{
const char kLineMaterial[] = "cable/cable.vmt";
// Where the line starts above the hanging NPC.
const float kLineHeight = 80.0f;
const float kLineWidth = 0.3f;
// Full speed above this height; slower below, down to the floor speed.
const float kFullSpeedHeight = 240.0f;
const float kDescentSpeed = 600.0f;
const float kMinDescentSpeed = 60.0f;
// How far below its hanging spot the ground is looked for.
const float kGroundTraceLength = 8192.0f;
// How high above its enemy the NPC must hang to shoot.
const float kShootHeight = 36.0f;
const float kDefaultRopeLength = 384.0f;

} // namespace

bool CAI_RappelBehavior::LoadSchedules()
{
	static AI_IdPair tasks[] = {{"TASK_RAPPEL", TASK_RAPPEL}, {"TASK_HIT_GROUND", TASK_HIT_GROUND}};
	static AI_IdPair schedules[] = {{"SCHED_RAPPEL_WAIT", SCHED_RAPPEL_WAIT}, {"SCHED_RAPPEL", SCHED_RAPPEL},
		{"SCHED_CLEAR_RAPPEL_POINT", SCHED_CLEAR_RAPPEL_POINT}};
	// The wait schedule's last task never ends by itself, so COND_BEGIN_RAPPEL is its way out. A
	// new enemy interrupts the descent, which SelectSchedule then picks again. Clearing the
	// landing point has no interrupts.
	static const char *const texts[] = {
		"Schedule\n SCHED_RAPPEL_WAIT\nTasks\n TASK_SET_ACTIVITY ACTIVITY:ACT_RAPPEL_LOOP\n"
		" TASK_WAIT_INDEFINITE 0\nInterrupts\n COND_BEGIN_RAPPEL\n",
		"Schedule\n SCHED_RAPPEL\nTasks\n TASK_SET_ACTIVITY ACTIVITY:ACT_RAPPEL_LOOP\n TASK_RAPPEL 0\n"
		" TASK_SET_SCHEDULE SCHEDULE:SCHED_CLEAR_RAPPEL_POINT\nInterrupts\n COND_NEW_ENEMY\n",
		"Schedule\n SCHED_CLEAR_RAPPEL_POINT\nTasks\n TASK_HIT_GROUND 0\n TASK_MOVE_AWAY_PATH 128\n"
		" TASK_RUN_PATH 0\n TASK_WAIT_FOR_MOVEMENT 0\nInterrupts\n"};
	const int generation = g_AI_SchedulesManager.Generation();
	// Every constructor calls this, but registration runs once per manager generation; later calls
	// return the recorded result.
	if (s_LoadRecord.generation == generation)
		return s_LoadRecord.loaded;
	// The condition is registered before the schedule texts that name it.
	s_ClassIdSpaces.Init("CAI_RappelBehavior", &g_AI_SchedulesNamespace, &g_AI_TasksNamespace,
		&g_AI_ConditionsNamespace, AI_BaseNpcClassIdSpaces());
	if (AI_CanAddCondition("COND_BEGIN_RAPPEL"))
		s_ClassIdSpaces.AddCondition("COND_BEGIN_RAPPEL", COND_BEGIN_RAPPEL, "CAI_RappelBehavior");
	bool registered = true;
	for (const AI_IdPair &pair : schedules)
		registered = registered && s_ClassIdSpaces.AddSchedule(pair.name, pair.localId, "CAI_RappelBehavior");
	for (const AI_IdPair &pair : tasks)
		registered = registered && s_ClassIdSpaces.AddTask(pair.name, pair.localId, "CAI_RappelBehavior");
	for (const char *text : texts)
	{
		if (!registered || !g_AI_SchedulesManager.LoadSchedulesFromBuffer("CAI_RappelBehavior", text, &s_ClassIdSpaces))
			break;
	}
	s_LoadRecord.generation = generation;
	s_LoadRecord.loaded = true;
	return true;
}

CAI_RappelBehavior::CAI_RappelBehavior() : m_vecRopeAnchor(0.0f, 0.0f, 0.0f)
{
	LoadSchedules();
}

// Consumes only its own key, matched without regard to case. A value of "1" gives waiting and not
// grounded, so the behaviour wants control; "0" or a null value gives the reverse.
bool CAI_RappelBehavior::ApplyHostKeyValue(const char *key, const char *value)
{
	if (!key || V_AsciiCaseCompare(key, "waitingtorappel") != 0)
		return false;
	m_bWaitingToRappel = value && atoi(value) != 0;
	m_bOnGround = !m_bWaitingToRappel;
	return true;
}

bool CAI_RappelBehavior::WantsControl()
{
	if (!GetOuter() || !GetOuter()->IsInterruptible())
		return false;
	return m_bWaitingToRappel || !m_bOnGround;
}

void CAI_RappelBehavior::PrecacheAssets()
{
	CBaseEntity::PrecacheModelFile(kLineMaterial);
}

// A host that dies before its line exists leaves no rope behind.
void CAI_RappelBehavior::OnHostDeathCleanup(CBaseEntity *killer, bool fireDeathOutput)
{
	if (m_hLine.Get() && GetOuter())
		CutZipline();
}

void CAI_RappelBehavior::BeginRappel()
{
	CAI_BaseNPC *host = GetOuter();
	if (!host)
		return;
	SetLocalCondition(COND_BEGIN_RAPPEL);
	// Taken now, while the host still hangs at the top; CutZipline needs this spot after the host
	// has moved down.
	m_vecRopeAnchor = host->CurrentAbsOrigin();
}

void CAI_RappelBehavior::CreateZipline()
{
	CAI_BaseNPC *host = GetOuter();
	// The descent task can start again after an interrupt, so an existing line is kept rather than
	// doubled.
	if (m_hLine.Get() || !host)
		return;
	const int attachment = host->FindAttachmentByName("zipline");
	// Without the attachment no line is drawn, but the descent goes on, since the speed doesn't
	// depend on the beam.
	if (attachment == 0)
		return;
	CBeam *beam = CBeam::BeamCreate(kLineMaterial, 1.0f);
	if (!beam)
		return;
	beam->SetColor(150, 150, 150);
	beam->SetWidth(kLineWidth);
	beam->StoreEndWidth(kLineWidth);
	// The start stays fixed in the world above the host's current position, while the end follows
	// the host's attachment.
	beam->PointEntInit(host->CurrentAbsOrigin() + Vector(0.0f, 0.0f, kLineHeight), host);
	beam->SetEndAttachment(attachment);
	m_hLine = beam;
}

// Traces down to find the height and scales the speed with it. At 120 units the speed is 600 * 120
// / 240 = 300; at 12 it would be 30 and is raised to 60, so the NPC never stalls just above the
// ground. If nothing is hit, the trace's full length counts as the height and gives full speed.
void CAI_RappelBehavior::SetDescentSpeed()
{
	CAI_BaseNPC *host = GetOuter();
	const Vector start = host->CurrentAbsOrigin();
	CTraceResult trace;
	UTIL_TraceLineIgnore(start, start - Vector(0.0f, 0.0f, kGroundTraceLength),
		CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MOVEABLE | CONTENTS_MONSTER | CONTENTS_DEBRIS | CONTENTS_HITBOX,
		host, 0, &trace);
	const float height = start.z - trace.m_vecEnd.z;
	float speed = kDescentSpeed;
	if (height <= kFullSpeedHeight)
	{
		speed = kDescentSpeed * height / kFullSpeedHeight;
		if (speed < kMinDescentSpeed)
			speed = kMinDescentSpeed;
	}
	host->SetAbsoluteVelocity(Vector(0.0f, 0.0f, -speed));
}

void CAI_RappelBehavior::CutZipline()
{
	CAI_BaseNPC *host = GetOuter();
	if (CBaseEntity *line = m_hLine.Get())
		UTIL_RemoveEntity(line);
	m_hLine = nullptr;
	CBaseEntity *anchor = CreateEntityByName("rope_anchor");
	if (!anchor)
		return;
	// Owner and origin must be set before the spawn, because the anchor's SpawnEntity works out
	// the rope length from both.
	anchor->AssignOwner(host);
	anchor->SetAbsoluteOrigin(m_vecRopeAnchor);
	RunEntitySpawn(anchor);
}

// Firing is done here as a gesture, since the rappel schedules have no attack task. The host must
// be at least 36 units above its enemy: at 35 it holds fire.
void CAI_RappelBehavior::CollectConditions()
{
	CAI_Behavior<>::CollectConditions();
	CAI_BaseNPC *host = GetOuter();
	CBaseEntity *enemy = host ? host->GetEnemy() : nullptr;
	if (!enemy || !host->HasConditionBit(COND_CAN_RANGE_ATTACK1))
		return;
	if (host->CurrentAbsOrigin().z - enemy->CurrentAbsOrigin().z < kShootHeight ||
		!host->m_ShotRegulator.MayShoot())
		return;
	host->AddGesture(host->ResolveActivity(ACT_GESTURE_RANGE_ATTACK1), true);
	bool required = false;
	host->WeaponViewModelSequence(host->MapActivityForWeapon(ACT_RANGE_ATTACK1, &required), 0.0f);
	// The NPC's last attack is now and its regulator starts a new burst.
	host->m_flLastAttackTime = Now();
	host->m_ShotRegulator.StartNewBurst(false);
}

int CAI_RappelBehavior::SelectSchedule()
{
	if (HasLocalCondition(COND_BEGIN_RAPPEL))
	{
		// With the flag cleared, later selections choose the descent even once the condition is
		// gone.
		m_bWaitingToRappel = false;
		return SCHED_RAPPEL;
	}
	return m_bWaitingToRappel ? SCHED_RAPPEL_WAIT : SCHED_RAPPEL;
}

void CAI_RappelBehavior::StartTask(const AI_TaskEntry *task)
{
	CAI_BaseNPC *host = GetOuter();
	switch (task->iTask)
	{
	case TASK_RAPPEL:
		CreateZipline();
		SetDescentSpeed();
		break;
	case TASK_HIT_GROUND:
		m_bOnGround = true;
		CompleteTask();
		break;
	case TASK_MOVE_AWAY_PATH:
		// Turns the host to face opposite its present yaw before the base class handles the task.
		host->GetMotor()->SetIdealYaw(AngleModulo(host->GetLocalAngles().y - 180.0f));
		CAI_Behavior<>::StartTask(task);
		break;
	default:
		CAI_Behavior<>::StartTask(task);
		break;
	}
}

void CAI_RappelBehavior::RunTask(const AI_TaskEntry *task)
{
	CAI_BaseNPC *host = GetOuter();
	if (task->iTask != TASK_RAPPEL)
	{
		CAI_Behavior<>::RunTask(task);
		return;
	}
	// The host's end of the line has moved since the last run, so the beam is relinked; a missing
	// line is skipped.
	if (CBeam *line = dynamic_cast<CBeam *>(m_hLine.Get()))
		line->RelinkBeam();
	if (host->GetEnemy())
		host->GetMotor()->FaceTowardAndTurn(host->EnemyLastKnownPosition());
	// Set again on each run because the height shrinks, which slows the NPC as it nears the
	// ground.
	SetDescentSpeed();
	if (host->m_fFlags & FL_ONGROUND)
	{
		host->m_OnRappelTouchdown.FireWithoutValue(host, host, 0.0f);
		host->m_fFlags &= ~FL_FLY;
		CutZipline();
		CompleteTask();
	}
}

// ---------------------------------------------------------------------------
// The rope anchor.

void CRopeAnchor::SpawnEntity()
{
	BaseClass::SpawnEntity();
	float length = kDefaultRopeLength;
	// The owner has just landed, so the height difference is the distance descended: an anchor at
	// 500 and an owner at 100 give 400. Without an owner the default length is used.
	if (CBaseEntity *owner = OwnerEntity())
		length = fabsf(owner->CurrentAbsOrigin().z - CurrentAbsOrigin().z);
	CRopeKeyframe *rope =
		CRopeKeyframe::CreateHanging(this, -1, static_cast<int>(length), 1, kLineMaterial, 5, true);
	m_hRope = rope;
	SetThinkContext(static_cast<BASEPTR>(&CRopeAnchor::FallThink), Now() + 0.2f, nullptr);
}

// Runs 0.2 seconds after spawning and lets the anchor fall with a small random sideways drift,
// keeping its vertical velocity. Removal follows 3 seconds later.
void CRopeAnchor::FallThink()
{
	SetMoveKind(MOVETYPE_FLYGRAVITY, 0);
	Vector velocity = CurrentAbsVelocity();
	velocity.x = RandomFloat(-30.0f, 30.0f);
	velocity.y = RandomFloat(-30.0f, 30.0f);
	SetAbsoluteVelocity(velocity);
	SetThinkContext(static_cast<BASEPTR>(&CRopeAnchor::RemoveThink), Now() + 3.0f, nullptr);
}

void CRopeAnchor::RemoveThink()
{
	// The rope is a separate entity, so it is removed before the anchor schedules its own removal.
	if (CBaseEntity *rope = m_hRope.Get())
		UTIL_RemoveEntity(rope);
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), Now(), nullptr);
}
