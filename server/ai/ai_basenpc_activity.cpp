// Activities and sequences: the requested (ideal) activity resolved through
// the weapon's and the NPC's activity maps into an activity the model can
// play and a sequence, the transitions toward it, the eye offset that
// follows it, animation-driven movement, and the holster and draw gestures.
#include <cmath>

#include "engine/ienginetrace.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/propdoor.h"
#include "server/player/basecombatweapon.h"
#include "server/scenes/scriptedsequence.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/utlvector.h"

namespace
{
const char *ActivityName(int activity)
{
	// Every name here ends up in a "%s" of a debug message, where a null pointer would be
	// undefined behaviour, so an unnamed activity prints as an empty string.
	const char *name = ActivityNameForIndex(activity);
	return name ? name : "";
}

// The last "no sequence" warning: its NPC, activity and time.
CAI_BaseNPC *s_pLastMissingNpc = nullptr;
int s_nLastMissingActivity = ACT_INVALID;
float s_flLastMissingTime = -1.0f;

// The weapon-required activities already reported missing.
CUtlVector<int> &ReportedWeaponActivities()
{
	// Built on first use and shared by all NPCs, so an activity is reported once in total, not
	// once per NPC or per weapon.
	static CUtlVector<int> reported;
	return reported;
}
} // namespace

// ---------------------------------------------------------------------------
// Resolution.

int CAI_BaseNPC::ResolveActivity(int activity, int *weaponActivity)
{
	// Finds an activity the model can play by running the NPC's map and then the weapon's until
	// the result settles, then falls back step by step when the model has no sequence for it. The
	// optional weaponActivity receives only the direct weapon mapping of the request.
	bool required = false;
	const int mappedForWeapon = MapActivityForWeapon(activity, &required);
	if (weaponActivity)
		*weaponActivity = mappedForWeapon;

	int last = activity;
	int base = activity;
	int mapped = activity;
	required = false;
	// A mapping can open the way to another one, so the pair of maps is repeated until a pass
	// gives back what it was given. Five passes bound the loop in case two maps keep undoing each
	// other.
	for (int pass = 0; pass < 5; ++pass)
	{
		const int current = MapActivityForNPC(last);
		// base remembers the last activity the NPC's map produced, before the weapon's map touched
		// it; it is the first fallback below.
		if (current != last)
			base = current;
		bool passRequired = false;
		mapped = MapActivityForWeapon(current, &passRequired);
		required = passRequired;
		if (mapped == last)
			break;
		last = mapped;
	}

	// This activity takes its sequence by name in ResolveActivityToSequence, so a missing sequence
	// for the activity itself must not send it into the fallbacks.
	if (mapped == ACT_SCRIPT_CUSTOM_MOVE)
		return mapped;
	if (SelectWeightedSequence(mapped) != -1)
		return mapped;

	if (required && ReportedWeaponActivities().Find(mapped) == -1)
	{
		CBaseCombatWeapon *weapon = ActiveWeapon();
		DevWarning("%s missing activity \"%s\" needed by weapon\"%s\"\n", GetClassname(), ActivityName(mapped),
			weapon ? weapon->GetClassname() : "");
		ReportedWeaponActivities().AddToTail(mapped);
	}

	// The weapon's variant has no sequence, but the NPC's own choice does: the posture survives
	// and only the weapon-specific pose is lost.
	if (base != mapped && SelectWeightedSequence(base) != -1)
		return base;
	if (mappedForWeapon != base && SelectWeightedSequence(mappedForWeapon) != -1)
		return activity;
	if (activity != mappedForWeapon && SelectWeightedSequence(activity) != -1)
		return activity;
	// Walk and run stand in for each other here without a sequence check; the caller still has to
	// cope with a result that has none.
	if (activity == ACT_RUN)
		return ACT_WALK;
	if (activity == ACT_WALK)
		return ACT_RUN;
	return activity;
}

