// trigger_hurt: damages (or, with a negative "damage", heals) every admitted
// entity inside it in half-second steps, "damage" being per second. With
// "damagemodel" 1 the damage doubles on every step that hurts somebody, up
// to "damagecap" (20 when not given), and returns to the map's value only in
// a step that hurts nobody more than 3 s after the last hit. An entity that
// leaves without having been hurt by the last step is hurt once with half
// the damage. With the radiation damage bit (0x40000) the trigger keeps
// thinking for its whole life and tells the player in view how far away the
// radiation is.
#pragma once

#include "server/mapents/triggers/basetrigger.h"

class CTriggerHurt : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	CTriggerHurt();

	const char *GetDeclaredClassName() override { return "CTriggerHurt"; }
	void SpawnEntity() override;
	// Starts HurtThink now when the trigger has no think.
	void HandleTouch(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;

	// The current damage only; forgiveness still returns to the map's value.
	void InputSetDamage(inputdata_t &data);
	bool HurtOne(CBaseEntity *other, float amount);
	int HurtAllInside(float elapsed);
	void HurtThink();
	void RadiationThink();

	float m_flOriginalDamage = 0.0f;
	float m_flDamage = 0.0f;
	float m_flDamageCap = 20.0f;
	int32 m_bitsDamageInflict = 0;
	int32 m_damageModel = 0;
	float m_flLastDmgTime = 0.0f;
	float m_flDmgResetTime = 0.0f;
	CUtlVector<CHandle<CBaseEntity>> m_hurtEntities;
	CBaseEntityOutput m_OnHurt;
	CBaseEntityOutput m_OnHurtPlayer;
};
