/*
 * Attaches a filter entity to the talking allies it names by storing a handle to itself in each
 * ally's m_hSpeechFilter, and clears that handle on detach. PopulateSubjectList looks up the
 * entities that exist at level start and on each enable or disable, and ApplyTo handles one match.
 * OnEntityCreated covers the entities that appear later, which works only while the filter is
 * registered with gEntList, from SpawnEntity to PrepareForRemoval. m_bDisabled decides between
 * attaching and detaching.
 */
#include "server/ai_behaviors/ai_speechfilter.h"

#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/core/level/entityfactory.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(ai_speechfilter, CAI_SpeechFilter);

BEGIN_DATADESC(CAI_SpeechFilter)
	DEFINE_KEYFIELD(m_iszSubject, FIELD_STRING, "subject"),
	DEFINE_KEYFIELD(m_flIdleModifier, FIELD_FLOAT, "IdleModifier"),
	DEFINE_KEYFIELD(m_bNeverSayHello, FIELD_BOOLEAN, "NeverSayHello"),
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetIdleModifier", InputSetIdleModifier),
END_DATADESC()

void CAI_SpeechFilter::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// m_bListening keeps a repeated spawn from registering the filter twice and lets
	// PrepareForRemoval undo just what was done.
	if (!m_bListening)
	{
		gEntList.AddEntityListener(this);
		m_bListening = true;
	}
}

void CAI_SpeechFilter::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	PopulateSubjectList(m_bDisabled);
}

void CAI_SpeechFilter::PrepareForRemoval()
{
	if (m_bListening)
	{
		// The entity list is given a plain pointer to this filter, so it must be dropped before
		// the entity goes away.
		gEntList.RemoveEntityListener(this);
		m_bListening = false;
	}
	BaseClass::PrepareForRemoval();
}

void CAI_SpeechFilter::InputEnable(inputdata_t &data)
{
	SetEnabled(true);
}

void CAI_SpeechFilter::InputDisable(inputdata_t &data)
{
	SetEnabled(false);
}

void CAI_SpeechFilter::InputSetIdleModifier(inputdata_t &data)
{
	// Allies hold a handle to the filter, not a copy of the value, so nothing needs attaching
	// again.
	m_flIdleModifier = data.ValueAsFloat();
}

void CAI_SpeechFilter::SetEnabled(bool enabled)
{
	m_bDisabled = !enabled;
	PopulateSubjectList(!enabled);
}

void CAI_SpeechFilter::ApplyTo(CBaseEntity *entity, bool detach)
{
	if (CAI_PlayerAlly *ally = dynamic_cast<CAI_PlayerAlly *>(ToNPC(entity)))
	{
		if (detach)
		{
			ally->m_hSpeechFilter = nullptr;
			return;
		}
		if (ally->m_hSpeechFilter.Get())
			DevMsg("ai_speechfilter %s is slamming NPC %s's current speech filter.\n", GetEntityName(),
				ally->GetEntityName());
		ally->m_hSpeechFilter = this;
	}
	else if (ToNPC(entity))
	{
		DevMsg("ai_speechfilter %s tries to use %s as a subject, but it's not a talking NPC.\n", GetEntityName(),
			entity->GetEntityName());
	}
}

void CAI_SpeechFilter::PopulateSubjectList(bool detach)
{
	const char *subject = m_iszSubject ? m_iszSubject : "";
	int found = 0;
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, subject); entity;
		 entity = gEntList.FindEntityNamed(entity, subject))
	{
		++found;
		ApplyTo(entity, detach);
	}
	// One name match is enough to skip the classname search, even if that entity was no talking
	// ally.
	if (found > 0)
		return;
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, subject); entity;
		 entity = gEntList.FindEntityOfClass(entity, subject))
	{
		++found;
		ApplyTo(entity, detach);
	}
	if (found == 0)
		DevMsg(2, "ai_speechfilter finds no subject(s) called: %s\n", subject);
}

void CAI_SpeechFilter::OnEntityCreated(CBaseEntity *entity)
{
	if (m_bDisabled || !entity || !m_iszSubject)
		return;
	// Name and classname count alike here, without the precedence PopulateSubjectList gives names;
	// equal strings settle a match before the matching calls run.
	const bool nameMatches = (entity->m_iName && entity->m_iName == m_iszSubject) ||
							 entity->TargetNameMatches(m_iszSubject);
	const bool classMatches = (entity->m_iClassname && entity->m_iClassname == m_iszSubject) ||
							  entity->ClassnameMatches(m_iszSubject);
	if (!nameMatches && !classMatches)
		return;
	if (CAI_PlayerAlly *ally = dynamic_cast<CAI_PlayerAlly *>(ToNPC(entity)))
		ally->m_hSpeechFilter = this;
	else if (ToNPC(entity))
		DevMsg("ai_speechfilter %s tries to use %s as a subject, but it's not a talking NPC.\n", GetEntityName(),
			entity->GetEntityName());
}
