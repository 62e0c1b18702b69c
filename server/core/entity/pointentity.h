// The small entity classes declared with the core: point entities (no size),
// server-only entities (never networked), and the two that are both or are
// pure logic.
#pragma once

#include "server/core/entity/baseentity.h"

// A networked entity at a point: refuses the keys "mins" and "maxs".
class CPointEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	CPointEntity() : CBaseEntity(false) {}

	const char *GetDeclaredClassName() override { return "CPointEntity"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Not solid.
	void SpawnEntity() override;
};

// An entity that lives only on the server.
class CServerOnlyEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	CServerOnlyEntity() : CBaseEntity(true) {}

	const char *GetDeclaredClassName() override { return "CServerOnlyEntity"; }
};

// A server-only entity at a point: refuses the keys "mins" and "maxs".
class CServerOnlyPointEntity : public CServerOnlyEntity
{
public:
	typedef CServerOnlyEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CServerOnlyPointEntity"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
};

// A server-only entity of map logic: refuses the keys "mins" and "maxs".
class CLogicalEntity : public CServerOnlyEntity
{
public:
	typedef CServerOnlyEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CLogicalEntity"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
};

// The shared rule: "mins" and "maxs" (ignoring case) are refused with a
// warning naming the classname and reported as handled; true when refused.
bool RefusePointEntitySizeKey(CBaseEntity *entity, const char *key);
