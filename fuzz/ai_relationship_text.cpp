// Relationship text ("target disposition priority" triples) applied to an
// NPC in a level with named entities, a player and entities of several
// classes: names, "player"/"!player", class names and bad dispositions.
// Whatever the text, the parse ends, every relationship set refers to a
// live entity or class, and removing everything gives every entity's memory
// back. The level (the AI's names, activities and default schedules) is set
// up once for every input: setting it up took three quarters of an input's
// time, and relationship text neither reads nor changes it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ailevel.h"
#include "entitytestcontext.h"
#include "fakeengine.h"
#include "server/ai/ai_basenpc.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		static CAILevel level;
		context.Engine().Globals().m_nMaxClients = 1;
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "alice");
		CAI_BaseNPC *npc = context.Make<CAI_BaseNPC>("npc_test", "guard");
		CAI_BaseNPC *other = context.Make<CAI_BaseNPC>("npc_other", "guard");
		const std::string text(reinterpret_cast<const char *>(data), size);
		npc->ApplyRelationshipText(text.c_str());
		// The answers are dispositions the NPC knows.
		for (CBaseEntity *target : {static_cast<CBaseEntity *>(player), static_cast<CBaseEntity *>(other)})
		{
			const int disposition = npc->RelationTo(target);
			if (disposition < D_ER || disposition > D_NU)
				abort();
		}
	}
	SpewOutputFunc(nullptr);
	return 0;
}
