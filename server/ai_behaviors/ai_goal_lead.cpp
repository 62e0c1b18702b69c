/*
 * Turns a map entity's keys into a lead request for one NPC and turns that NPC's lead events back
 * into map outputs. InputActivate lets the base goal find its actors, checks the distances, fills
 * an AI_LeadArgs_t and passes itself along as the handler. From then on the behaviour reports
 * through OnEvent and asks GetConceptModifiers which modifier goes with a spoken concept. The
 * weapon variant extends both ends of this: an extra call on activation and one more concept.
 */
#include "server/ai_behaviors/ai_goal_lead.h"

#include <cstring>

#include "server/ai/ai_basenpc.h"
#include "server/core/level/entityfactory.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(ai_goal_lead, CAI_LeadGoal);
REGISTER_ENTITY_FACTORY(ai_goal_lead_weapon, CAI_LeadGoal_Weapon);

BEGIN_DATADESC(CAI_LeadGoal)
	DEFINE_FIELD(m_fArrived, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_flWaitDistance, FIELD_FLOAT, "WaitDistance"),
	DEFINE_KEYFIELD(m_iszWaitPointName, FIELD_STRING, "WaitPointName"),
	DEFINE_KEYFIELD(m_flLeadDistance, FIELD_FLOAT, "LeadDistance"),
	DEFINE_KEYFIELD(m_flRetrieveDistance, FIELD_FLOAT, "RetrieveDistance"),
	DEFINE_KEYFIELD(m_flSuccessDistance, FIELD_FLOAT, "SuccessDistance"),
	DEFINE_KEYFIELD(m_bRun, FIELD_BOOLEAN, "Run"),
	DEFINE_KEYFIELD(m_iRetrievePlayer, FIELD_INTEGER, "Retrieve"),
	DEFINE_KEYFIELD(m_iRetrieveWaitForSpeak, FIELD_INTEGER, "RetrieveWaitForSpeak"),
	DEFINE_KEYFIELD(m_iComingBackWaitForSpeak, FIELD_INTEGER, "ComingBackWaitForSpeak"),
	DEFINE_KEYFIELD(m_bStopScenesWhenPlayerLost, FIELD_BOOLEAN, "StopScenes"),
	DEFINE_KEYFIELD(m_bDontSpeakStart, FIELD_BOOLEAN, "DontSpeakStart"),
	DEFINE_KEYFIELD(m_bLeadDuringCombat, FIELD_BOOLEAN, "LeadDuringCombat"),
	DEFINE_KEYFIELD(m_bGagLeader, FIELD_BOOLEAN, "GagLeader"),
	DEFINE_KEYFIELD(m_iszStartConceptModifier, FIELD_STRING, "StartConceptModifier"),
	DEFINE_KEYFIELD(m_iszAttractPlayerConceptModifier, FIELD_STRING, "AttractPlayerConceptModifier"),
	DEFINE_KEYFIELD(m_iszWaitOverConceptModifier, FIELD_STRING, "WaitOverConceptModifier"),
	DEFINE_KEYFIELD(m_iszArrivalConceptModifier, FIELD_STRING, "ArrivalConceptModifier"),
	DEFINE_KEYFIELD(m_iszPostArrivalConceptModifier, FIELD_STRING, "PostArrivalConceptModifier"),
	DEFINE_KEYFIELD(m_iszSuccessConceptModifier, FIELD_STRING, "SuccessConceptModifier"),
	DEFINE_KEYFIELD(m_iszFailureConceptModifier, FIELD_STRING, "FailureConceptModifier"),
	DEFINE_KEYFIELD(m_iszRetrieveConceptModifier, FIELD_STRING, "RetrieveConceptModifier"),
	DEFINE_KEYFIELD(m_iszComingBackConceptModifier, FIELD_STRING, "ComingBackConceptModifier"),
	DEFINE_OUTPUT(m_OnSuccess, "OnSuccess"),
	DEFINE_OUTPUT(m_OnArrival, "OnArrival"),
	DEFINE_OUTPUT(m_OnArrivalDone, "OnArrivalDone"),
	DEFINE_OUTPUT(m_OnFailure, "OnFailure"),
	DEFINE_OUTPUT(m_OnDone, "OnDone"),
	DEFINE_INPUTFUNC(FIELD_VOID, "SetSuccess", InputSetSuccess),
	DEFINE_INPUTFUNC(FIELD_VOID, "SetFailure", InputSetFailure),
