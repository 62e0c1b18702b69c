// Relationships as maps set them: the relationship text of the
// "Relationship" key (and, later, the "SetRelationship" input), and the
// player-ally rule.
#include <cstdlib>
#include <cstring>

#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
// The relationship class of players.
const int kPlayerRelationshipClass = 1;
// The longest relationship text read (longer text is cut).
const int kRelationshipTextSize = 1000;

// The place in the table plus one is the disposition, so "D_HT" gives 1 and "D_NU" gives 4. The
// table must stay in the order of the enum's values. Case is ignored.
int DispositionOfText(const char *text)
{
	static const char *const kNames[] = {"D_HT", "D_FR", "D_LI", "D_NU"};
	for (int i = 0; i < 4; ++i)
	{
		if (!V_CompareNoCaseCrt(text, kNames[i]))
			return i + 1;
	}
	return D_ER;
}

// The next space-separated token of the buffer (none at the end).
char *NextToken(char *&cursor)
{
	while (*cursor == ' ')
		++cursor;
	if (!*cursor)
		return nullptr;
	char *token = cursor;
	while (*cursor && *cursor != ' ')
		++cursor;
	// Ends the token in place and steps past the space, so the next call starts on fresh text.
	if (*cursor)
		*cursor++ = '\0';
	return token;
}
} // namespace

// Reads triples of target, disposition and priority. "guard D_HT 5 player D_LI" gives two entries,
// the second with the unset priority. A bad entry ends the reading, but entries before it stay
// applied.
void CAI_BaseNPC::ApplyRelationshipText(const char *text)
{
	if (!text)
		return;
	char buffer[kRelationshipTextSize];
	// NextToken writes terminators into the text, so it works on a copy.
	V_CopyString(buffer, text, sizeof(buffer));
	char *cursor = buffer;

	while (char *target = NextToken(cursor))
	{
		const char *dispositionText = NextToken(cursor);
		if (!dispositionText)
		{
			Warning("Can't parse relationship info (%s)\n", text);
			return;
		}
		const int disposition = DispositionOfText(dispositionText);
		if (disposition == D_ER)
		{
			Warning("***ERROR***\nBad relationship type (%s) to unknown entity (%s)!\n", dispositionText, target);
			return;
		}
		const char *priorityText = NextToken(cursor);
		const int priority = priorityText ? atoi(priorityText) : RELATIONSHIP_PRIORITY_UNSET;

		bool found = false;
		// Several entities may share a name; each gets the relationship. Names are tried before
		// "player" and class names.
		for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, target); entity;
			 entity = gEntList.FindEntityNamed(entity, target))
		{
			AddEntityRelationship(entity, disposition, priority);
			found = true;
		}
		if (found)
			continue;

		if (!V_CompareNoCaseCrt(target, "player") || !V_CompareNoCaseCrt(target, "!player"))
		{
			SetEntityRelationship(kPlayerRelationshipClass, disposition, priority);
			continue;
		}
		CBaseEntity *probe = nullptr;
		// The factory is looked up first, so an unknown class name is never passed to creation.
		// The probe exists only to tell its relationship class and is deleted right after.
		if (GetEntityFactoryDictionary()->FactoryForClassname(target))
			probe = CreateEntityByName(target);
		if (!probe)
		{
			DevWarning("Couldn't set relationship to unknown entity or class (%s)!\n", target);
			continue;
		}
		// This applies to the whole relationship class, so it also covers other entity classes
		// that share it.
		SetEntityRelationship(probe->GetRelationshipClass(), disposition, priority);
		UTIL_DeleteEntityNow(probe);
	}
}

bool CAI_BaseNPC::IsPlayerAllyOf(CBaseEntity *entity)
{
	if (entity)
		return RelationTo(entity) == D_LI;
	// Without an entity the question is about the single-player host. Multiplayer answers no; a
	// host that doesn't exist yet counts as an ally.
	if (!gpGlobals || gpGlobals->m_nMaxClients != 1)
		return false;
	CBasePlayer *player = UTIL_SinglePlayerHost();
	return !player || RelationTo(player) == D_LI;
}
