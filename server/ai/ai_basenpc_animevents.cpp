// The animation events every NPC understands: script notices, sounds and
// sentences, weapon handling (holster, draw, drop, pick-up, reload),
// gestures, and the dynamic-interaction events. The number is looked at
// first; named events (type bits 0x400 and 0x1) that the numbered table does
// not take reach the named table. Weapon events and events of the weapon's
// model go to the active weapon, the rest to the animated base.
#include <cstdlib>

#include "engine/studio.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/animation/animeventregistry.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/player/weaponinfo.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/player/basecombatweapon.h"
#include "server/scenes/scriptedsequence.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

namespace
{
// Numbered events.
enum
{
	kEventIgnored28 = 28,
	kEventScriptDead = 1000,
	kEventScriptNoInterrupt = 1001,
	kEventScriptAllowInterrupt = 1002,
	kEventScriptFireOutput = 1003,
	kEventScriptSound = 1004,
	kEventScriptSentence = 1005,
	kEventScriptInvisible = 1008,
	kEventScriptSentenceRandom = 1009,
	kEventScriptRevive = 1010,
	kEventBodygroup1 = 1020,
	kEventBodygroup2 = 1021,
	kEventBodygroup3 = 1022,
	kEventFireInput = 1100,
	kEventBodyDropLight = 2001,
	kEventBodyDropHeavy = 2002,
	kEventSwishSound = 2010,
	kEvent180Turn = 2020,
	kEventItemPickup = 2040,
	kEventWeaponDrop = 2041,
	kEventWeaponSequenceName = 2042,
	kEventWeaponSequenceNumber = 2043,
	kEventWeaponActivity = 2044,
	kEventIgnored2050 = 2050,
	kEventIgnored2051 = 2051,
	kEventOpenDoor = 2060,
	kEventReloadWithSound = 3015,
	kEventReloadSound = 3017,
	kEventReload = 3018,
};

// The shared named events, by their registry numbers.
enum
{
	AE_NPC_LEFTFOOT = 1,
	AE_NPC_RIGHTFOOT = 2,
	AE_NPC_BODYDROP_HEAVY = 4,
	AE_NPC_WEAPON_DROP = 8,
	AE_NPC_WEAPON_SET_ACTIVITY = 11,
	AE_NPC_HOLSTER = 12,
	AE_NPC_DRAW = 13,
	AE_NPC_RAGDOLL = 25,
	AE_NPC_ADDGESTURE = 26,
	AE_NPC_RESTARTGESTURE = 27,
	AE_NPC_HURT_INTERACTION_PARTNER = 29,
	AE_NPC_SET_INTERACTION_CANTDIE = 30,
};

// The event's own weapon-event type bit.
const int kEventTypeWeapon = 0x8;

// Null option text becomes an empty string here, so the handlers can test options[0] or call atoi
// without a null check of their own.
const char *Options(AnimEvent *event)
{
	return event->m_pOptions ? event->m_pOptions : "";
}
} // namespace

