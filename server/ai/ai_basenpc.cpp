// The NPC's life: construction, components, spawn initialisation, the
// start-up think, death and corpse handling, removal and destruction.
#include "server/ai/ai_basenpc.h"

#include <cfloat>
#include <cmath>

#include "engine/contents.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_senses.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_behaviors/ai_tacticalservices.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_localnavigator.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/effects/deathpose.h"
#include "server/effects/soundent.h"
#include "server/game/gamerules.h"
#include "server/mapents/filters.h"
#include "server/player/basecombatweapon.h"
#include "server/scenes/scenemanager.h"
#include "server/scenes/scriptedsequence.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// Holds every constructed NPC: the constructor adds it and the destructor takes it out, so the
// list never keeps a destroyed one.
CAI_Manager g_AI_Manager;

int CAI_BaseNPC::m_nDebugBits = 0;
int CAI_BaseNPC::m_nDebugPauseIndex = -1;
bool CAI_BaseNPC::m_bAIDisabledByUser = false;
float CAI_BaseNPC::m_flNextDisabledNoticeTime = 0.0f;
int CAI_BaseNPC::m_nNextRebalanceTick = 0;

namespace
{
// The first thinks of NPCs readied in one frame, staggered over 0.3 s.
const float kFirstThinkStagger[20] = {0.0f, 0.15f, 0.075f, 0.225f, 0.03f, 0.18f, 0.12f, 0.27f, 0.045f, 0.21f,
	0.105f, 0.255f, 0.015f, 0.165f, 0.09f, 0.24f, 0.135f, 0.06f, 0.195f, 0.285f};
// Time of the last ReadyNPC and the number of NPCs readied at that very time; together they choose
// the entry in the stagger table.
float s_flLastReadyTime = -1.0f;
int s_nReadyCount = 0;

// The damage kind that removes a dead NPC without a ragdoll.

} // namespace

// ---------------------------------------------------------------------------
// The NPC list.

CAI_Manager::CAI_Manager()
{
	m_NPCs.EnsureCapacity(256);
}

void CAI_Manager::AddAI(CAI_BaseNPC *npc)
{
	m_NPCs.AddToTail(npc);
}

// Removing an NPC that is not in the list does nothing.
void CAI_Manager::RemoveAI(CAI_BaseNPC *npc)
{
	const int index = m_NPCs.Find(npc);
	if (index != -1)
		m_NPCs.Remove(index);
}

// ---------------------------------------------------------------------------
// Construction and destruction.

CAI_BaseNPC::CAI_BaseNPC()
{
	m_UnreachableEnts.EnsureCapacity(4);
	m_vecLastPosition = Vector(0.0f, 0.0f, 0.0f);
	m_vSavePosition = Vector(0.0f, 0.0f, 0.0f);
	m_vInterruptSavePosition = Vector(0.0f, 0.0f, 0.0f);
	m_vDefaultEyeOffset = Vector(0.0f, 0.0f, 0.0f);
	ClearCommandGoal();
	m_InverseIgnoreConditions.SetAll();

	// Only the enemy memory and the locked sound are made here; the other parts wait for
	// BuildComponents.
	m_pEnemies = new CAI_Enemies();
	m_pLockedBestSound = new CSound();
	m_pLockedBestSound->Reset();
	m_pLockedBestSound->m_iNext = -1;
	m_pLockedBestSound->m_iNextAudible = -1;
	m_pLockedBestSound->m_iVolume = 0;

	g_AI_Manager.AddAI(this);
	m_nDebugPauseIndex = 0;
	// This NPC is already in the list, so a count of 1 means no other exists. The shared timers
	// then start over, since times kept from earlier NPCs may not fit the present clock.
	if (g_AI_Manager.NumAIs() == 1)
	{
		s_flLastReadyTime = -1.0f;
		s_nReadyCount = 0;
		m_nNextRebalanceTick = 0;
	}
	StoreCollisionGroup(COLLISION_GROUP_NPC);
}

