// func_guntarget (CGunTarget): a shooting-gallery target. A brush that
// travels from path_corner to path_corner ("target" names the first),
// waiting at each as long as the corner's "wait" says, takes damage while
// running, and fires "OnDeath" once its "health" is used up. "Start" refills
// the health to its spawn value; spawn flag 1 starts it 0.3 s after spawn.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"
#include "server/mapents/basetoggle.h"

#define SF_GUNTARGET_START_ON 0x1

class CGunTarget : public CBaseToggle
{
public:
	typedef CBaseToggle BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGunTarget"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	int GetRelationshipClass() override { return 0; }
	int ApplyDamage(const CTakeDamageInfo &info) override;
	int GetBloodKind() override { return -1; }
	Vector GetAimPointBody(const Vector &source, bool noisy) override { return CurrentAbsOrigin(); }
	bool BuildPhysicsObject() override;

	void InputStart(inputdata_t &data);
	void InputStop(inputdata_t &data);
	void InputToggle(inputdata_t &data);

	// Move-done functions.
	void Next();
	void Start();
	void Wait();
	void Stop();

	bool m_on = false;
	CHandle<CBaseEntity> m_hTargetEnt;
	CBaseEntityOutput m_OnDeath;
};
