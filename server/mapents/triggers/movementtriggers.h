// Triggers that change how what is inside them moves:
// - trigger_push: pushes along "pushdir" (angles, kept in the trigger's own
//   frame so the direction turns with it) at "speed" (100 when 0); walking,
//   flying and stepping entities get it as their base velocity (overlapping
//   pushes add up within a tick), physics objects a force of speed x 100 x
//   the frame time; spawn flag 0x80 kicks once and removes the trigger.
// - trigger_teleport: moves the toucher to the entity named by "target",
//   keeping its offset to the "landmark" entity when one is named; it skips
//   the spawn-flag widening of the other triggers (maps rely on that).
// - trigger_gravity: gives players its "gravity" factor; nothing is restored
//   when they leave.
// - trigger_impact: off until "Impact"; then for 0.1 s it pushes physics
//   objects and kicks players' views, and fires "ImpactForce".
// - trigger_playermovement: spawn flag 0x80 switches the player's automatic
//   movement off while inside.
#pragma once

#include "server/mapents/triggers/basetrigger.h"

#define SF_TRIG_PUSH_ONCE 0x80
#define SF_TELEPORT_PRESERVE_ANGLES 0x20
#define SF_TRIGGER_MOVE_AUTODISABLE 0x80
#define SF_TRIGGER_MOVE_AUTODISABLE_OLD 0x10

class CTriggerPush : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerPush"; }
	void SpawnEntity() override;
	void HandleTouch(CBaseEntity *other) override;

	Vector m_vecPushDir{0.0f, 0.0f, 0.0f};
};

class CTriggerTeleport : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerTeleport"; }
	void SpawnEntity() override;
	void HandleTouch(CBaseEntity *other) override;

	string_t m_iLandmark = nullptr;
};

class CTriggerGravity : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerGravity"; }
	void SpawnEntity() override;
	void GravityTouch(CBaseEntity *other);
};

class CTriggerImpact : public CTriggerMultiple
{
public:
	typedef CTriggerMultiple BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerImpact"; }
	void SpawnEntity() override;
	void TouchBegins(CBaseEntity *other) override;
	int DrawDebugText() override;

	void InputImpact(inputdata_t &data);
	void InputSetMagnitude(inputdata_t &data);
	// Think: off again.
	void DisableThink();

	float m_flMagnitude = 0.0f;
	float m_flNoise = 0.0f;
	float m_flViewkick = 0.0f;
	VectorEntityOutput m_pOutputForce;
};

class CTriggerPlayerMovement : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	const char *GetDeclaredClassName() override { return "CTriggerPlayerMovement"; }
	void SpawnEntity() override;
	void TouchBegins(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;
};