END_DATADESC()

BEGIN_DATADESC(CAI_LeadGoal_Weapon)
	DEFINE_KEYFIELD(m_iszWeaponName, FIELD_STRING, "WeaponName"),
	DEFINE_KEYFIELD(m_iszMissingWeaponConceptModifier, FIELD_STRING, "MissingWeaponConceptModifier"),
END_DATADESC()

namespace
{
// Smallest gap, in distance units, that InputActivate keeps between the lead distance and the
// retrieve distance.
const int kLeadRetrieveBuffer = 24;

// A null string and an empty one both count as unset.
bool HasText(string_t text)
{
	return text && text[0];
}
} // namespace

CAI_LeadBehavior *CAI_LeadGoal::GetLeadBehavior()
{
	// ActorAt refreshes the actor list first, so the answer can change between calls. Further
	// actors that match the name stay in the list but receive no lead request.
	return CAI_LeadBehavior::FindOn(ActorAt(0));
}

void CAI_LeadGoal::InputActivate(inputdata_t &data)
{
	// The base call comes first because it fills the actor list that GetLeadBehavior reads. On an
	// already active goal the base returns at once, yet the code below still runs and sends the
	// request again.
	BaseClass::InputActivate(data);
	CAI_LeadBehavior *lead = GetLeadBehavior();
	if (!lead)
	{
		DevMsg("Lead goal entity activated for an NPC that doesn't have the lead behavior\n");
		return;
	}
	// This check only warns and changes nothing. A lead distance of 100 with a retrieve distance
	// of 500 triggers it, since 400 is less than 500.
	if (m_flLeadDistance * 4.0f < m_flRetrieveDistance)
		Warning("ai_goal_lead '%s': lead distance (%.2f) * 4 is < retrieve distance (%.2f). This will make the NPC "
				"act stupid. Either reduce the retrieve distance, or increase the lead distance.\n",
			GetDebugLabel(this), static_cast<double>(m_flLeadDistance), static_cast<double>(m_flRetrieveDistance));
	// With a lead distance of 100, a retrieve distance of 110 is raised to 124, while exactly 124
	// passes unchanged. The warning is printed before the assignment so that it shows the mapper's
	// own value.
	if (m_flLeadDistance + kLeadRetrieveBuffer > m_flRetrieveDistance)
	{
		Warning("ai_goal_lead '%s': retrieve distance (%.2f) < lead distance (%.2f) + %d. Retrieve distance should "
				"be at least %d greater than the lead distance, or NPC will ping-pong while retrieving.\n",
			GetDebugLabel(this), static_cast<double>(m_flRetrieveDistance), static_cast<double>(m_flLeadDistance),
			kLeadRetrieveBuffer, kLeadRetrieveBuffer);
		// The raised value goes into the saved key field, so later activations start from it and
		// do not warn again.
		m_flRetrieveDistance = m_flLeadDistance + kLeadRetrieveBuffer;
	}
	AI_LeadArgs_t args;
	// Unset names become empty strings, so the request carries no null pointer for them.
	args.pszGoal = m_iszGoal ? m_iszGoal : "";
	args.pszWaitPoint = m_iszWaitPointName ? m_iszWaitPointName : "";
	args.flags = m_spawnflags;
	args.flWaitDistance = m_flWaitDistance;
	args.flLeadDistance = m_flLeadDistance;
	args.flRetrieveDistance = m_flRetrieveDistance;
	args.flSuccessDistance = m_flSuccessDistance;
	args.bRun = m_bRun;
	args.iRetrievePlayer = m_iRetrievePlayer;
	args.iRetrieveWaitForSpeak = m_iRetrieveWaitForSpeak;
	args.iComingBackWaitForSpeak = m_iComingBackWaitForSpeak;
	args.bStopScenesWhenPlayerLost = m_bStopScenesWhenPlayerLost;
	args.bDontSpeakStart = m_bDontSpeakStart;
	args.bLeadDuringCombat = m_bLeadDuringCombat;
	args.bGagLeader = m_bGagLeader;
	lead->LeadPlayer(args, this);
}

