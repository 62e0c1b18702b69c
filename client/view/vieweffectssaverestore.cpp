/*
 * Connects the view effects to the saved-game system through one static block handler. The header
 * pass decides whether the version matches, and the later Restore call acts on that stored answer.
 */
#include "client/view/vieweffectssaverestore.h"

#include "client/view/vieweffects.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"

namespace
{
// Raise this whenever the data written by SaveState change, or old blocks would be read with the
// wrong layout.
constexpr int16 kViewEffectsSaveVersion = 2;

class CViewEffectsSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "ViewEffects"; }
	void Save(ISave *save) override { vieweffects->SaveState(save); }
	void WriteSaveHeaders(ISave *save) override
	{
		const int16 version = kViewEffectsSaveVersion;
		save->WriteShort(&version);
	}
	void ReadRestoreHeaders(IRestore *restore) override
	{
		m_bDoLoad = restore->ReadShort() == kViewEffectsSaveVersion;
	}
	void Restore(IRestore *restore, bool createPlayers) override
	{
		if (m_bDoLoad)
			vieweffects->RestoreState(restore, createPlayers);
	}

private:
	// Starts false, so Restore does nothing unless a matching header was read first.
	bool m_bDoLoad = false;
};

CViewEffectsSaveRestoreBlockHandler g_ViewEffectsSaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler *GetViewEffectsSaveRestoreBlockHandler()
{
	return &g_ViewEffectsSaveRestoreBlockHandler;
}