// Frees the parts this NPC owns. Those never built, and an enemy memory already dropped by
// DeleteEnemyMemory, are null, and deleting null does nothing.
CAI_BaseNPC::~CAI_BaseNPC()
{
	g_AI_Manager.RemoveAI(this);
	delete m_pLockedBestSound;
	m_pLockedBestSound = nullptr;
	delete m_pEnemies;
	m_pEnemies = nullptr;
	delete m_pPathfinder;
	delete m_pNavigator;
	delete m_pMotor;
	delete m_pLocalNavigator;
	delete m_pMoveProbe;
	delete m_pSenses;
	delete m_pTacticalServices;
	m_pPathfinder = nullptr;
	m_pNavigator = nullptr;
	m_pMotor = nullptr;
	m_pLocalNavigator = nullptr;
	m_pMoveProbe = nullptr;
	m_pSenses = nullptr;
	m_pTacticalServices = nullptr;
}

void CAI_BaseNPC::FinishConstruction(const char *classname)
{
	BaseClass::FinishConstruction(classname);
	// Called from here and not from the constructor, where a virtual call would not reach the
	// overrides of derived classes such as CAI_BaseActor.
	BuildComponents();
}

// Makes all parts through virtual makers, so a derived class can replace any one, and connects
// them only when all exist. It stops at the first maker that returns null and leaves the later
// parts null.
bool CAI_BaseNPC::BuildComponents()
{
	if (!(m_pSenses = MakeSenses()))
		return false;
	if (!(m_pMotor = MakeMotor()))
		return false;
	if (!(m_pLocalNavigator = MakeLocalNavigator()))
		return false;
	if (!(m_pMoveProbe = MakeMoveProbe()))
		return false;
	if (!(m_pNavigator = MakeNavigator()))
		return false;
	if (!(m_pPathfinder = MakePathfinder()))
		return false;
	if (!(m_pTacticalServices = MakeTacticalServices()))
		return false;
	m_MoveAndShootOverlay.SetOuter(this);
	// The parts are given pointers to one another, which is why none of this can move up among the
	// makers.
	m_pMotor->Init(m_pMoveProbe);
	m_pLocalNavigator->Init(m_pNavigator);
	// The movement hooks pass from the motor to the local navigator to the
	// navigator.
	m_pMotor->SetMovementSinkTarget(m_pLocalNavigator);
	m_pLocalNavigator->SetMovementSinkTarget(m_pNavigator);
	m_pNavigator->Init(g_pLevelNetwork);
	m_pPathfinder->Init(g_pLevelNetwork);
	m_pTacticalServices->Init(g_pLevelNetwork);
	return true;
}

CAI_Senses *CAI_BaseNPC::MakeSenses()
{
	CAI_Senses *senses = new CAI_Senses(this);
	senses->SetLookDist(2048.0f);
	return senses;
}

CAI_MoveProbe *CAI_BaseNPC::MakeMoveProbe()
{
	return new CAI_MoveProbe(this);
}

CAI_Motor *CAI_BaseNPC::MakeMotor()
{
	return new CAI_Motor(this);
}

CAI_LocalNavigator *CAI_BaseNPC::MakeLocalNavigator()
{
	return new CAI_LocalNavigator(this);
}

CAI_Navigator *CAI_BaseNPC::MakeNavigator()
{
	return new CAI_Navigator(this);
}

CAI_Pathfinder *CAI_BaseNPC::MakePathfinder()
{
	return new CAI_Pathfinder(this);
}

CAI_TacticalServices *CAI_BaseNPC::MakeTacticalServices()
{
	CAI_TacticalServices *services = new CAI_TacticalServices(this);
	// A first set-up without a network; BuildComponents calls Init again with g_pLevelNetwork.
	services->Init(nullptr);
	services->AllowFindLateralLos(true);
	return services;
}

