// The simple brush entities of a map:
// - "func_wall": a static wall that exists as an entity (also the base of the
//   conveyor); its use only flips a state number.
// - "func_wall_toggle": a wall switched on (solid, drawn) and off.
// - "func_illusionary": drawn, never solid.
// - "func_clip_vphysics": an invisible clip that only blocks physics objects
//   (those its filter passes, when it names one).
// - "func_vehicleclip": an invisible clip that only blocks vehicles.
// - "func_brush": the general switchable brush; "Solidity" 0 is solid while
//   enabled, 1 never solid, 2 always solid (disabling only hides it).
// - "trigger_brush": turns touches and uses into outputs, with an input
//   filter by kind of entity.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"

// m_fFlags bit of brushes that count as part of the world.
#define FL_WORLDBRUSH 0x01000000

// Contents that make a brush model's physics object collide.
#define MASK_SOLID_CONTENTS 0x0203400B

// func_wall_toggle spawn flag.
#define SF_WALL_START_OFF 0x0001
// func_brush spawn flag.
#define SF_FUNCBRUSH_NOT_USABLE 0x0002

// trigger_brush "InputFilter" bits.
#define TRIGGER_BRUSH_IGNORE_PLAYERS 0x01
#define TRIGGER_BRUSH_IGNORE_NPCS 0x02
#define TRIGGER_BRUSH_IGNORE_PUSHABLES 0x04
#define TRIGGER_BRUSH_IGNORE_TOUCH 0x08
#define TRIGGER_BRUSH_IGNORE_USE 0x10

// Collision groups of the vehicle clip.
#define COLLISION_GROUP_VEHICLE 7
#define COLLISION_GROUP_VEHICLE_CLIP 12

// Switches the collisions of the entity's physics object off when its model
// has none of the solid contents.
void DisableCollisionsUnlessSolidModel(CBaseEntity *entity);

class CFuncWall : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncWall"; }
	void SpawnEntity() override;
	// Flips m_nState when the use changes it; nothing else.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	// Solid type BSP, an immovable physics object.
	bool BuildPhysicsObject() override;

	int32 m_nState = 0;
};

class CFuncWallToggle : public CFuncWall
{
public:
	typedef CFuncWall BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncWallToggle"; }
	void SpawnEntity() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	void InputToggle(inputdata_t &data);
	bool IsOn() const;
	void TurnOn();
	void TurnOff();
};

class CFuncIllusionary : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CFuncIllusionary"; }
	void SpawnEntity() override;
};

class CFuncVPhysicsClip : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncVPhysicsClip"; }
	void SpawnEntity() override;
	// Finds the filter named by "filtername" (kept only when it is one).
	void ActivateOnLevelStart() override;
	bool BuildPhysicsObject() override;
	// With a filter, its verdict for the other object's entity; without, true
	// for entities moved by physics whose object is movable.
	bool ForcePhysicsCollision(IPhysicsObject *object, IPhysicsObject *otherObject) override;
	// The same question asked about an entity.
	bool BlocksEntity(CBaseEntity *other);

	string_t m_iFilterName = nullptr;
	CHandle<CBaseEntity> m_hFilter;
};

class CFuncVehicleClip : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CFuncVehicleClip"; }
	void SpawnEntity() override;
	bool BuildPhysicsObject() override;
};

class CFuncBrush : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	enum BrushSolidities_e
	{
		BRUSHSOLID_TOGGLE = 0,
		BRUSHSOLID_NEVER = 1,
		BRUSHSOLID_ALWAYS = 2,
	};

	const char *GetDeclaredClassName() override { return "CFuncBrush"; }
	void SpawnEntity() override;
	// Single use press unless spawn flag 0x2.
	int GetCapabilityFlags() override;
	// "angles: %g %g %g" after the base lines.
	int DrawDebugText() override;
	// A shadow that follows the brush (collisions off without solid
	// contents); always success.
	bool BuildPhysicsObject() override;

	// Enabled while drawn (effect 0x20 clear).
	virtual bool IsEnabled() const;

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void TurnOn();
	void TurnOff();

	int32 m_iSolidity = BRUSHSOLID_TOGGLE;
	int32 m_iDisabled = 0;
	bool m_bSolidBsp = false;
	string_t m_iszExcludedClass = nullptr;
	bool m_bInvertExclusion = false;
};

class CTriggerBrush : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerBrush"; }
	// Drawn only while "showtriggers" is not 0.
	void SpawnEntity() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	void TouchBegins(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	// Whether the input filter refuses the entity.
	bool Refuses(CBaseEntity *entity) const;

	int32 m_iInputFilter = 0;
	int32 m_iDontMessageParent = 0;
	CBaseEntityOutput m_OnStartTouch;
	CBaseEntityOutput m_OnEndTouch;
	CBaseEntityOutput m_OnUse;
};