int CAI_BaseNPC::SelectWeightedSequence(int activity)
{
	// Mostly the activity asked for last: its list is looked at first.
	int slot = m_nLastKeptActivity;
	// Each kept slot belongs to one activity. A hit on the last used slot skips the search;
	// otherwise all slots are scanned before one is given up.
	if (m_KeptActivitySequences[slot].m_nActivity != activity)
	{
		slot = -1;
		for (int i = 0; i < kKeptActivities && slot < 0; ++i)
		{
			if (m_KeptActivitySequences[i].m_nActivity == activity)
				slot = i;
		}
		if (slot < 0)
		{
			// Slots are replaced in turn, and the turn advances only on a miss. With three slots
			// the misses would take 0, 1, 2 and then 0 again, however often slot 0 had been hit in
			// between.
			slot = m_nNextKeptActivity;
			m_nNextKeptActivity = (m_nNextKeptActivity + 1) % kKeptActivities;
		}
	}
	m_nLastKeptActivity = slot;
	return SelectWeightedSequenceListed(StudioHeader(), activity, m_nSequence, m_KeptActivitySequences[slot]);
}

void CAI_BaseNPC::ResolveActivityToSequence(int activity, int &sequence, int &translated, int &weaponActivity)
{
	// Fills in the sequence, the translated activity and the weapon activity for a request. The
	// sequence is never left at -1: when every fallback fails it becomes 0, so callers can play it
	// without a check.
	sequence = -1;
	translated = ResolveActivity(activity, &weaponActivity);
	// The request is tested, not the translated activity. A scripted move looks its sequence up by
	// name and falls back to walking when the name is unset or unknown.
	if (activity == ACT_SCRIPT_CUSTOM_MOVE)
	{
		if (m_iszSceneCustomMoveSeq)
		{
			sequence = FindSequenceByName(m_iszSceneCustomMoveSeq);
			if (sequence == -1)
				Warning("SCRIPT_CUSTOM_MOVE: %s failed scripted custom move. Has no sequence called: %s\n",
					GetClassname(), m_iszSceneCustomMoveSeq);
		}
		if (sequence == -1)
			sequence = SelectWeightedSequence(ACT_WALK);
	}
	else
	{
		sequence = SelectWeightedSequence(translated);
		if (sequence == -1)
		{
			const float now = Now();
			// One record serves all NPCs, and a match on either the NPC or the activity keeps the
			// warning quiet for five seconds. After a warning at 10.0, another NPC missing the
			// same activity at 12.0 stays silent; the silent case does not renew the time, so at
			// 15.0 it prints again.
			if (!((s_pLastMissingNpc == this || s_nLastMissingActivity == translated) &&
					now - s_flLastMissingTime < 5.0f))
			{
				DevWarning("%s has no sequence for act:%s\n", GetClassname(), ActivityName(translated));
				s_pLastMissingNpc = this;
				s_nLastMissingActivity = translated;
				s_flLastMissingTime = now;
			}
			// translated changes together with the sequence, so that the eye offset and the stored
			// activity describe what is really played.
			if (translated == ACT_RUN)
			{
				translated = ACT_WALK;
				sequence = SelectWeightedSequence(translated);
			}
		}
	}
	if (sequence == -1)
		sequence = 0;
}

// ---------------------------------------------------------------------------
// Requests.

void CAI_BaseNPC::SetIdealActivity(int activity)
{
	// ACT_TRANSITION is a state that MaintainActivity enters on its way to the ideal activity. As
	// a goal of its own it would overwrite the activity the transition is leading to.
	if (activity == ACT_TRANSITION)
		return;
	if (ai_sequence_debug.GetInt() != 0 && IsSelected())
		DevMsg("SetIdealActivity : %s: %s -> %s\n", GetClassname(), ActivityName(m_IdealActivity),
			ActivityName(activity));
	if (activity == ACT_RESET)
	{
		SetActivity(ACT_RESET);
		return;
	}
	// Only the goal is stored here; the playing sequence changes when MaintainActivity acts on it.
	// ACT_DO_NOT_DISTURB is stored unresolved, and MaintainActivity leaves the current sequence
	// alone while it is set.
	m_IdealActivity = activity;
	if (activity != ACT_DO_NOT_DISTURB && StudioHeader())
		ResolveActivityToSequence(m_IdealActivity, m_nIdealSequence, m_IdealTranslatedActivity,
			m_IdealWeaponActivity);
}

