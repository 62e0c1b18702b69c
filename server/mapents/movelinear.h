// "func_movelinear", "momentary_door" and "func_water_analog" (CFuncMoveLinear):
// a brush that slides along "movedir" between its closed place (fraction 0,
// m_vecPosition1) and its open place (fraction 1, m_vecPosition2) and can
// stop anywhere between. "Open" and "Close" go to the ends, "SetPosition" to
// a fraction at "speed" (not clamped: 1.5 goes half a travel past the open
// place), and a use of type set to its value (at most 1) in 0.1 s, whatever
// the speed. "OnFullyOpen"/"OnFullyClosed" fire on arrival at an end.
// "func_water_analog" is also a water volume that moves with it.
#pragma once

#include "server/core/io/entityoutput.h"
#include "server/mapents/basetoggle.h"

class IPhysicsFluidController;

// Not solid (not for func_water_analog).
#define SF_MOVELINEAR_NOTSOLID 0x0008

class CFuncMoveLinear : public CBaseToggle
{
public:
	typedef CBaseToggle BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncMoveLinear"; }
	void SpawnEntity() override;
	// The two sounds when set; no current sound.
	void PrecacheAssets() override;
	int DrawDebugText() override;
	// The fluid is rebuilt at spawn, never saved.
	bool WantsPhysicsSaved() override;
	// The move end: the stop sound 0.1 s later, then the end outputs.
	void RunMoveDone() override;
	// Only use type set moves it.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	// Crush damage of m_flBlockDamage when set.
	void HandleBlocked(CBaseEntity *blocker) override;
	bool BuildPhysicsObject() override;

	// Starts every move (nothing at speed 0).
	void MoveToward(const Vector &destination, float speed);
	void MoveToFraction(float fraction);
	Vector PositionAt(float fraction) const;

	void StopMoveSound();

	void InputOpen(inputdata_t &data);
	void InputClose(inputdata_t &data);
	void InputSetPosition(inputdata_t &data);

	bool IsWater() const;

	Vector m_vecMoveDir;
	string_t m_soundStart = nullptr;
	string_t m_soundStop = nullptr;
	string_t m_currentSound = nullptr;
	float m_flBlockDamage = 0.0f;
	float m_flStartPosition = 0.0f;
	CBaseEntityOutput m_OnFullyOpen;
	CBaseEntityOutput m_OnFullyClosed;
	// The water volume of func_water_analog (not owned: it goes with the
	// physics object).
	IPhysicsFluidController *m_pFluidController = nullptr;
};