Navigation_t CAI_BaseNPC::NavigationType() const
{
	return m_pNavigator ? m_pNavigator->GetNavType() : NAVTYPE_NONE;
}

// Walking and flying NPCs report the motor's velocity. Any other navigation type, and an NPC
// without a navigator, gets the entity's own velocity.
Vector CAI_BaseNPC::GetSmoothVelocity()
{
	const Navigation_t navType = NavigationType();
	if (m_pMotor && (navType == NAVTYPE_GROUND || navType == NAVTYPE_FLY))
		return m_pMotor->GetCurVel();
	Vector velocity;
	QueryVelocity(&velocity, nullptr);
	return velocity;
}

// ---------------------------------------------------------------------------
// Precache, spawn and readiness.

void CAI_BaseNPC::PrecacheAssets()
{
	MakePooledString("player_squad");
	// The equipment "0" stands for no weapon, here and in InitializeNPC.
	if (m_spawnEquipment && V_CompareNoCaseCrt(m_spawnEquipment, "0") != 0)
		UTIL_PrecacheOther(m_spawnEquipment);
	if (AreClassSchedulesLoaded())
	{
		PrecacheScriptSound("AI_BaseNPC.SwishSound");
		PrecacheScriptSound("AI_BaseNPC.BodyDrop_Heavy");
		PrecacheScriptSound("AI_BaseNPC.BodyDrop_Light");
		PrecacheScriptSound("AI_BaseNPC.SentenceStop");
		BaseClass::PrecacheAssets();
	}
	else
	{
		DevMsg("ERROR: Rejecting spawn of %s as error in NPC's schedules.\n", GetDebugLabel(this));
		// An NPC whose class schedules did not load cannot think, so it is removed and the base
		// class does not precache.
		UTIL_RemoveEntity(this);
	}
}

