// Example entities that show the usual shapes of a map entity:
//   my_logical_entity (CMyLogicalEntity): no body; counts "Tick" inputs and
//     fires "OnThreshold" each time the count reaches "threshold" (on every
//     tick when the threshold is 0 or less), starting the count again.
//   my_model_entity (CMyModelEntity): a model that wanders about while
//     switched on ("Toggle"), changing its random velocity every 1 to 3 s
//     and facing where it goes.
//   my_brush_entity (CMyBrushEntity): a brush that slides 64 units away
//     (horizontally) from whatever touches it, at 32 units a second.
#pragma once

#include "server/animation/baseanimating.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "server/mapents/basetoggle.h"

class CMyLogicalEntity : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMyLogicalEntity"; }
	void InputTick(inputdata_t &data);

	int32 m_nThreshold = 0;
	int32 m_nCounter = 0;
	CBaseEntityOutput m_OnThreshold;
};

class CMyModelEntity : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMyModelEntity"; }
	void PrecacheAssets() override;
	// Its model, a 40-unit solid box, inactive.
	void SpawnEntity() override;

	void InputToggle(inputdata_t &data);
	void MoveThink();

	bool m_bActive = false;
	float m_flNextChangeTime = 0.0f;
};

class CMyBrushEntity : public CBaseToggle
{
public:
	typedef CBaseToggle BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMyBrushEntity"; }
	// Solid by its physics model, a pusher, with a shadow that follows it.
	void SpawnEntity() override;
	bool BuildPhysicsObject() override;

	void BrushTouch(CBaseEntity *other);
};
