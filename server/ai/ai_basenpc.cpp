#include "server/ai/ai_basenpc.h"

#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"

bool CAI_BaseNPC::InitDefaultSchedules()
{
	// No schedule is held yet in this library: the base ids are registered.
	RegisterBaseIds();
	return true;
}

void CAI_BaseNPC::RegisterBaseIds()
{
	RegisterDefaultNpcActivityNames();
}

bool CAI_BaseNPC::HasCondition(int condition) const
{
	if (condition < 0 || condition >= 256)
		return false;
	return (m_Conditions[condition >> 5] & (1u << (condition & 31))) != 0;
}

void CAI_BaseNPC::SetCondition(int condition)
{
	if (condition >= 0 && condition < 256)
		m_Conditions[condition >> 5] |= 1u << (condition & 31);
}

void CAI_BaseNPC::ClearCondition(int condition)
{
	if (condition >= 0 && condition < 256)
		m_Conditions[condition >> 5] &= ~(1u << (condition & 31));
}

void CAI_BaseNPC::AddSceneLockTime(float seconds)
{
	const float until = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + seconds;
	if (until > m_flSceneLockUntil)
		m_flSceneLockUntil = until;
}

bool CAI_BaseNPC::SetGoalEntity(CBaseEntity *target, int activity, float tolerance, float arrivalDistance)
{
	if (!m_bAcceptsGoals)
		return false;
	m_hGoalEntity = target;
	m_nGoalActivity = activity;
	m_bHasRoute = true;
	return true;
}

void CAI_BaseNPC::StopMoving(bool immediately)
{
	++m_nStops;
	m_bHasRoute = false;
}

void CAI_BaseNPC::AddLookTargetEntity(CBaseEntity *target, float intensity, float duration, float ramp)
{
	m_hLookTarget = target;
	m_flLookIntensity = intensity;
}

void CAI_BaseNPC::AddFacingTargetEntity(CBaseEntity *target, float intensity, float duration, float ramp)
{
	m_hFacingTarget = target;
}