void CAI_LeadGoal::InputDeactivate(inputdata_t &data)
{
	// The base clears the active flag, so the lookup below searches for the actors by name or
	// classname afresh and the stop goes to the first one found now.
	BaseClass::InputDeactivate(data);
	if (CAI_LeadBehavior *lead = GetLeadBehavior())
		lead->StopLeading();
}

void CAI_LeadGoal::InputSetSuccess(inputdata_t &data)
{
	// Sets a condition on the behaviour and fires nothing itself; "OnSuccess" fires when
	// LBE_SUCCESS arrives in OnEvent.
	if (CAI_LeadBehavior *lead = GetLeadBehavior())
		lead->SetLocalCondition(CAI_LeadBehavior::COND_LEAD_SUCCESS);
}

void CAI_LeadGoal::InputSetFailure(inputdata_t &data)
{
	DevMsg("SetFailure unimplemented\n");
}

void CAI_LeadGoal::OnEvent(int event)
{
	switch (event)
	{
	case LBE_ARRIVAL:
		// From here on GetConceptModifiers can fall back to the post-arrival modifier. The flag is
		// saved, so a restored game keeps doing so.
		m_fArrived = true;
		m_OnArrival.FireWithoutValue(this, this);
		break;
	case LBE_ARRIVAL_DONE:
		m_OnArrivalDone.FireWithoutValue(this, this);
		break;
	case LBE_SUCCESS:
		m_OnSuccess.FireWithoutValue(this, this);
		break;
	case LBE_FAILURE:
		m_OnFailure.FireWithoutValue(this, this);
		break;
	case LBE_DONE:
		m_OnDone.FireWithoutValue(this, this);
		break;
	default:
		break;
	}
}

const char *CAI_LeadGoal::GetConceptModifiers(const char *conceptName)
{
	if (conceptName)
	{
		// The table is rebuilt on each call because it pairs fixed concept names with this goal's
		// current key values.
		const struct
		{
			const char *name;
			string_t modifier;
		} table[] = {
			{"TLK_LEAD_START", m_iszStartConceptModifier},
			{"TLK_LEAD_ATTRACTPLAYER", m_iszAttractPlayerConceptModifier},
			{"TLK_LEAD_WAITOVER", m_iszWaitOverConceptModifier},
			{"TLK_LEAD_ARRIVAL", m_iszArrivalConceptModifier},
			{"TLK_LEAD_SUCCESS", m_iszSuccessConceptModifier},
			{"lead_fail", m_iszFailureConceptModifier},
			{"TLK_LEAD_RETRIEVE", m_iszRetrieveConceptModifier},
			{"TLK_LEAD_COMINGBACK", m_iszComingBackConceptModifier},
		};
		for (const auto &entry : table)
		{
			// The name must match exactly, including case. An unset modifier is skipped rather
			// than returned, which leaves the concept to the fallback below.
			if (HasText(entry.modifier) && strcmp(conceptName, entry.name) == 0)
				return entry.modifier;
		}
	}
	// After arrival, a success concept without its own modifier gets this one; before arrival it
	// gets null. A null concept name also ends up here.
	if (m_fArrived && HasText(m_iszPostArrivalConceptModifier))
		return m_iszPostArrivalConceptModifier;
	return nullptr;
}

void CAI_LeadGoal_Weapon::InputActivate(inputdata_t &data)
{
	BaseClass::InputActivate(data);
	// The request filled in by the base holds no weapon name, so it is passed separately once the
	// request has been handed over.
	if (CAI_LeadBehavior *lead = GetLeadBehavior())
		lead->SetWaitForWeapon(m_iszWeaponName);
}

const char *CAI_LeadGoal_Weapon::GetConceptModifiers(const char *conceptName)
{
	if (conceptName && HasText(m_iszMissingWeaponConceptModifier) &&
		strcmp(conceptName, "TLK_LEAD_MISSING_WEAPON") == 0)
		return m_iszMissingWeaponConceptModifier;
	// An unset missing-weapon modifier also lands here, so after arrival that concept can still
	// get the post-arrival modifier.
	return BaseClass::GetConceptModifiers(conceptName);
}
