// The remaining small triggers, and two AI point entities:
// - trigger_remove removes admitted entities that touch it;
// - trigger_look fires "OnTrigger" once a player inside has looked at its
//   target (within the cosine "FieldOfView") for "LookTime" seconds, or
//   "OnTimeout" "timeout" seconds after entry;
// - trigger_proximity sets "NearestEntityDistance" to the nearest toucher's
//   distance from its measure target over "radius" (32 when 0);
// - trigger_togglesave and trigger_autosave ask the engine for an autosave
//   when a player enters (both remove themselves under the game's
//   deathmatch rules);
// - trigger_cdaudio starts CD track "health" on client 1 once;
// - trigger_serverragdoll makes characters that die inside leave a server
//   ragdoll;
// - ai_changetarget and ai_changehintgroup change the "target" or the hint
//   group of chosen entities on "Activate".
#pragma once

#include "server/mapents/triggers/basetrigger.h"

#define SF_TRIGGERLOOK_FIREONCE 0x80
#define SF_TRIGGERLOOK_USEVELOCITY 0x100

class CTriggerRemove : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerRemove"; }
	void SpawnEntity() override;
	void HandleTouch(CBaseEntity *other) override;

	// Declared for maps to connect; nothing fires it.
	CBaseEntityOutput m_OnRemove;
};

class CTriggerLook : public CTriggerOnce
{
public:
	typedef CTriggerOnce BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerLook"; }
	void SpawnEntity() override;
	void TouchBegins(CBaseEntity *other) override;
	void HandleTouch(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;
	int DrawDebugText() override;

	void Fire(CBaseEntity *activator, bool timedOut);
	void TimeoutThink();

	CHandle<CBaseEntity> m_hLookTarget;
	float m_flLookTimeTotal = -1.0f;
	float m_flLookTimeLast = 0.0f;
	float m_flTimeoutDuration = 0.0f;
	bool m_bTimeoutFired = false;
	CBaseEntityOutput m_OnTimeout;
	float m_flFieldOfView = 0.0f;
	float m_flLookTime = 0.0f;
};

class CTriggerProximity : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerProximity"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void TouchBegins(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;

	void MeasureThink();

	string_t m_iszMeasureTarget = nullptr;
	CHandle<CBaseEntity> m_hMeasureTarget;
	float m_fRadius = 0.0f;
	int32 m_nTouchers = 0;
	FloatEntityOutput m_NearestEntityDistance;
};

class CTriggerToggleSave : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerToggleSave"; }
	// Removed under deathmatch rules; else the volume alone.
	void SpawnEntity() override;
	void HandleTouch(CBaseEntity *other) override;
	// Only this trigger's own flag; the volume stays as it is.
	void InputEnable(inputdata_t &data) override;
	void InputDisable(inputdata_t &data) override;

	// Its own flag, beside the trigger's: "StartDisabled" and the inputs set
	// only this one.
	bool m_bDisabled = false;
};

class CTriggerSave : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerSave"; }
	void SpawnEntity() override;
	void HandleTouch(CBaseEntity *other) override;

	bool m_bForceNewLevelUnit = false;
	float m_fDangerousTimer = 0.0f;
};

class CTriggerCDAudio : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	const char *GetDeclaredClassName() override { return "CTriggerCDAudio"; }
	void SpawnEntity() override;
	void HandleTouch(CBaseEntity *other) override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	void PlayTrack();
};

// Tracks 0..30 play ("cd play %3d"), -1 pauses, others warn.
void PlayCDTrack(int track);

class CServerRagdollTrigger : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	const char *GetDeclaredClassName() override { return "CServerRagdollTrigger"; }
	void SpawnEntity() override;
	void TouchBegins(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;
};

class CAI_ChangeTarget : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_ChangeTarget"; }
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION; }
	void InputActivate(inputdata_t &data);

	string_t m_iszNewTarget = nullptr;
};

class CAI_ChangeHintGroup : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_ChangeHintGroup"; }
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION; }
	void InputActivate(inputdata_t &data);
	// The next character the search finds after previous (none: from the
	// start); none at the end.
	CBaseEntity *NextCharacter(CBaseEntity *previous);

	int32 m_iSearchType = 0;
	string_t m_strSearchName = nullptr;
	string_t m_strNewHintGroup = nullptr;
	float m_flRadius = 0.0f;
	bool m_bHintGroupNavLimiting = false;
};