// Puts a spawned NPC into its starting state, gives it its weapon and arranges the first think.
// What needs other entities is left to NPCInitThink, a moment later. Under game rules that allow
// no NPCs the entity is removed at once and nothing is set up.
void CAI_BaseNPC::InitializeNPC()
{
	if (g_pGameRules && !g_pGameRules->AllowsNpcs())
	{
		UTIL_RemoveEntity(this);
		return;
	}

	if (StartsAirborne())
		AddEntityFlags(FL_FLY);
	AddEntityFlags(FL_NPC | FL_AIMTARGET);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);

	m_flOriginalYaw = CurrentAbsAngles().y;
	ClearOrSetEngineFlagBit25(false);
	m_flGravity = 1.0f;
	StoreTakeDamageMode(2);
	if (m_pMotor)
		m_pMotor->SetIdealYaw(GetLocalAngles().y);
	// The maximum is taken from the present health, so a derived class has to set its health
	// before calling this.
	m_iMaxHealth = m_iHealth;
	m_lifeState = LIFE_ALIVE;
	m_IdealNPCState = NPC_STATE_IDLE;

	SetIdealActivity(ACT_IDLE);
	SetActivity(ACT_IDLE);

	ClearCommandGoal();
	ClearScheduleState();
	if (m_pNavigator)
		m_pNavigator->ClearGoal();
	InitBoneControllers();
	SetHintNode(nullptr);
	m_afMemory = 0;
	ChangeEnemy(nullptr, true);

	m_flDistTooFar = 1024.0f;
	if (m_pSenses)
		m_pSenses->SetLookDist(2048.0f);
	// Must follow the defaults above, which would otherwise overwrite the longer distances.
	if (m_spawnflags & SF_NPC_LONG_RANGE)
	{
		m_flDistTooFar = 1.0e9f;
		if (m_pSenses)
			m_pSenses->SetLookDist(6000.0f);
	}

	m_Conditions.ClearAll();
	m_vDefaultEyeOffset = Vector(0.0f, 0.0f, 0.0f);
	if (StudioModelHeader *model = StudioHeader())
	{
		m_vDefaultEyeOffset = model->EyePosition();
		if (m_vDefaultEyeOffset.x == 0.0f && m_vDefaultEyeOffset.y == 0.0f && m_vDefaultEyeOffset.z == 0.0f)
		{
			const Vector &mins = CollisionProp()->BoxMins();
			const Vector &maxs = CollisionProp()->BoxMaxs();
			m_vDefaultEyeOffset = (mins + maxs) * 0.75f;
			DevMsg("WARNING: %s(%s) has no eye offset in .qc!\n", GetClassname(), m_ModelName ? m_ModelName : "");
		}
	}
	AssignViewOffset(m_vDefaultEyeOffset);

	if ((CapabilityBits() & bits_CAP_USE_WEAPONS) && m_spawnEquipment &&
		V_CompareNoCaseCrt(m_spawnEquipment, "0") != 0)
	{
		CBaseEntity *created = CBaseEntity::CreateSpawned(m_spawnEquipment, CurrentAbsOrigin(), CurrentAbsAngles(), this);
		if (CBaseCombatWeapon *weapon = dynamic_cast<CBaseCombatWeapon *>(created))
		{
			if (m_iName && m_iName[0])
			{
				char name[256];
				// An NPC named "guard" gets a weapon named "guard_weapon", by which the map can
				// refer to it.
				V_FormatToBuffer(name, sizeof(name), "%s_weapon", m_iName);
				weapon->m_iName = MakePooledString(name);
			}
			EquipWeapon(weapon);
		}
		else if (created)
		{
			// The equipment named something that is not a weapon. It has already been spawned, so
			// it must be removed or it would stay in the world.
			UTIL_RemoveEntity(created);
		}
	}

	SetUse(static_cast<USEPTR>(&CAI_BaseNPC::NPCUse));
	SetThinkContext(static_cast<BASEPTR>(&CAI_BaseNPC::NPCInitThink), 0.0f, nullptr);
	// The short delay lets entities spawned after this one exist before ReadyNPC looks up its
	// target by name.
	ScheduleThink(Now() + 0.01f);

	m_bForceConditionsGather = true;
	m_Efficiency = AIE_NORMAL;
	// An NPC that waits for a script stands in the idle of the script that
	// starts on spawn for it, from its first frame.
	if (m_spawnflags & SF_NPC_WAIT_FOR_SCRIPT)
	{
		const char *preIdle = CAI_ScriptedSequence::FindSpawnPreIdle(this);
		if (preIdle && preIdle[0])
			SetSequenceByName(preIdle);
	}
	BuildPhysicsObject();
	if (m_spawnflags & SF_NPC_START_EFFICIENT)
		m_Efficiency = AIE_EFFICIENT;

	m_bFadeCorpse = CorpseShouldFade();
	m_GiveUpOnDeadEnemyTimer = CRandStopwatch(0.75f, 2.0f);
	m_flTimeLastMovement = FLT_MAX;
	m_flIgnoreDangerSoundsUntil = 0.0f;
	// -1 means that no death pose is chosen; HandleKilled fills it in.
	m_iDeathPose = -1;
	m_iDeathFrame = 0;
	m_EnemiesSerialNumber = -1;
}

// The first think, run once: ReadyNPC replaces it with CallNPCThink. Relationships are applied
// first, so they hold before the NPC joins a squad or sets off toward its target.
void CAI_BaseNPC::NPCInitThink()
{
	if (m_RelationshipString)
		ApplyRelationshipText(m_RelationshipString);
	ReadyNPC();
	AfterReadyNPC();
	// The two automatic sleep states become flags on an NPC that is awake. This has to come before
	// the test below, which would otherwise put it to sleep at once.
	if (m_SleepState == AISS_AUTO_PVS)
	{
		m_SleepFlags |= AI_SLEEP_FLAG_AUTO_PVS;
		m_SleepState = AISS_AWAKE;
	}
	else if (m_SleepState == AISS_AUTO_PVS_AFTER_PVS)
	{
		m_SleepFlags |= AI_SLEEP_FLAG_AUTO_PVS_AFTER_PVS;
		m_SleepState = AISS_AWAKE;
	}
	if (m_SleepState > AISS_AWAKE)
		Sleep();
	m_flLastRealThinkTime = Now();
}

