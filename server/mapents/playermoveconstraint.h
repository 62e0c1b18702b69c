// Four small point entities that act on players:
// - point_playermoveconstraint (CPointPlayerMoveConstraint): "TurnOn" gives
//   every player near it a movement constraint (a sphere of "radius" around
//   it, a slowing band "width" inside it, "speedfactor"); a 0.1 s think
//   releases each held player whose origin has left the sphere (a player
//   exactly on it stays held) and fires "OnConstraintBroken". "TurnOff"
//   releases all without firing. A server with one client slot captures its
//   player wherever it is.
// - target_cdaudio (CTargetCDAudioRep): "ChangeCDTrack" sends the client
//   "cd pause\n" for track -1, "cd play %3d\n" for tracks 0..30, and warns
//   about any other track.
// - target_changegravity (CTargetChangeGravity): "ChangeGrav" sets the
//   activating player's gravity factor to "gravity", remembering the factor
//   it had the first time; "ResetGrav" gives it back.
// - info_intermission (CInfoIntermission): an invisible viewpoint that, 2 s
//   after spawning, turns to face the entity its "target" names.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "tier1/utlvector.h"

class CBasePlayer;

class CPointPlayerMoveConstraint : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointPlayerMoveConstraint"; }
	int RecomputeTransmitState() override;
	void ActivateOnLevelStart() override;

	void ConstraintThink();
	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);

	float m_flRadius = 0.0f;
	float m_flConstraintWidth = 0.0f;
	float m_flSpeedFactor = 0.0f;
	CUtlVector<CHandle<CBaseEntity>> m_hConstrainedPlayers;
	float m_flRadiusSquared = 0.0f;   // not saved: computed at activation
	CBaseEntityOutput m_OnConstraintBroken;
};

class CTargetCDAudioRep : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTargetCDAudioRep"; }
	void InputChangeCDTrack(inputdata_t &data);

	int32 m_iTrack = 0;
};

class CTargetChangeGravity : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTargetChangeGravity"; }
	void InputChangeGrav(inputdata_t &data);
	void InputResetGrav(inputdata_t &data);

	int32 m_iGravity = 0;
	int32 m_iOldGrav = 0;
};

class CInfoIntermission : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CInfoIntermission"; }
	void SpawnEntity() override;
	void RunThink() override;
};
