// The world entity ("worldspawn", CWorld): the map's static geometry (model
// 1 on edict 0), the map-wide settings its keys give, the few of them the
// clients need ("DT_WORLD"), and, when it precaches, the level-wide set-up
// of the server: the game rules, the AI sound list, the precache window, the
// game systems' level load, the sentences, the shared assets and the light
// styles.
//
// Each map has one world; a second "worldspawn" finds edict 0 taken and is
// refused. Only the current world tears the level down when it goes.
#pragma once

#include "server/core/entity/baseentity.h"

class CWorld : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	// Takes edict 0 (when free), resets the activity and event numbering,
	// is solid as a brush model and does not move.
	CWorld();
	// The registries empty, the rules' level end and deletion, no current
	// world (only for the current world).
	~CWorld() override;

	const char *GetDeclaredClassName() override { return "CWorld"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CWorld"; }
	// "skyname" sets "sv_skyname", "newunit" marks a one-way transition,
	// "world_mins" and "world_maxs" read three decimal numbers; then the
	// description's keys.
	bool ApplyKeyValue(const char *key, const char *value) override;
	// At the map's origin with model 1, a world brush, an empty event
	// queue; then the precache.
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// A decal of the group from the decal emitter: on the hit box when the
	// trace has one, else on the world.
	void ApplyDecalTrace(CTraceResult *trace, const char *decalName) override;
	int GetRequiredEdictSlot() override { return 0; }
	// The world ignores physics collisions and friction.
	void PhysicsCollided(int index, CGameCollisionEvent *event) override {}
	void PhysicsFrictionEvent(IPhysicsObject *object, float energy, int surface, int otherSurface) override {}

	bool GetDisplayTitle() const { return m_bDisplayTitle; }
	void SetDisplayTitle(bool display) { m_bDisplayTitle = display; }
	bool GetStartDark() const { return m_bStartDark; }
	void SetStartDark(bool startDark);
	bool IsColdWorld() const { return m_bColdWorld; }

	string_t m_iszChapterTitle;
	float m_flWaveHeight;
	Vector m_WorldMins;
	Vector m_WorldMaxs;
	float m_flMaxOccludeeArea;
	float m_flMinOccluderArea;
	float m_flMinPropScreenSpaceWidth;
	float m_flMaxPropScreenSpaceWidth;
	string_t m_iszDetailSpriteMaterial;
	bool m_bStartDark;
	bool m_bColdWorld;
	bool m_bDisplayTitle;
};

// The world of the current map; none before its precache and after it goes.
CWorld *CurrentWorldEntity();

// The default light styles' texts ("m" for a style above 12).
const char *GetDefaultLightStylePattern(int style);
// Reads up to three decimal numbers (no hexadecimal, infinity or NaN, no
// value beyond the float range) into the vector; the count read. The
// components after a bad one keep their values.
int ParseDecimalVector(const char *text, Vector &out);