// Places the NPC on the floor, sends it toward its target, joins its squad and starts its regular
// thinking.
void CAI_BaseNPC::ReadyNPC()
{
	const bool flies = m_MoveType == MOVETYPE_FLY || m_MoveType == MOVETYPE_FLYGRAVITY;
	if (!flies && !(CapabilityBits() & bits_CAP_MOVE_FLY) && !(m_spawnflags & SF_NPC_FALL_TO_GROUND) &&
		!StartsAirborne() && !MoveParentEntity())
	{
		const Vector origin = CurrentAbsOrigin();
		Vector floor = origin;
		// The search starts 0.1 above the origin, so an NPC placed exactly on the floor does not
		// begin inside it, and reaches down as far as 2048 units.
		if (m_pMoveProbe && !m_pMoveProbe->FindFloorBelow(origin + Vector(0.0f, 0.0f, 0.1f), MASK_NPCSOLID, 0.0f, -2048.0f,
								 &floor))
		{
			DevMsg("NPC %s stuck in wall--level design error at (%.2f %.2f %.2f)\n", GetClassname(),
				static_cast<double>(origin.x), static_cast<double>(origin.y), static_cast<double>(origin.z));
			if (developer.GetInt() > 1)
				m_debugOverlays |= OVERLAY_BBOX_BIT;
		}
		SetAbsoluteOrigin(floor);
	}
	else
	{
		AssignGroundEntity(nullptr);
	}

	if (m_target && m_target[0])
	{
		CBaseEntity *goal = gEntList.FindEntityNamed(nullptr, m_target);
		m_hGoalEnt = goal;
		if (goal)
			RouteToTarget(goal);
		else
			DevMsg("ReadyNPC()--%s couldn't find target %s\n", GetClassname(), m_target);
	}

	JoinNamedSquad();

	SetThinkContext(static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink), 0.0f, nullptr);
	const float now = Now();
	if (now != s_flLastReadyTime)
		s_nReadyCount = 0;
	// Spreads out the work of NPCs readied together: the first thinks at once, the second after
	// 0.15 s, the third after 0.075 s. The 21st uses the first entry again.
	ScheduleThink(now + kFirstThinkStagger[s_nReadyCount % 20]);
	++s_nReadyCount;
	s_flLastReadyTime = now;

	m_ScriptArrivalActivity = ACT_INVALID;
	m_strScriptArrivalSequence = nullptr;

	if (m_spawnflags & SF_NPC_WAIT_FOR_SCRIPT)
	{
		SetState(NPC_STATE_IDLE);
		// Takes over the sequence already playing, so that the pre-idle set in InitializeNPC is
		// not replaced while the NPC waits for its script.
		m_nIdealSequence = m_nSequence;
		m_Activity = m_IdealActivity;
		SetScheduleById(SCHED_WAIT_FOR_SCRIPT);
	}
}

void CAI_BaseNPC::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (StudioHeader())
		ParseScriptedNPCInteractions();
	if (m_iszEnemyFilterName && m_iszEnemyFilterName[0])
	{
		CBaseEntity *filter = gEntList.FindEntityNamed(nullptr, m_iszEnemyFilterName);
		// A name that belongs to something other than a filter counts as no filter.
		m_hEnemyFilter = dynamic_cast<CBaseFilter *>(filter) ? filter : nullptr;
	}
}

void CAI_BaseNPC::NoteCarriedByGround()
{
	m_CheckOnGroundTimer.Set(Now(), 0.5f);
}

