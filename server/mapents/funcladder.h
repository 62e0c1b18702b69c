// Usable ladders: "func_useableladder" is an invisible, non-solid line
// between a bottom and a top mount point (map positions, relative to the
// ladder after spawn, networked so that clients know the ladder), with the
// "info_ladder_dismount" points within reach of it collected at every level
// start; "func_ladderendpoint" pairs are the older form and turn into a
// ladder at level start. This system's movement does not climb them, so the
// two player outputs are declared but never fired.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"
#include "tier1/utlvector.h"

class ConVar;

// func_useableladder spawn flag: players cannot get on.
#define SF_LADDER_DONTGETON 1

// "sv_showladders": ladders made while it is on show their boxes.
extern ConVar sv_showladders;

class CInfoLadderDismount;

class CFuncLadder : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CFuncLadder() : CBaseEntity(false) {}

	const char *GetDeclaredClassName() override { return "CFuncLadder"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CFuncLadder"; }
	// Sent to clients that see it.
	int RecomputeTransmitState() override;
	// Mount points lifted out of the floor, reported when blocked, made
	// relative; bounds around both with the player hull.
	void SpawnEntity() override;
	// Collects the dismount points along the ladder.
	void ActivateOnLevelStart() override;
	void DrawDebugShapes() override;

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	// The two points as top and bottom (swapped when the bottom is higher),
	// each lifted onto a floor less than 4 units above it.
	void AssignEndPoints(const Vector &first, const Vector &second);
	// The mount points in the world.
	void TopPosition(Vector &out);
	void BottomPosition(Vector &out);
	int DismountCount() const { return m_Dismounts.Count(); }
	CInfoLadderDismount *DismountAt(int index) const;

	Vector m_vecPlayerMountPositionTop = Vector(0.0f, 0.0f, 0.0f);
	Vector m_vecPlayerMountPositionBottom = Vector(0.0f, 0.0f, 0.0f);
	Vector m_vecLadderDir = Vector(0.0f, 0.0f, 0.0f);
	bool m_bFakeLadder = false;
	bool m_bDisabled = false;
	CBaseEntityOutput m_OnPlayerGotOnLadder;
	CBaseEntityOutput m_OnPlayerGotOffLadder;

private:
	// Adds the dismount points within the radius that may serve this ladder.
	void CollectDismounts(const Vector &origin, float radius);
	// The ladder's player hull (the game rules' standing hull).
	Vector m_vecHullMins = Vector(0.0f, 0.0f, 0.0f);
	Vector m_vecHullMaxs = Vector(0.0f, 0.0f, 0.0f);
	// Rebuilt at every level start, not saved.
	CUtlVector<CHandle<CBaseEntity>> m_Dismounts;
};

class CInfoLadderDismount : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	CInfoLadderDismount() : CBaseEntity(false) {}

	const char *GetDeclaredClassName() override { return "CInfoLadderDismount"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CInfoLadderDismount"; }
	void DrawDebugShapes() override;
};

class CFuncLadderEndPoint : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	CFuncLadderEndPoint() : CBaseEntity(false) {}

	const char *GetDeclaredClassName() override { return "CFuncLadderEndPoint"; }
	// With its partner end point: a ladder between the two, and both go.
	void ActivateOnLevelStart() override;
};
