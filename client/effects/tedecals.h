// The decal temp entities: a decal on a brush entity (BSP decal), on any
// entity or static prop, on the world, a footprint, a decal projected along
// a direction, and a player's logo. They place decals through the engine's
// effects, the static-prop manager and the entity's own decal placement.
// "r_decals" 0 keeps the BSP, footprint, world and received player decals
// off (a world decal still writes its tool record); entity and projected
// decals ignore it.
//
// Player logos are other players' files: a player's logo is named by the
// first custom-file checksum of the engine's record of that player (its four
// bytes as 8 lower-case hex digits); "downloads/<name>.dat" is copied once to
// "materials/temp/<name>.vtf" in the write directory by the engine (which
// keeps copies inside the write directory and bounds their size) and drawn
// through the material "decals/playerlogoNN" of the player's number. Only
// names of exactly 8 hex digits and player numbers 1 to 64 are accepted.
//
// Indices that arrive from the network answer "not found": an entity number
// outside the list, a hit box whose static prop (hit box - 1) is negative,
// a player number without a logo material. Engine main client thread only.
#pragma once

#include "client/effects/basetempentity.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class ConVar;
class IRecipientFilter;
class KeyValues;

// "r_decals": 0 (the default) keeps the decals above off.
extern ConVar r_decals;

class C_TEBSPDecal : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBSPDecal"; }
	const char *GetNetworkClassName() override { return "C_TEBSPDecal"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32 m_nEntity = 0;
	int32 m_nIndex = 0;
};

class C_TEDecal : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEDecal"; }
	const char *GetNetworkClassName() override { return "C_TEDecal"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecStart{0.0f, 0.0f, 0.0f};
	int32 m_nEntity = 0;
	int32 m_nHitbox = 0;
	int32 m_nIndex = 0;
};

class C_TEFootprintDecal : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEFootprintDecal"; }
	const char *GetNetworkClassName() override { return "C_TEFootprintDecal"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	int32 m_nEntity = 0;
	int32 m_nIndex = 0;
	unsigned char m_chMaterialType = 'C';
};

class C_TEPlayerDecal : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEPlayerDecal"; }
	const char *GetNetworkClassName() override { return "C_TEPlayerDecal"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32 m_nEntity = 0;
	int32 m_nPlayer = 0;
};

class C_TEProjectedDecal : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEProjectedDecal"; }
	const char *GetNetworkClassName() override { return "C_TEProjectedDecal"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_angRotation{0.0f, 0.0f, 0.0f};
	float m_flDistance = 0.0f;
	int32 m_nIndex = 0;
};

class C_TEWorldDecal : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEWorldDecal"; }
	const char *GetNetworkClassName() override { return "C_TEWorldDecal"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32 m_nIndex = 0;
};

extern C_TEBSPDecal g_TEBSPDecal;
extern C_TEDecal g_TEDecal;
extern C_TEFootprintDecal g_TEFootprintDecal;
extern C_TEPlayerDecal g_TEPlayerDecal;
extern C_TEProjectedDecal g_TEProjectedDecal;
extern C_TEWorldDecal g_TEWorldDecal;

// The logo name of a custom-file checksum: its four bytes in memory order as
// 8 lower-case hex digits (name holds at least 9 characters).
void PlayerLogoName(uint32 checksum, char *name, int size);
// Whether a logo name is exactly 8 hex digits (nothing else reaches a path).
bool IsPlayerLogoName(const char *name);

// Replays of the "TempEntity" tool records: world decals (kind 1), entity
// decals (kind 17, on the world) and projected decals (kind 18).
void ReplayWorldDecal(KeyValues *record, IRecipientFilter &filter);
void ReplayDecal(KeyValues *record, IRecipientFilter &filter);
void ReplayProjectedDecal(KeyValues *record, IRecipientFilter &filter);