void CAI_BaseNPC::SetActivity(int activity)
{
	// Asking for the current activity does not restart it. To force a restart, set ACT_RESET
	// first: it changes m_Activity without touching the sequence, so the next request differs and
	// goes through.
	if (activity == m_Activity)
		return;
	// A running transition is not cut short by a direct request; only ACT_RESET, or an ideal of
	// ACT_DO_NOT_DISTURB, lets one through.
	if (activity != ACT_RESET && m_Activity == ACT_TRANSITION && m_IdealActivity != ACT_DO_NOT_DISTURB)
		return;
	if (ai_sequence_debug.GetInt() != 0 && IsSelected())
		DevMsg("SetActivity : %s: %s -> %s\n", GetClassname(), ActivityName(m_Activity), ActivityName(activity));
	if (!StudioHeader())
	{
		// Without a model only the request is kept.
		m_IdealActivity = activity;
		m_Activity = activity;
		return;
	}
	m_IdealActivity = activity;
	if (activity == ACT_RESET)
	{
		m_Activity = ACT_RESET;
		return;
	}
	// Unlike SetIdealActivity, this plays the result at once, with no transition sequence in
	// between.
	ResolveActivityToSequence(m_IdealActivity, m_nIdealSequence, m_IdealTranslatedActivity, m_IdealWeaponActivity);
	SetActivityAndSequence(m_IdealActivity, m_nIdealSequence, m_IdealTranslatedActivity, m_IdealWeaponActivity);
}

void CAI_BaseNPC::SetActivityAndSequence(int activity, int sequence, int translated, int weaponActivity)
{
	m_translatedActivity = translated;
	if (ai_sequence_debug.GetInt() != 0 && IsSelected())
		DevMsg("SetActivityAndSequence : %s: %s:%s -> %s:%s / %s:%s\n", GetClassname(), ActivityName(m_Activity),
			SequenceName(m_nSequence), ActivityName(activity), SequenceName(sequence), ActivityName(translated),
			ActivityName(weaponActivity));

	if (sequence < 0)
	{
		ResetSequence(0);
	}
	else
	{
		// A looping sequence that is asked for again keeps its cycle and runs on without a jump,
		// while a non-looping one has to start over or it would stay on its last frame.
		if (sequence != m_nSequence || !m_bSequenceLoops)
		{
			// Between two movement activities, such as walk and run, the cycle is kept so that the
			// stride carries on. m_Activity must still hold the old activity here.
			if (!(IsMovementActivity(m_Activity) && IsMovementActivity(activity)))
				StoreCycle(0.0f);
		}
		ResetSequence(sequence);
		// The weapon's own activity follows with the NPC weapons.
	}

	AssignViewOffset(EyeOffset(translated));
	// OnChangeActivity runs before m_Activity is overwritten, so it can still compare the old
	// activity with the new one.
	if (activity != m_Activity)
		OnChangeActivity(activity);
	m_Activity = activity;
	// The turning speed may depend on the activity, so it is worked out only after m_Activity is
	// up to date.
	if (m_pMotor)
		m_pMotor->RecalculateYawSpeed();
}

// Moves the playing sequence one step toward the ideal one, and has to be called repeatedly: a
// transition may take several sequences, each started by a later call.
void CAI_BaseNPC::MaintainActivity()
{
	if (m_lifeState == LIFE_DEAD)
		return;
	// In a script the sequence is left alone, except that a transition already under way may
	// finish.
	if (m_NPCState == NPC_STATE_SCRIPT && m_Activity != ACT_TRANSITION)
		return;
	if (m_IdealActivity == ACT_DO_NOT_DISTURB || !StudioHeader())
		return;
	// Both must match: the same activity can resolve to another sequence after a change of weapon
	// or posture.
	if (m_Activity == m_IdealActivity && m_nSequence == m_nIdealSequence)
		return;

	if (ai_sequence_debug.GetInt() != 0 && IsSelected())
		DevMsg("MaintainActivity %s : %s:%s -> %s:%s\n", GetClassname(), ActivityName(m_Activity),
			SequenceName(m_nSequence), ActivityName(m_IdealActivity), SequenceName(m_nIdealSequence));

	// Outside a transition the goal is resolved afresh, since weapon, crouch or cover may have
	// changed. During one, the ideal sequence stays fixed and nothing happens until the current
	// sequence has ended.
	if (m_Activity != ACT_TRANSITION)
		ResolveActivityToSequence(m_IdealActivity, m_nIdealSequence, m_IdealTranslatedActivity,
			m_IdealWeaponActivity);
	else if (!m_bSequenceFinished)
		return;

	// Suppose sequence 4 plays, 9 is ideal and the answer is 7. Then 7 plays as ACT_TRANSITION,
	// and when it ends the question is asked again from 7; an answer of 9 ends the transition in
	// the ideal activity.
	const int next = TransitionToSequence(m_nSequence, m_nIdealSequence);
	if (next == -1)
	{
		SetActivity(m_IdealActivity);
	}
	else if (next == m_nIdealSequence)
	{
		SetActivityAndSequence(m_IdealActivity, next, m_IdealTranslatedActivity, m_IdealWeaponActivity);
	}
	else
	{
		const int own = ActivityOfSequence(next);
		// A transition sequence need not carry an activity of its own. When it does, resolving it
		// gives an eye offset that fits the posture shown.
		int translated = ACT_TRANSITION, weaponActivity = ACT_TRANSITION;
		if (own != ACT_INVALID)
			translated = ResolveActivity(own, &weaponActivity);
		SetActivityAndSequence(ACT_TRANSITION, next, translated, weaponActivity);
	}
}