// ---------------------------------------------------------------------------
// Death.

void CAI_BaseNPC::HandleKilled(const CTakeDamageInfo &info)
{
	if (IsCurrentSchedule(SCHED_NPC_FREEZE))
		return;

	WakeFromSleep(false);
	// The pose the body dies in: a sequence of the side the hit came from,
	// and a frame by the part it hit.
	if (StudioHeader() && !(info.GetDamageType() & DMG_HELD_KILL) && UsesDeathPoses())
	{
		int activity = -1, frame = 0;
		SelectDeathPose(this, info, m_LastHitGroup, activity, frame);
		// Hit group and damage choose the pose. If the model has no sequence for the activity,
		// m_iDeathPose stays -1 and the frame is set to 0.
		m_iDeathPose = activity != -1 ? SelectWeightedSequence(activity) : -1;
		m_iDeathFrame = m_iDeathPose != -1 ? frame : 0;
	}

	if (m_lifeState != LIFE_DYING)
	{
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = LIFE_DYING;
	}
	// Has to run before m_NPCState becomes dead, because it reads the old state to cancel a
	// running script and to decide whether the squad is told of the killer.
	CleanupOnDeath(info.AttackerEntity(), true);
	StopLoopedSounds();
	PlayDeathSound(info);
	if ((m_fFlags & FL_NPC) && !WantsGibbing(info))
		SetTouch(nullptr);
	BaseClass::HandleKilled(info);

	if (m_bFadeCorpse)
		m_bImportanRagdoll = false;

	SetConditionBit(COND_LIGHT_DAMAGE);
	m_IdealNPCState = NPC_STATE_DEAD;
	// An NPC that becomes a ragdoll enters the dead state here and now. For others only the ideal
	// state is set.
	if (CanTurnIntoRagdoll() || IsRagdolled())
	{
		const int oldState = m_NPCState;
		m_NPCState = NPC_STATE_DEAD;
		m_flLastStateChangeTime = Now();
		if (oldState != NPC_STATE_DEAD)
			NoteStateChange(oldState, NPC_STATE_DEAD);
	}

	if ((info.GetDamageType() & DMG_REMOVENORAGDOLL) && !(GetEngineFlags() & EFL_NO_PHYSICS_FADE))
		HideAndScheduleRemoval();
}

// Releases whatever others could still be waiting on: the script, the hint node, the squad slot,
// the squad and the scenes. It runs once in an NPC's life, either from HandleKilled or, for one
// removed alive, from PrepareForRemoval without the death output.
void CAI_BaseNPC::CleanupOnDeath(CBaseEntity *killer, bool fireDeathOutput)
{
	if (m_bDidDeathCleanup)
	{
		DevMsg("Unexpected double-death-cleanup\n");
		return;
	}
	// Set before the output fires, so that a removal triggered by it does not clean up a second
	// time.
	m_bDidDeathCleanup = true;
	if (m_NPCState == NPC_STATE_SCRIPT)
	{
		if (CAI_ScriptedSequence *script = NpcScript(this))
			script->CancelGroup();
	}
	if (CAI_Hint *hint = HintNode())
	{
		hint->ReleaseLock(0.0f);
		SetHintNode(nullptr);
	}
	if (fireDeathOutput)
		m_OnDeath.FireWithoutValue(killer, this);
	// Must come before m_pSquad is cleared; VacateSquadSlot needs the squad to give the slot back.
	VacateSquadSlot();
	if (CAI_Squad *squad = m_pSquad)
	{
		// An NPC killed before it knew of any threat tells its squad where
		// it died: a first-hand sighting of the killer goes to the squad.
		if (m_NPCState == NPC_STATE_IDLE && killer && m_pEnemies && !m_pEnemies->DangerEntry())
			RecordEnemySighting(killer, CurrentAbsOrigin(), this);
		// The squad lets the member go and tells the rest.
		squad->RemoveMember(this, true);
	}
	m_pSquad = nullptr;
	// Scenes do not wait for a dead actor. (A level being torn down may have
	// no scene manager left; none is made for this.)
	if (CSceneManager *manager = ExistingSceneManager())
		manager->CancelActorScenes(this, false, false, nullptr);
}

