// Save/restore operations of physics-object fields. The physics glue saves
// and restores its objects; until it exists these operations keep nothing.
#include "server/core/save/datadesc.h"

namespace
{
CDefSaveRestoreOps g_PhysicsObjectOps;
} // namespace

ISaveRestoreOps *PhysObjSaveRestoreOpsFor(int interfaceType)
{
	return &g_PhysicsObjectOps;
}