// An event passes through up to three stages. The numbered switch and then the named switch
// consume what they recognise by returning, even when a condition inside the case made them do
// nothing. Only a default case lets the event go on to the routing at the end, which picks either
// the weapon or the base class.
void CAI_BaseNPC::OnAnimEvent(AnimEvent *event)
{
	CAI_ScriptedSequence *script = NpcScript(this);
	const char *options = Options(event);
	CBaseCombatWeapon *weapon = ActiveWeapon();

	switch (event->m_nEvent)
	{
	case kEventIgnored28:
	case kEventIgnored2050:
	case kEventIgnored2051:
		return;
	case kEventScriptDead:
		// Outside the script state the event is still consumed, but life state and health stay as
		// they are. The revive event below follows the same rule and restores full health.
		if (m_NPCState == NPC_STATE_SCRIPT)
		{
			m_lifeState = LIFE_DYING;
			StoreHealth(0);
		}
		return;
	case kEventScriptRevive:
		if (m_NPCState == NPC_STATE_SCRIPT)
		{
			m_lifeState = LIFE_ALIVE;
			StoreHealth(m_iMaxHealth);
		}
		return;
	case kEventScriptNoInterrupt:
	case kEventScriptAllowInterrupt:
		// A script flagged SF_SCRIPT_NOINTERRUPT keeps its own setting, so neither event can
		// change it. Otherwise both events share the call, and the comparison yields true for 1002
		// and false for 1001.
		if (script && !(script->m_spawnflags & SF_SCRIPT_NOINTERRUPT))
			script->SetInterruptAllowed(event->m_nEvent == kEventScriptAllowInterrupt);
		return;
	case kEventScriptFireOutput:
		if (script)
			script->FireScriptEventOutput(std::atoi(options));
		return;
	case kEventScriptSound:
	case kEventScriptInvisible:
		EmitSound(options);
		return;
	case kEventScriptSentence:
		PlaySentenceOrSound(options, 1.0f, 80, 0);
		return;
	case kEventScriptSentenceRandom:
		// The range includes both ends, so the draw is 0, 1 or 2 and the sentence plays on two
		// draws out of three.
		if (RandomInt(0, 2) != 0)
			PlaySentenceOrSound(options, 1.0f, 80, 0);
		return;
	case kEventBodygroup1:
	case kEventBodygroup2:
	case kEventBodygroup3:
		DevMsg("Bodygroup!\n");
		return;
	case kEventFireInput:
	{
		// The input named by the options is sent to the NPC itself, with the NPC as both entity
		// arguments and an empty value, so the animation cannot pass a parameter.
		variant_t empty;
		ReceiveInput(options, this, this, empty, 0);
		return;
	}
	case kEventBodyDropLight:
		if (m_fFlags & FL_ONGROUND)
			EmitSound("AI_BaseNPC.BodyDrop_Light");
		return;
	case kEventBodyDropHeavy:
		if (m_fFlags & FL_ONGROUND)
			EmitSound("AI_BaseNPC.BodyDrop_Heavy");
		return;
	case kEventSwishSound:
		EmitSound("AI_BaseNPC.SwishSound");
		return;
	case kEvent180Turn:
		// The turn animation is over: the NPC goes back to idle, forgets that it was turning, and
		// bone controller 0 is set to its present local yaw.
		SetIdealActivity(ACT_IDLE);
		m_afMemory &= ~bits_MEMORY_TURNING;
		SetBoneControllerValue(0, GetLocalAngles().y);
		AddEffectFlags(8);
		return;
	case kEventItemPickup:
	{
		// A name in the options picks the nearest match within 256 units. Without one, the item is
		// the entity the NPC already has as its target.
		CBaseEntity *item = options[0] ? gEntList.FindNearest(options, CurrentAbsOrigin(), 256.0f, this)
									   : m_hTargetEnt.Get();
		if (!item)
		{
			TaskFail(MakeFailCode("Item no longer available!\n"));
			return;
		}
		// The item may have moved while the animation played. Reach is measured from the NPC's
		// origin to the item's centre, horizontally only: offsets of 30 and 36 give 2196, under
		// the limit of 2304, while 30 and 40 give 2500 and fail the task.
		const Vector centre = item->GetWorldCentre();
		const Vector origin = CurrentAbsOrigin();
		const float dx = centre.x - origin.x, dy = centre.y - origin.y;
		if (dx * dx + dy * dy > 48.0f * 48.0f)
		{
			TaskFail(MakeFailCode("Item has moved!\n"));
			return;
		}
		if (CBaseCombatWeapon *found = dynamic_cast<CBaseCombatWeapon *>(item))
		{
			// Another character may have taken the weapon since the task began, so ownership is
			// tested before the NPC's own ability to wield it.
			if (found->OwnerCharacter())
			{
				TaskFail(MakeFailCode("Weapon in use by someone else"));
				return;
			}
			if (!CanWieldWeapon(found))
			{
				TaskFail(MakeFailCode("Can't use this weapon type"));
				return;
			}
			PickUpWeapon(found);
		}
		else
		{
			PickUpItem(item);
		}
		// Each failure above returns right after TaskFail, so the task is reported complete only
		// when something was picked up.
		CompleteTask();
		return;
	}
	case kEventWeaponDrop:
		DropWeaponToward(options);
		return;
	case kEventWeaponSequenceName:
		if (weapon)
			weapon->ResetSequence(weapon->FindSequenceByName(options));
		return;
	case kEventWeaponSequenceNumber:
		if (weapon)
			weapon->ResetSequence(std::atoi(options));
		return;
	case kEventWeaponActivity:
		if (weapon)
		{
			const int activity = weapon->FindActivityByName(options);
			weapon->m_Activity = activity;
			weapon->ResetSequence(weapon->SelectWeightedSequence(activity));
		}
		return;
	case kEventOpenDoor:
	{
		// A door is opened only if the current waypoint carries an entity handle that still
		// resolves. With no navigator, path or waypoint the event does nothing.
		AI_Waypoint_t *waypoint = m_pNavigator && m_pNavigator->GetPath() ? m_pNavigator->GetPath()->GetCurWaypoint()
																		   : nullptr;
		if (waypoint && waypoint->m_hData.Get())
			OpenDoorAndWait(waypoint->m_hData.Get());
		return;
	}
	case kEventReloadWithSound:
		if (weapon)
		{
			weapon->PlayWeaponSound(RELOAD_NPC);
			ReloadActiveWeapon();
		}
		return;
	case kEventReloadSound:
		if (weapon)
			weapon->PlayWeaponSound(RELOAD_NPC);
		return;
	case kEventReload:
		if (weapon)
			ReloadActiveWeapon();
		return;
	default:
		break;
	}

	// Registry numbers are small and mean something only for named events, so both type bits are
	// required before the second switch reads the number. An unnamed event numbered 8 is not a
	// weapon drop.
	const bool named = (event->m_nType & AE_TYPE_NAMED) != 0;
	if (named && (event->m_nType & AE_TYPE_SERVER))
	{
		switch (event->m_nEvent)
		{
		case AE_NPC_LEFTFOOT:
		// Footsteps are consumed here without effect, which keeps them from reaching the weapon or
		// the base class.
		case AE_NPC_RIGHTFOOT:
			return;
		case AE_NPC_BODYDROP_HEAVY:
			if (m_fFlags & FL_ONGROUND)
				EmitSound("AI_BaseNPC.BodyDrop_Heavy");
			return;
		case AE_NPC_WEAPON_DROP:
			DropWeaponToward(options);
			return;
		case AE_NPC_WEAPON_SET_ACTIVITY:
			if (weapon && options[0])
			{
				int activity = weapon->FindActivityByName(options);
				// The weapon's model may not know the name. The NPC's own activity of that name is
				// then translated for the weapon, and if that fails too the weapon keeps its
				// present sequence. The required flag is an output that is not used here.
				if (activity == ACT_INVALID)
				{
					bool required = false;
					activity = MapActivityForWeapon(ActivityIndexForName(options), &required);
				}
				if (activity != ACT_INVALID)
				{
					weapon->m_Activity = activity;
					weapon->ResetSequence(weapon->SelectWeightedSequence(activity));
				}
			}
			return;
		case AE_NPC_HOLSTER:
			if (weapon)
			{
				// The local pointer was read before the switch, so it stays usable below after
				// m_hActiveWeapon is cleared. Arrival activity and sequence are reset because they
				// may have been chosen while the weapon was out.
				weapon->Holster();
				m_hActiveWeapon = nullptr;
				if (m_pNavigator)
				{
					m_pNavigator->StoreArrivalActivity(ACT_INVALID);
					m_pNavigator->StoreArrivalSequence(-1);
				}
				// In state 5 the weapon is not kept: it is detached from the NPC first and then
				// removed. This test has to precede the reset to 0 below, which would hide the
				// request.
				if (m_iDesiredWeaponState == 5)
				{
					DropWeapon(weapon, nullptr, nullptr);
					UTIL_RemoveEntity(weapon);
				}
				if (m_iDesiredWeaponState != 0)
				{
					m_iDesiredWeaponState = 0;
					m_Activity = ACT_RESET;
				}
			}
			return;
		case AE_NPC_DRAW:
			if (weapon)
			{
				weapon->TakeOut();
				if (m_pNavigator)
				{
					m_pNavigator->StoreArrivalActivity(ACT_INVALID);
					m_pNavigator->StoreArrivalSequence(-1);
				}
				// Drawing ends a pending weapon-state request, and ACT_RESET replaces the current
				// activity. With no request pending the activity is left alone.
				if (m_iDesiredWeaponState != 0)
				{
					m_iDesiredWeaponState = 0;
					m_Activity = ACT_RESET;
				}
			}
			return;
		case AE_NPC_RAGDOLL:
			TurnIntoClientRagdoll(Vector(0.0f, 0.0f, 0.0f));
			return;
		case AE_NPC_ADDGESTURE:
		{
			// The name is looked up and then resolved to what this NPC really plays. A result of
			// zero or less is dropped without a message, here and for the restart event.
			const int activity = ResolveActivity(FindActivityByName(options));
			if (activity > 0)
				AddGesture(activity, true);
			return;
		}
		case AE_NPC_RESTARTGESTURE:
		{
			const int activity = ResolveActivity(FindActivityByName(options));
			if (activity > 0)
				RestartGesture(activity, true, true);
			return;
		}
		case AE_NPC_HURT_INTERACTION_PARTNER:
			HurtInteractionPartner(event);
			return;
		case AE_NPC_SET_INTERACTION_CANTDIE:
			// Text such as "1" turns the protection on. "0", empty or non-numeric text turns it
			// off, since atoi gives 0 for them.
			m_bCannotDieDuringInteraction = std::atoi(options) != 0;
			return;
		default:
			break;
		}
	}

	// Three kinds of event belong to the weapon: those whose source is another entity, named ones
	// with the weapon bit, and numbers 3000 to 3999 not consumed above. For example 3001 goes to
	// the weapon, while 3018 was already handled as a reload. Without a weapon they are dropped
	// and do not reach the base class.
	if (event->m_pSource != this || (named && (event->m_nType & kEventTypeWeapon)) ||
		(event->m_nEvent >= 3000 && event->m_nEvent <= 3999))
	{
		if (weapon)
			weapon->HandleAnimEvent(event, this);
		return;
	}
	BaseClass::OnAnimEvent(event);
}

