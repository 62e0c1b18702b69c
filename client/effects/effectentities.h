// Two small effect entities the server sends.
//
// C_WaterBullet ("CWaterBullet"): a bullet travelling under water. It draws
// as its model and every frame leaves bubbles and small splashes along the
// path it moved since the last frame: one of each per 5 units, and at least
// one of each (a bullet standing still bubbles in place), in the emitter
// "FX_Bubble", each rising at 32 units a second over 64 along its path.
//
// C_PropCoreBall ("CPropCoreBall"): a model the server stretches along its
// three axes apart. Per axis it receives a target scale, the world time the
// change starts and the seconds it takes, and eases from the scale it last
// showed to the target (3t^2 - 2t^3) as its bones are set up, scaling each
// bone's rows. A target received mid-ease starts from the scale on screen.
// Before the start time the axis holds its start scale, and a change that
// takes no time (or not a number of seconds) is made at once.
#pragma once

#include "client/animation/baseanimating.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/simpleemitter.h"
#include "game_shared/save/datadesc.h"

class C_WaterBullet : public C_BaseAnimating
{
public:
	typedef C_BaseAnimating BaseClass;

	// Most bubbles one frame's path gets (a bullet moves at most a few
	// thousand units a frame; a position from bad data would ask for more).
	static constexpr int kMaxBubblesPerFrame = 1024;

	~C_WaterBullet() override;

	const char *GetDeclaredClassName() override { return "C_WaterBullet"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_WaterBullet"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	bool WantsToBeDrawn() override { return true; }
	void OnDataChanged(int updateType) override;
	// The frame's bubbles, then the base's frame effects.
	void UpdateFrameEffects() override;

	EffectRefPtr<CSimpleEmitter> m_pBubbleEmitter;
	Vector m_vecLastBubbleOrigin{0, 0, 0};
};

class C_PropCoreBall : public C_BaseAnimating
{
public:
	typedef C_BaseAnimating BaseClass;
	DECLARE_DATADESC()

	const char *GetDeclaredClassName() override { return "C_PropCoreBall"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_PropCoreBall"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The base's effects, then each axis's ease scales the bone's rows.
	void ApplyRenderFxToBones(Matrix3x4 &bone) override;
	// The scale of the axis (0 x, 1 y, 2 z) now, stepping its ease.
	float StepAxisScale(int axis);
	// A new target for the axis: mid-ease, the ease restarts from the scale
	// on screen.
	void ReceiveScale(int axis, float scale);

	// Per axis: the target scale, the seconds the change takes and the
	// world time it starts.
	float m_flScaleX = 0.0f, m_flScaleY = 0.0f, m_flScaleZ = 0.0f;
	float m_flLerpTimeX = 0.0f, m_flLerpTimeY = 0.0f, m_flLerpTimeZ = 0.0f;
	float m_flGoalTimeX = 0.0f, m_flGoalTimeY = 0.0f, m_flGoalTimeZ = 0.0f;

	float m_flShownScale[3] = {1.0f, 1.0f, 1.0f};
	bool m_bRunningScale[3] = {false, false, false};
	float m_flTargetScale[3] = {1.0f, 1.0f, 1.0f}; // where the current ease starts
};
