// The map's decal entities: "infodecal" (CDecal) places a decal on the
// brush or world surface it touches, "info_projecteddecal" (CProjectedDecal)
// projects one along its angles. An unnamed one places its decal when the
// level starts (permanently, so clients that join later see it); a named one
// waits to be used or to receive "Activate", sends the decal once to every
// player and is removed 0.1 s later. An unknown texture ("Can't find decal
// %s\n") removes the entity at spawn, as does spawn flag 2048 in a
// deathmatch game.
#pragma once

#include "server/core/entity/pointentity.h"
#include "game_shared/util/tracefilter.h"

class CRecipientFilter;

// Spawn flag: not in deathmatch games.
#define SF_DECAL_NOTINDEATHMATCH 2048

class CDecal : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CDecal"; }
	// "texture": the decal precached (preloaded) and its index kept.
	bool ApplyKeyValue(const char *key, const char *value) override;
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;

	// The permanent decal where the entity touches a surface (an entity
	// without a model gets none), then the entity goes.
	void StaticDecal();
	// The decal to every player at once; removed 0.1 s later.
	void TriggerDecal(CBaseEntity *activator, CBaseEntity *caller, int useType, float value);
	void InputActivate(inputdata_t &data);

	// Passes over undrawn entities and the props, weapons and items a
	// placed decal should go through.
	class CTraceFilterValidForDecal : public CTraceFilterSimple
	{
	public:
		CTraceFilterValidForDecal(const IHandleEntity *passEntity, int collisionGroup)
			: CTraceFilterSimple(passEntity, collisionGroup)
		{
		}
		bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
	};

	int32 m_nTexture;      // decal index; negative when unknown
	bool m_bLowPriority;
};

class CProjectedDecal : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CProjectedDecal"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;

	// To every player as an initial message (later clients too), then gone.
	void StaticDecal();
	void TriggerDecal(CBaseEntity *activator, CBaseEntity *caller, int useType, float value);
	void InputActivate(inputdata_t &data);
	// The projected decal from the absolute origin along the absolute angles.
	void ProjectToFilter(CRecipientFilter &filter);

	int32 m_nTexture;
	float m_flDistance;
};