// An empty name, or one that matches no entity, still drops the weapon, only without a point to
// throw it toward.
void CAI_BaseNPC::DropWeaponToward(const char *targetName)
{
	CBaseCombatWeapon *weapon = ActiveWeapon();
	if (!weapon)
		return;
	CBaseEntity *target = targetName && targetName[0] ? gEntList.FindEntityNamedOrOfClass(nullptr, targetName, this)
													   : nullptr;
	if (target)
	{
		const Vector centre = target->GetWorldCentre();
		DropWeapon(weapon, &centre, nullptr);
	}
	else
	{
		DropWeapon(weapon, nullptr, nullptr);
	}
}

// The clip is filled directly to its full size and nothing is subtracted from a reserve. The ammo
// conditions are cleared even when the weapon has no primary clip, so a schedule waiting on them
// can move on.
void CAI_BaseNPC::ReloadActiveWeapon()
{
	CBaseCombatWeapon *weapon = ActiveWeapon();
	if (weapon && weapon->UsesPrimaryClip())
		weapon->SetClip1(weapon->GetClipSize());
	ClearConditionBit(COND_LOW_PRIMARY_AMMO);
	ClearConditionBit(COND_NO_PRIMARY_AMMO);
	ClearConditionBit(COND_NO_SECONDARY_AMMO);
}

