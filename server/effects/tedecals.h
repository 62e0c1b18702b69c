// The decal temp entities: a decal on a brush entity or the world where a
// point touches it ("BSP Decal"), on an entity's hit box where a trace from
// a start point met it ("Entity Decal"), on the world ("World Decal"),
// projected along a direction over a distance ("Projected Decal"), a
// footprint on an entity ("Footprint Decal") and a player's spray ("Player
// Decal"). Decal indices travel in 9 bits (footprints: 8), entity indices
// and hit boxes in 11.
//
// "m_nPlayer" of the player decal travels in 5 bits, as the clients read
// it: player 32 of a 32-player game arrives as 0.
#pragma once

#include "server/effects/tempentity.h"

class CTEBSPDecal : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBSPDecal)
	explicit CTEBSPDecal(const char *name) : CBaseTempEntity(name) {}
	// Entity 0 and decal 0 at the surface point ahead of the tester.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin{};
	int32 m_nEntity{};
	int32 m_nIndex{};
};

class CTEDecal : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEDecal)
	explicit CTEDecal(const char *name) : CBaseTempEntity(name) {}
	// Entity 0 and decal 0 at the surface point; the start and hit box keep
	// the last send's.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin{};
	Vector m_vecStart{};
	int32 m_nEntity{};
	int32 m_nHitbox{};
	int32 m_nIndex{};
};

class CTEWorldDecal : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEWorldDecal)
	explicit CTEWorldDecal(const char *name) : CBaseTempEntity(name) {}
	// Decal 0 at the surface point.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin{};
	int32 m_nIndex{};
};

class CTEProjectedDecal : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEProjectedDecal)
	// The distance starts at 64.
	explicit CTEProjectedDecal(const char *name) : CBaseTempEntity(name), m_flDistance(64.0f) {}
	// Distance 1024, decal 0, the tester's angles, at height 24 and 24 ahead.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin{};
	int32 m_nIndex{};
	float m_flDistance{};
	QAngle m_angRotation{};
};

class CTEFootprintDecal : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEFootprintDecal)
	// The material type starts as 'C' (concrete).
	explicit CTEFootprintDecal(const char *name) : CBaseTempEntity(name), m_chMaterialType('C') {}

	Vector m_vecOrigin{};
	Vector m_vecDirection{};   // of unit length once sent
	int32 m_nEntity{};
	int32 m_nIndex{};
	char m_chMaterialType{};
};

class CTEPlayerDecal : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEPlayerDecal)
	explicit CTEPlayerDecal(const char *name) : CBaseTempEntity(name) {}
	// Player 1's spray on the world at the surface point.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	int32 m_nPlayer{};
	Vector m_vecOrigin{};
	int32 m_nEntity{};
};

DECLARE_SEND_TABLE(DT_TEBSPDecal)
DECLARE_SEND_TABLE(DT_TEDecal)
DECLARE_SEND_TABLE(DT_TEWorldDecal)
DECLARE_SEND_TABLE(DT_TEProjectedDecal)
DECLARE_SEND_TABLE(DT_TEFootprintDecal)
DECLARE_SEND_TABLE(DT_TEPlayerDecal)

extern CTEFootprintDecal g_TEFootprintDecal;
extern CTEPlayerDecal g_TEPlayerDecal;
extern CTEBSPDecal g_TEBSPDecal;
extern CTEDecal g_TEDecal;
extern CTEWorldDecal g_TEWorldDecal;
extern CTEProjectedDecal g_TEProjectedDecal;

// Fill every field of the kind and play it back.
void TE_BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex, int decalIndex);
void TE_Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start, int entityIndex,
	int hitbox, int decalIndex);
void TE_WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex);
void TE_ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
	float distance, int decalIndex);
// The direction is sent normalised (a zero direction stays zero).
void TE_FootprintDecal(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction,
	int entityIndex, int decalIndex, unsigned char materialType);
void TE_PlayerDecal(IRecipientFilter &filter, float delay, const Vector *position, int player, int entityIndex);