bool CAI_BaseNPC::IsActivityDone()
{
	// The end of a transition sequence does not count, because that sequence is not the ideal one.
	return m_bSequenceFinished && m_nSequence == m_nIdealSequence;
}

// Plays a sequence directly: neither the current nor the ideal activity is changed, so
// MaintainActivity may later replace it.
void CAI_BaseNPC::SetSequenceByIndex(int sequence)
{
	if (sequence < 0)
	{
		DevWarning(2, "%s invalid sequence requested\n", GetClassname());
		sequence = 0;
	}
	if (sequence != m_nSequence || !m_bSequenceLoops)
		StoreCycle(0.0f);
	ResetSequence(sequence);
	if (m_pMotor)
		m_pMotor->RecalculateYawSpeed();
}

void CAI_BaseNPC::SetSequenceByName(const char *name)
{
	const int sequence = FindSequenceByName(name);
	if (sequence == -1)
	{
		DevWarning(2, "%s has no sequence to match request\n", GetClassname());
		SetSequenceByIndex(0);
		return;
	}
	SetSequenceByIndex(sequence);
}

// ---------------------------------------------------------------------------
// Animation-driven movement.

CBaseEntity *CAI_BaseNPC::NavigationTargetEntity()
{
	if (!m_pNavigator)
		return nullptr;
	if (m_pNavigator->GetGoalType() == GOALTYPE_ENEMY)
		return GetEnemy();
	if (m_pNavigator->GetGoalType() == GOALTYPE_TARGETENT)
		return TargetEntity();
	return nullptr;
}

float CAI_BaseNPC::StepHeightScale()
{
	// The handle gives null once the ground entity is gone, which brings the scale back to 1.
	CBaseEntity *ground = m_pNavigator ? m_pNavigator->m_hBigStepGroundEnt.Get() : nullptr;
	if (!ground)
		return 1.0f;
	return ground->IsPlayerClass() ? 10.0f : 2.6f;
}

void CAI_BaseNPC::OpenDoorAndWait(CBaseEntity *door)
{
	if (!door)
		return;
	if (CBasePropDoor *propDoor = dynamic_cast<CBasePropDoor *>(door))
	{
		propDoor->OpenForNpc(this);
		// Movement waits until the door has had time to open. Other entities are merely used, with
		// no wait set.
		m_flMoveWaitFinished = gpGlobals->m_flCurTime + propDoor->OpeningDuration();
		return;
	}
	door->ReceiveUse(this, this, USE_ON, 0.0f);
}

bool CAI_BaseNPC::AutoMovement(CBaseEntity *target, AI_MoveTrace_t *trace)
{
	return AutoMovement(AnimTimeInterval(), target, trace);
}

