// The records that hold a player's networked state on the client: the local
// data only its own client receives (CPlayerLocalData, "DT_Local"), with the
// sky, fog and soundscape of its view, and the player state ("DT_PlayerState").
// Their change notifications do nothing on the client.
#pragma once

#include "client/core/entity/interpolatedvar.h"
#include "engine/basehandle.h"
#include "game_shared/save/datadesc.h"
#include "game_shared/player/playerviewparams.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class CPlayerLocalData
{
public:
	virtual DataDescMap *GetPredDescMap() { return &m_PredMap; }
	virtual const char *GetClassName() const { return "CPlayerLocalData"; }
	virtual void NetworkStateChanged(void *field) {}
	virtual void NetworkStateChanged() {}
	virtual ~CPlayerLocalData() = default;
	DECLARE_PREDICTION_MAP()

	unsigned char m_chAreaBits[32] = {};
	unsigned char m_chAreaPortalBits[24] = {};
	int m_iHideHUD = 0;
	int m_iFOV = 0;              // 0: the default
	float m_flFOVRate = 0.0f;    // seconds
	int m_iFOVStart = 0;         // where the running transition started
	float m_flFOVTime = 0.0f;    // when it started
	int m_iDefaultFOV = 0;
	bool m_bDucked = false;
	bool m_bDucking = false;
	bool m_bInDuckJump = false;
	float m_flDucktime = 0.0f;
	float m_flDuckJumpTime = 0.0f;
	float m_flJumpTime = 0.0f;
	int m_nStepside = 0;
	float m_flFallVelocity = 0.0f;
	int m_nOldButtons = 0;
	QAngle m_vecPunchAngle{0.0f, 0.0f, 0.0f};
	// The punch angle's history: bound to it by the player, not on the
	// player's watched list.
	CInterpolatedVar<QAngle> m_iv_vecPunchAngle{"CPlayerLocalData::m_iv_vecPunchAngle"};
	QAngle m_vecPunchAngleVel{0.0f, 0.0f, 0.0f};
	bool m_bDrawViewmodel = false;
	bool m_bWearingSuit = false;
	bool m_bPoisoned = false;
	float m_flStepSize = 0.0f;
	bool m_bAllowAutoMovement = false;
	sky3dparams_t m_skybox3d;
	fogparams_t m_fog;
	audioparams_t m_audio;
	bool m_bInPhysicsMotionTrigger = false;  // no jumping while set (not networked)
};

class CPlayerState
{
public:
	virtual const char *GetClassName() const { return "CPlayerState"; }
	virtual void NetworkStateChanged(void *field) {}
	virtual void NetworkStateChanged() {}
	virtual ~CPlayerState() = default;
	virtual DataDescMap *GetPredDescMap() { return &m_PredMap; }
	DECLARE_PREDICTION_MAP()

	bool deadflag = false;
	QAngle v_angle{0.0f, 0.0f, 0.0f}; // view angles; not networked on the client
};

struct ReceivePropTable;
ReceivePropTable *LocalDataReceiveTable();
ReceivePropTable *LocalPlayerExclusiveReceiveTable();
ReceivePropTable *PlayerStateReceiveTable();