bool CAI_BaseNPC::CorpseShouldFade()
{
	return (m_spawnflags & SF_NPC_FADE_CORPSE) != 0;
}

// Looks every 0.1 s whether the corpse has landed. Once it has, the thinking stops and the
// collision box is fitted to the lying sequence. If the sequence has no box, the old bounds stay.
void CAI_BaseNPC::CorpseFallThink()
{
	if (!(m_fFlags & FL_ONGROUND))
	{
		ScheduleThink(Now() + 0.1f);
		return;
	}
	SetThinkContext(nullptr, 0.0f, nullptr);
	Vector mins, maxs;
	if (!SequenceBox(m_nSequence, mins, maxs))
		return;
	// The box turned by the yaw: the corners' extremes.
	const float yaw = GetLocalAngles().y * (3.14159265f / 180.0f);
	const float c = std::cos(yaw), s = std::sin(yaw);
	Vector lo(FLT_MAX, FLT_MAX, mins.z), hi(-FLT_MAX, -FLT_MAX, maxs.z);
	for (int i = 0; i < 4; ++i)
	{
		// The two low bits of i choose the corner: 0 is (min, min), 1 is (max, min), 2 is (min,
		// max) and 3 is (max, max). At a yaw of 90 degrees a box with x from -10 to 30 and y from
		// -5 to 5 becomes x from -5 to 5 and y from -10 to 30. Height does not change, because
		// only the yaw is applied.
		const float x = (i & 1) ? maxs.x : mins.x;
		const float y = (i & 2) ? maxs.y : mins.y;
		const float rx = x * c - y * s;
		const float ry = x * s + y * c;
		lo.x = rx < lo.x ? rx : lo.x;
		lo.y = ry < lo.y ? ry : lo.y;
		hi.x = rx > hi.x ? rx : hi.x;
		hi.y = ry > hi.y ? ry : hi.y;
	}
	SetCollisionBounds(lo, hi);
}

void CAI_BaseNPC::PrepareForRemoval()
{
	if (!m_bDidDeathCleanup)
	{
		if (m_NPCState == NPC_STATE_DEAD)
			DevMsg("May not have cleaned up on NPC death\n");
		CleanupOnDeath(nullptr, false);
	}
	// A talking NPC gives back the talk token it holds while it is whole: at
	// level shutdown its expresser is destroyed with it, and must find
	// nothing to resolve then.
	if (CAI_Expresser *expresser = GetExpresser())
		expresser->ReleaseTalkToken();
	BaseClass::PrepareForRemoval();
}

// ---------------------------------------------------------------------------
// Entity answers.

Vector CAI_BaseNPC::AutoAimCentre()
{
	return GetAimPointBody(CurrentAbsOrigin(), false);
}

bool CAI_BaseNPC::IsMovingNow()
{
	return m_pNavigator && m_pNavigator->IsGoalActive();
}

// Also refuses the entity the current path leads to, so an NPC does not climb onto the thing it is
// walking to.
bool CAI_BaseNPC::MayStandOn(CBaseEntity *surface)
{
	if (surface && (surface->GetEngineFlags() & EFL_DONTWALKON))
		return false;
	if (surface && m_pNavigator && m_pNavigator->HasActiveRoute() && m_pNavigator->PathTargetEntity() == surface)
		return false;
	return BaseClass::MayStandOn(surface);
}


bool CAI_BaseNPC::CanDodgeNow()
{
	if (m_NPCState != NPC_STATE_IDLE && m_NPCState != NPC_STATE_ALERT && m_NPCState != NPC_STATE_COMBAT)
		return false;
	return m_flNextDodgeTime <= Now();
}