bool CAI_BaseNPC::AutoMovement(float interval, CBaseEntity *target, AI_MoveTrace_t *trace)
{
	// Nothing to move counts as success; it also keeps the division by interval below away from
	// zero.
	if (interval <= 0.0f)
		return true;
	m_ScheduleState.bTaskRanAutomovement = true;
	bool finished = false;
	Vector newOrigin;
	QAngle newAngles;
	if (!IntervalMovement(interval, finished, newOrigin, newAngles))
		return false;
	// The script corrects the destination before any move is made, so the motor and the velocity
	// both work from the corrected point.
	if (CAI_ScriptedSequence *script = NpcScript(this))
		script->AdjustAutoMovement(newOrigin);

	if (m_MoveType == MOVETYPE_STEP)
	{
		if (!(m_fFlags & FL_FLY))
		{
			if (!m_pMotor)
				return false;
			AI_MoveTrace_t localTrace;
			// On the ground the motor makes the move and may refuse it. Without an explicit
			// target, the entity being navigated to is passed instead.
			const int result = m_pMotor->MoveGroundStep(newOrigin, target ? target : NavigationTargetEntity(),
				newAngles.y, false, true, trace ? trace : &localTrace);
			return result == MOTOR_SUCCESS;
		}
		// A flying stepper is placed at the animated position directly, without going through the
		// motor.
		AssignLocalOrigin(newOrigin);
		AssignLocalAngles(newAngles);
		return true;
	}
	if (m_MoveType == MOVETYPE_FLY)
	{
		// The displacement becomes a velocity: 5 units in 0.1 seconds gives 50 units per second.
		// The animated angles are not applied for this move type.
		AssignLocalVelocity((newOrigin - GetLocalOrigin()) * (1.0f / interval));
		return true;
	}
	return false;
}

// ---------------------------------------------------------------------------
// The NPC's activity map, the eye offset, crouching.

int CAI_BaseNPC::MapActivityForNPC(int activity)
{
	if (IsCrouchingNow())
	{
		// These replacements come before the cover rules, so a crouching NPC's idle and reload no
		// longer match the ACT_IDLE and ACT_RELOAD tests below.
		if (activity == ACT_RANGE_ATTACK1)
			activity = ACT_RANGE_ATTACK1_LOW;
		else if (activity == ACT_RELOAD)
			activity = ACT_RELOAD_LOW;
		else if (activity == ACT_IDLE)
			activity = ACT_CROUCHIDLE;
	}
	if (!(CapabilityBits() & bits_CAP_DUCK))
		return activity;
	if (activity == ACT_RELOAD)
		return HintCombatActivity(HintNode());
	if (activity == ACT_COVER || (activity == ACT_IDLE && (m_afMemory & bits_MEMORY_INCOVER)))
	{
		const int posture = HintPostureClass(HintNode());
		// A posture the model cannot play gives way to plain idle.
		return SelectWeightedSequence(posture) != -1 ? posture : ACT_IDLE;
	}
	return activity;
}

int CAI_BaseNPC::HintPostureClass(CAI_Hint *hint)
{
	if (hint && hint->HintType() == 100)
		return ACT_COVER_MED;
	if (hint && hint->HintType() == 101)
		return ACT_COVER_LOW;
	return ACT_COVER;
}

int CAI_BaseNPC::HintCombatActivity(CAI_Hint *hint)
{
	// A low reload needs a hint of a cover type, an enemy to hide from and a sequence for it; if
	// one is lacking, the NPC reloads standing.
	if (!hint || !GetEnemy() || (hint->HintType() != 100 && hint->HintType() != 101) ||
		SelectWeightedSequence(ACT_RELOAD_LOW) == -1)
		return ACT_RELOAD;
	CTraceResult trace;
	// The line runs from the crouched eye height to the enemy's eyes, and a fraction below 1 means
	// something stops it, so crouching hides the NPC. EyeOffset resolves its activity through
	// MapActivityForNPC; ACT_RELOAD_LOW passes that unchanged, whereas ACT_RELOAD would lead
	// straight back here.
	AI_TraceLOS(GetLocalOrigin() + EyeOffset(ACT_RELOAD_LOW), GetEnemy()->GetEyePoint(), this, &trace);
	return trace.m_flFraction != 1.0f ? ACT_RELOAD_LOW : ACT_RELOAD;
}

bool CAI_BaseNPC::IsCrouchActivity(int activity)
{
	// The activity is resolved first, so a standing request that cover or weapon turns into a low
	// one also counts as crouched.
	const int resolved = ResolveActivity(activity);
	return resolved == ACT_COVER_LOW || resolved == ACT_RELOAD_LOW || resolved == ACT_COVER_PISTOL_LOW ||
		   resolved == ACT_COVER_SMG1_LOW || resolved == ACT_RELOAD_SMG1_LOW;
}

Vector CAI_BaseNPC::EyeOffset(int activity)
{
	if (((CapabilityBits() & bits_CAP_DUCK) && IsCrouchActivity(activity)) || IsCrouchingNow())
		return CrouchViewOffsetA();
	return m_vDefaultEyeOffset;
}

