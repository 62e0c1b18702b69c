// Saved-game files through the host's reader: nothing may crash, hang or
// overrun; a file the reader takes must write back to the same bytes (a
// version-1 file as its version-2 form). Each
// level of a file the reader takes is then restored through the library's
// "Entities" and "Templates" blocks as the host restores a level (headers
// first, then the bodies): whatever the data, the restore ends, and removing
// everything gives every entity's memory back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "game_shared/core/gamestringpool.h"
#include "host/core/savefile.h"
#include "savedlevelbuffer.h"
#include "server/core/level/globalstate.h"
#include "server/core/level/templates.h"
#include "game_shared/save/entitysaverestore.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
// The levels restored per file.
constexpr size_t kMaxLevelsRestored = 4;

void RestoreLevel(const SavedLevel &level)
{
	CEntityTestContext context;
	context.Globals().m_pszMapName = "fuzz_map";
	{
		CSavedLevelBuffer buffer(level.m_Section.m_Data.data(), level.m_Section.m_Data.size(), level.m_nHeaderAreaSize,
			level.m_Section.m_Symbols);
		V_CopyString(buffer.Get()->m_GameInfo.szCurrentMapName, level.m_MapName.c_str(),
			sizeof(buffer.Get()->m_GameInfo.szCurrentMapName));
		CSaveRestoreBlockSet set("FuzzLevel");
		set.AddBlockHandler(GetEntitySaveRestoreBlockHandler());
		set.AddBlockHandler(GetTemplateSaveRestoreBlockHandler());
		buffer.ReadHeaders(set);
		buffer.RebaseAtBodies();
		CRestore restore(buffer.Get());
		set.Restore(&restore, true);
		set.PostRestore();
	}
	context.RemoveListedEntities();
	RemoveAllTemplates();
	GlobalState_Reset();
	if (!context.Leftovers().empty())
		abort();
	GetGameStringPool()->FreeAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 1024 * 1024)
		return 0;
	SavedGame game;
	std::string error;
	if (!CSaveFile::Read(data, size, game, error))
	{
		if (error.empty() || !game.m_Levels.empty())
			abort();
		return 0;
	}
	std::vector<uint8> written;
	if (!CSaveFile::Write(game, written, error))
		abort();
	// The host writes the newest version: a version-1 file comes back as
	// version 2 with no client part (a flag of 0 after the levels).
	std::vector<uint8> expected(data, data + size);
	if (size >= 8 && data[4] == 1)
	{
		expected[4] = static_cast<uint8>(CSaveFile::VERSION);
		expected.insert(expected.end(), 4, 0);
	}
	if (written != expected)
		abort();

	SpewOutputFunc(QuietSpew);
	for (size_t i = 0; i < game.m_Levels.size() && i < kMaxLevelsRestored; ++i)
		RestoreLevel(game.m_Levels[i]);
	SpewOutputFunc(nullptr);
	return 0;
}
