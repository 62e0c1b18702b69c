// "ai_speechfilter": tunes the idle chatter of the player's talking allies.
//
// The filter names its subjects ("subject": a target name, else a
// classname) and hands each subject that is a talking ally (CAI_PlayerAlly)
// a handle to itself; the ally then reads "IdleModifier" (a factor on the
// odds of its idle speech; 0 silences it) and "NeverSayHello" (no
// "TLK_HELLO" or "TLK_HELLO_NPC"). Subjects are attached at level start, on
// "Enable", and when a matching entity is created later; "Disable" clears the
// handle of every matching ally. An NPC that matches but is not a talking
// ally gets "ai_speechfilter %s tries to use %s as a subject, but it's not a
// talking NPC.\n"; a subject that matches nothing gets a level-2 developer
// message.
//
// Map keys: "subject", "IdleModifier", "NeverSayHello", "StartDisabled".
// Inputs: "Enable", "Disable", "SetIdleModifier" (float; another type sets 0).
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"

class CAI_SpeechFilter : public CBaseEntity, public IEntityListener
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_SpeechFilter"; }
	// Listens for new entities.
	void SpawnEntity() override;
	// Attaches the subjects, or detaches them when disabled.
	void ActivateOnLevelStart() override;
	// Stops listening.
	void PrepareForRemoval() override;
	// A new entity that matches the subject is attached while enabled.
	void OnEntityCreated(CBaseEntity *entity) override;

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void InputSetIdleModifier(inputdata_t &data);
	void SetEnabled(bool enabled);

	// Attaches this filter to the subjects (or clears theirs with detach):
	// those found by target name, else those found by classname.
	void PopulateSubjectList(bool detach);

	string_t m_iszSubject = nullptr;
	float m_flIdleModifier = 0.0f;
	bool m_bNeverSayHello = false;
	bool m_bDisabled = false;

private:
	// One match: attach (or detach) a talking ally, report another NPC.
	void ApplyTo(CBaseEntity *entity, bool detach);
	bool m_bListening = false;
};