void CAI_BaseNPC::OnChangeActivity(int newActivity)
{
	// Walking or running upright ends a crouch, which also stops MapActivityForNPC from choosing
	// the low variants.
	if (newActivity == ACT_WALK || newActivity == ACT_RUN || newActivity == ACT_RUN_AIM)
		EndCrouch();
}

void CAI_BaseNPC::HandleFailedStop()
{
	extern ConVar ai_debug_nav;
	if (ai_debug_nav.GetInt() != 0)
		PrintDebugLine(this, "[Nav] NPC %s failed to stop properly, slamming activity\n", GetDebugLabel(this));
	// A stopping path is tried first; only without one is the stopped activity requested outright.
	if (m_pNavigator && m_pNavigator->UseStoppingPath())
		return;
	SetIdealActivity(StoppedActivity());
}

// ---------------------------------------------------------------------------
// Weapon-state requests and the holster and draw gestures.

void CAI_BaseNPC::PrescheduleThink()
{
	if (!(CapabilityBits() & bits_CAP_USE_WEAPONS))
		return;
	// Requests 1 and 2 holster and 3 draws. The gestures answer with 4 or 5, which this test lets
	// pass, so a request that was carried out is not repeated on the next think.
	if (m_iDesiredWeaponState != 1 && m_iDesiredWeaponState != 2 && m_iDesiredWeaponState != 3)
		return;
	if (!IsAliveForAI() || m_bInAScript)
	{
		m_iDesiredWeaponState = 0;
		return;
	}
	// The request is kept during an attack and tried again on later thinks.
	if (IsCurrentSchedule(SCHED_MELEE_ATTACK1) || IsCurrentSchedule(SCHED_MELEE_ATTACK2) ||
		IsCurrentSchedule(SCHED_RANGE_ATTACK1) || IsCurrentSchedule(SCHED_RANGE_ATTACK2))
		return;
	if (m_iDesiredWeaponState == 3)
		StartUnholsterGesture();
	else
		StartHolsterGesture();
}

int CAI_BaseNPC::StartHolsterGesture()
{
	CBaseCombatWeapon *weapon = ActiveWeapon();
	if (!weapon || (weapon->m_fEffects & EF_NODRAW))
		return -1;
	// A gesture already playing is returned as it is, rather than stacking a second layer.
	const int existing = FindLayerOfActivity(ACT_DISARM);
	if (existing != -1)
		return existing;
	const int layer = AddGesture(ACT_DISARM, true);
	if (layer == -1)
		return -1;
	// Firing is held back for the gesture plus half a second: a 1.2 second gesture delays the next
	// shot by 1.7 seconds.
	m_ShotRegulator.DelayNextShot(Now() + LayerDuration(layer) + 0.5f);
	m_iDesiredWeaponState = m_iDesiredWeaponState == 2 ? 5 : 4;
	ClearConditionBit(COND_LOW_PRIMARY_AMMO);
	ClearConditionBit(COND_NO_PRIMARY_AMMO);
	ClearConditionBit(COND_NO_SECONDARY_AMMO);
	return layer;
}

int CAI_BaseNPC::StartUnholsterGesture()
{
	CBaseCombatWeapon *active = ActiveWeapon();
	if (active && !(active->m_fEffects & EF_NODRAW))
		return -1;
	const int existing = FindLayerOfActivity(ACT_ARM);
	if (existing != -1)
		return existing;
	CBaseCombatWeapon *weapon = nullptr;
	// The first occupied slot wins, whichever weapon was active before.
	for (int i = 0; i < MAX_WEAPONS && !weapon; ++i)
		weapon = WeaponAt(i);
	if (!weapon)
		return -1;
	SetActiveWeapon(weapon);
	const int layer = AddGesture(ACT_ARM, true);
	if (layer != -1)
	{
		m_ShotRegulator.DelayNextShot(Now() + LayerDuration(layer) + 0.5f);
		m_iDesiredWeaponState = 4;
	}
	// The clip is filled even when no gesture layer was free. The ammo conditions cleared below
	// would otherwise still describe the clip before this refill.
	if (weapon->UsesPrimaryClip())
		weapon->m_iClip1 = weapon->GetClipSize();
	ClearConditionBit(COND_LOW_PRIMARY_AMMO);
	ClearConditionBit(COND_NO_PRIMARY_AMMO);
	ClearConditionBit(COND_NO_SECONDARY_AMMO);
	return layer;
}
