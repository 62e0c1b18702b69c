// The client halves of usable ladders ("CFuncLadder", "DT_FuncLadder") and
// their dismount points ("CInfoLadderDismount", "DT_InfoLadderDismount").
// The client keeps no ladder logic: a ladder spawns hidden and not solid and
// only holds its mount positions, top above bottom. Both can also be made
// from map data ("func_useableladder", "info_ladder_dismount").
#pragma once

#include "client/core/entity/baseentity.h"
#include "game_shared/save/datadesc.h"
#include "tier1/utlvector.h"

class C_FuncLadder : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	DECLARE_DATADESC()

	const char *GetDeclaredClassName() override { return "CFuncLadder"; }
	const char *GetNetworkClassName() override { return "CFuncLadder"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The described map keys: "point0" and "point1" the top and bottom mount
	// positions, "StartDisabled".
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Hidden, not solid, no move type, collision group 0, no model name;
	// then the mount positions ordered.
	void SpawnEntity() override;
	void SetupHookA() override { C_BaseEntity::SetupHookA(); }
	// Stores each position that differs from the one held; a bottom higher
	// than the top is swapped with it (equal heights stay).
	void SetEndPoints(const Vector &top, const Vector &bottom);

	Vector m_vecLadderDir{0, 0, 0};
	CUtlVector<CBaseHandle> m_Dismounts;
	Vector m_vecPlayerMountPositionTop{0, 0, 0};
	Vector m_vecPlayerMountPositionBottom{0, 0, 0};
	bool m_bDisabled = false;
	bool m_bFakeLadder = false;
};

class C_InfoLadderDismount : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "CInfoLadderDismount"; }
	const char *GetNetworkClassName() override { return "CInfoLadderDismount"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
};
