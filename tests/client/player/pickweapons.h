// Test weapons of two classes ("weapon_pick_rifle", "weapon_pick_pistol")
// that come out and go away at once, may refuse to go, and keep what the
// player hands them: the command adjustment (which also sets IN_AIM) and the
// tracers.
#pragma once

#include "client/player/basecombatweapon.h"
#include "engine/ienginetrace.h"
#include "game_shared/player/usercmd.h"

class CPickWeapon : public C_BaseCombatWeapon
{
public:
	DECLARE_PREDICTION_DESC()
	bool TakeOut() override { return true; }
	bool Holster(C_BaseCombatWeapon *) override { return true; }
	bool CanHolster() override { return m_bCanHolster; }
	void AdjustUserCommand(float sampleTime, CUserCmd *command, const QAngle &previousAngles) override
	{
		m_flAdjustTime = sampleTime;
		m_PreviousAngles = previousAngles;
		command->buttons |= IN_AIM;
	}
	void EmitTracer(const Vector &start, const CTraceResult &, int tracerType) override
	{
		m_TracerStart = start;
		m_nTracerType = tracerType;
	}
	bool m_bCanHolster = true;
	float m_flAdjustTime = -1.0f;
	QAngle m_PreviousAngles{0.0f, 0.0f, 0.0f};
	Vector m_TracerStart{0.0f, 0.0f, 0.0f};
	int m_nTracerType = -1;
};

class CPickRifle : public CPickWeapon
{
public:
	DECLARE_PREDICTION_DESC()
};

class CPickPistol : public CPickWeapon
{
public:
	DECLARE_PREDICTION_DESC()
};