// The options hold a side and an amount. "THEM 25" makes the partner take 25 damage from this NPC,
// and "ME 25" makes this NPC take it from the partner.
void CAI_BaseNPC::HurtInteractionPartner(AnimEvent *event)
{
	CBaseEntity *partner = m_hInteractionPartner.Get();
	if (!partner)
	{
		DevWarning("%s received AE_NPC_HURT_INTERACTION_PARTNER anim event, but it's not interacting with anything.\n",
			GetDebugLabel(this));
		return;
	}
	// strtok_r writes terminators into the text it splits, so it works on a local copy and the
	// event's own options stay intact.
	char text[128];
	V_CopyString(text, Options(event), sizeof(text));
	char *save = nullptr;
	const char *who = strtok_r(text, " \t", &save);
	const char *amount = who ? strtok_r(nullptr, " \t", &save) : nullptr;
	CBaseEntity *victim = nullptr;
	CBaseEntity *attacker = nullptr;
	if (who && !V_CompareN(who, "ME", 2))
	{
		victim = this;
		attacker = partner;
	}
	else if (who && !V_CompareN(who, "THEM", 4))
	{
		victim = partner;
		attacker = this;
	}
	const int damage = amount ? std::atoi(amount) : 0;
	// An unknown side, a missing amount and an amount that reads as 0 all end here, before any
	// damage is dealt.
	if (!victim || damage == 0)
	{
		DevWarning(1, "Bad %s format. Should be: { AE_NPC_HURT_INTERACTION_PARTNER <frame number> \"<ME/THEM> <Amount of damage done>\" }\n",
			AnimEventNameOfNumber(event->m_nEvent) ? AnimEventNameOfNumber(event->m_nEvent) : "");
		return;
	}
	CTakeDamageInfo info(attacker, attacker, static_cast<float>(damage), DMG_HELD_KILL);
	victim->TakeDamage(info);
}
