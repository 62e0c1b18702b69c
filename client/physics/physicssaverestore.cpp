/*
 * Supplies one shared handler that gives the block its name and leaves everything else to the
 * default handler it derives from.
 */
#include "client/physics/physicssaverestore.h"

#include "game_shared/save/saverestoreblockset.h"

namespace
{
class CPhysSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "Physics"; }
};

CPhysSaveRestoreBlockHandler g_PhysSaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler *GetPhysSaveRestoreBlockHandler()
{
	return &g_PhysSaveRestoreBlockHandler;
}
