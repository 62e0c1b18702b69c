// The map editor's live-edit command that updates the entities an editor
// recorded. No editor runs beside this server (the engine never reports
// edit mode), so no entity is ever recorded and the command updates none.
#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
void UpdateSafeEntitiesCommand()
{
	// Every live-edit command does nothing outside the editor's edit mode.
	if (!engine || !engine->IsInEditMode())
		return;
	Msg("\n====================================================\nPerforming Safe Entity Update\n");
	// Only entities the editor recorded can be sent back to it: none here.
	Msg("Updated %d entities.\n", 0);
}

ConCommand wc_update_safe_entities("wc_update_safe_entities", UpdateSafeEntitiesCommand,
	"Updates entities in the map that can safely be updated (don't have parents or are affected by constraints).",
	0);
} // namespace