void CAI_BaseNPC::PlayPainSoundPlain()
{
	PlayPainSound(CTakeDamageInfo());
}

// Combines the NPC's own abilities with those of the weapon in its hand, so the answer can change
// when the weapon does. Ask each time rather than keeping the result.
int CAI_BaseNPC::CapabilityBits()
{
	int bits = m_afCapability;
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		bits |= weapon->GetAICapabilities();
	return bits;
}

float CAI_BaseNPC::TimeToGoal()
{
	return m_pNavigator ? m_pNavigator->RemainingTime() : 0.0f;
}

// Grows with the body: a hull 32 units wide gives a tolerance of 64.
float CAI_BaseNPC::DefaultGoalTolerance()
{
	return 2.0f * AI_HullWidth(GetHullType());
}

// This and the three methods below pass straight to the motor and need it to exist, so they may be
// called only after BuildComponents has succeeded.
void CAI_BaseNPC::AddFacingTargetEntity(CBaseEntity *entity, float importance, float duration, float ramp)
{
	m_pMotor->AddFacingTargetEntity(entity, importance, duration, ramp);
}

void CAI_BaseNPC::AddFacingTargetEntityPos(CBaseEntity *entity, const Vector &position, float importance,
	float duration, float ramp)
{
	m_pMotor->AddFacingTargetEntityPos(entity, position, importance, duration, ramp);
}

void CAI_BaseNPC::AddFacingTargetPos(const Vector &position, float importance, float duration, float ramp)
{
	m_pMotor->AddFacingTargetPos(position, importance, duration, ramp);
}

float CAI_BaseNPC::QueuedFacingDirection(Vector &direction)
{
	return m_pMotor->QueuedFacingDirection(direction);
}

// The null left behind is what the destructor and the m_pEnemies tests elsewhere rely on.
void CAI_BaseNPC::DeleteEnemyMemory()
{
	delete m_pEnemies;
	m_pEnemies = nullptr;
}

const char *CAI_BaseNPC::SquadSlotIdName(int slotId)
{
	return g_AI_SquadSlotNamespace.IdToSymbol(slotId);
}

namespace
{
// The squad's slot bit of a slot id (global ids count from the first).
int SquadSlotBit(int slotId)
{
	// Smaller numbers are taken as squad slots already and returned unchanged.
	return slotId >= GLOBAL_IDS_BASE ? slotId - GLOBAL_IDS_BASE : slotId;
}
} // namespace

// -1 means that no slot is held, so calling this twice does no harm. The slot is given back under
// the current enemy, the same key OccupySquadSlotRange uses.
void CAI_BaseNPC::VacateSquadSlot()
{
	if (m_pSquad && m_iMySquadSlot != -1)
		m_pSquad->VacateHeldSlot(GetEnemy(), SquadSlotBit(m_iMySquadSlot));
	m_iMySquadSlot = -1;
}

// Tries to hold one of the slots from first to last against the current enemy. The squad counts
// slots from 0 while m_iMySquadSlot keeps the global id, so the number is converted both ways:
// GLOBAL_IDS_BASE + 3 goes in as 3 and is stored as GLOBAL_IDS_BASE + 3 again. Without a squad the
// answer is true, but no slot is recorded.
bool CAI_BaseNPC::OccupySquadSlotRange(int first, int last)
{
	// Without a squad every slot is free.
	if (!m_pSquad)
		return true;
	int held = m_iMySquadSlot == -1 ? -1 : SquadSlotBit(m_iMySquadSlot);
	const bool holds = m_pSquad->OccupySlotInRange(GetEnemy(), SquadSlotBit(first), SquadSlotBit(last), &held);
	// Stored whether or not the attempt succeeded, since the squad may have changed the slot held
	// through the pointer.
	m_iMySquadSlot = held == -1 ? -1 : held + GLOBAL_IDS_BASE;
	return holds;
}
