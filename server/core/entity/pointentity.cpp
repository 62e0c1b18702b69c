/*
 * Keeps map data from giving a size to entities that are only a point: the ApplyKeyValue overrides
 * ask one shared function first and pass a key to their base class only when it was not refused.
 */
#include "server/core/entity/pointentity.h"

#include "tier0/dbg.h"
#include "tier1/strtools.h"

bool RefusePointEntitySizeKey(CBaseEntity *entity, const char *key)
{
	// The comparison yields 0 on a match, so a null key or one differing from both names leaves
	// here unrefused.
	if (!key || (V_CompareNoCase(key, "mins") && V_CompareNoCase(key, "maxs")))
		return false;
	Warning("Warning! Can't specify mins/maxs for point entities! (%s)\n", entity->GetClassname());
	return true;
}

bool CPointEntity::ApplyKeyValue(const char *key, const char *value)
{
	if (RefusePointEntitySizeKey(this, key))
		return true;
	return BaseClass::ApplyKeyValue(key, value);
}

void CPointEntity::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
}

bool CServerOnlyPointEntity::ApplyKeyValue(const char *key, const char *value)
{
	if (RefusePointEntitySizeKey(this, key))
		return true;
	return BaseClass::ApplyKeyValue(key, value);
}

bool CLogicalEntity::ApplyKeyValue(const char *key, const char *value)
{
	if (RefusePointEntitySizeKey(this, key))
		return true;
	return BaseClass::ApplyKeyValue(key, value);
}
