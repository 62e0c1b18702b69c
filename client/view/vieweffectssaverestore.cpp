#include "client/view/vieweffectssaverestore.h"

#include "game_shared/save/saverestoreblockset.h"

namespace
{
class CViewEffectsSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "ViewEffects"; }
};

CViewEffectsSaveRestoreBlockHandler g_ViewEffectsSaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler *GetViewEffectsSaveRestoreBlockHandler()
{
	return &g_ViewEffectsSaveRestoreBlockHandler;
}
