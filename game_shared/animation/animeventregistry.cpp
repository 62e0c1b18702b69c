// The animation-event registry.
#include "game_shared/animation/animeventregistry.h"

#include "engine/studio.h"
#include "game_shared/animation/nameregistry.h"
#include "tier0/dbg.h"

namespace
{
// A row has no number field: the registering loop uses its index, so a row inserted in the middle
// would shift the numbers of those after it. AE_NPC_RIGHTFOOT is event 2 because it is the third
// row.
struct SharedAnimEvent
{
	const char *name;
	int32 type;
};

// The shared events: number = position. Client events (type AE_TYPE_CLIENT)
// are skipped by the server's walk over a sequence's named events.
const SharedAnimEvent s_SharedAnimEvents[SHARED_ANIM_EVENT_COUNT] = {
	{"AE_EMPTY", AE_TYPE_SERVER},
	{"AE_NPC_LEFTFOOT", AE_TYPE_SERVER},
	{"AE_NPC_RIGHTFOOT", AE_TYPE_SERVER},
	{"AE_NPC_BODYDROP_LIGHT", AE_TYPE_SERVER},
	{"AE_NPC_BODYDROP_HEAVY", AE_TYPE_SERVER},
	{"AE_NPC_SWISHSOUND", AE_TYPE_SERVER},
	{"AE_NPC_180TURN", AE_TYPE_SERVER},
	{"AE_NPC_ITEM_PICKUP", AE_TYPE_SERVER},
	{"AE_NPC_WEAPON_DROP", AE_TYPE_SERVER},
	{"AE_NPC_WEAPON_SET_SEQUENCE_NAME", AE_TYPE_SERVER},
	{"AE_NPC_WEAPON_SET_SEQUENCE_NUMBER", AE_TYPE_SERVER},
	{"AE_NPC_WEAPON_SET_ACTIVITY", AE_TYPE_SERVER},
	{"AE_NPC_HOLSTER", AE_TYPE_SERVER},
	{"AE_NPC_DRAW", AE_TYPE_SERVER},
	{"AE_NPC_WEAPON_FIRE", AE_TYPE_SERVER | 8},
	{"AE_CL_PLAYSOUND", AE_TYPE_CLIENT},
	{"AE_SV_PLAYSOUND", AE_TYPE_SERVER},
	{"AE_CL_STOPSOUND", AE_TYPE_CLIENT},
	{"AE_START_SCRIPTED_EFFECT", AE_TYPE_SERVER},
	{"AE_STOP_SCRIPTED_EFFECT", AE_TYPE_SERVER},
	{"AE_CLIENT_EFFECT_ATTACH", AE_TYPE_CLIENT},
	{"AE_MUZZLEFLASH", AE_TYPE_CLIENT},
	{"AE_NPC_MUZZLEFLASH", AE_TYPE_CLIENT},
	{"AE_THUMPER_THUMP", AE_TYPE_SERVER},
	{"AE_AMMOCRATE_PICKUP_AMMO", AE_TYPE_SERVER},
	{"AE_NPC_RAGDOLL", AE_TYPE_SERVER},
	{"AE_NPC_ADDGESTURE", AE_TYPE_SERVER},
	{"AE_NPC_RESTARTGESTURE", AE_TYPE_SERVER},
	{"AE_NPC_ATTACK_BROADCAST", AE_TYPE_SERVER},
	{"AE_NPC_HURT_INTERACTION_PARTNER", AE_TYPE_SERVER},
	{"AE_NPC_SET_INTERACTION_CANTDIE", AE_TYPE_SERVER},
};

// Set when the registry is destroyed at the process's exit. A host may end
// its level from an exit handler, and the level's world frees the
// registry's entries then: after the registry is gone that is skipped. (A
// plain flag: it stays readable while the exit runs.)
bool s_bRegistryDestroyed = false;

struct AnimEventRegistry : CNameNumberRegistry<AnimEventEntry>
{
	// A derived destructor's body runs before its base's, so the flag is already up when the table
	// itself is torn down.
	~AnimEventRegistry() { s_bRegistryDestroyed = true; }
};

// The registry is built on the first call, whichever function makes it, so it does not depend on
// the order in which globals are constructed.
CNameNumberRegistry<AnimEventEntry> &AnimEvents()
{
	static AnimEventRegistry s_Registry;
	return s_Registry;
}
} // namespace

void ResetAnimEventNumbering()
{
	// The shared registration raises this to 30 again, but only if the entries were freed in
	// between: names that still stand are refused and leave the highest number at 0.
	AnimEvents().m_nHighest = 0;
}

void FreeAnimEventRegistry()
{
	// The flag is tested before AnimEvents() is called, since the static it returns is a dead
	// object once the flag is set.
	if (!s_bRegistryDestroyed)
		AnimEvents().Free();
}

void RegisterSharedAnimEvents()
{
	// The result is ignored: a name or number already taken keeps its existing entry and the loop
	// goes on.
	for (int number = 0; number < SHARED_ANIM_EVENT_COUNT; number++)
		RegisterSharedAnimEvent(s_SharedAnimEvents[number].name, number, s_SharedAnimEvents[number].type);
}

bool RegisterSharedAnimEvent(const char *name, int number, int32 type)
{
	const CNameNumberRegistry<AnimEventEntry> &registry = AnimEvents();
	// Null is tested first, so the name lookup is not handed one. Refusing a taken number as well
	// keeps number-to-name lookups unambiguous.
	if (!name || registry.EntryOfName(name) || registry.EntryOfNumber(number))
		return false;
	AddAnimEventEntry(name, number, false, type);
	return true;
}

int RegisterPrivateAnimEvent(const char *name)
{
	AnimEventEntry *added = nullptr;
	const int number = AnimEvents().RegisterPrivate(name, "***\nShared<->Private Event collision!\n***\n", &added);
	// Stays null when the name was already registered or collides with a shared one, so an
	// existing entry's type bits are not overwritten.
	if (added)
		added->m_nType = AE_TYPE_SERVER;
	return number;
}

AnimEventEntry *AddAnimEventEntry(const char *name, int number, bool isPrivate, int32 type)
{
	AnimEventEntry *entry = AnimEvents().Add(name, number, isPrivate);
	entry->m_nType = type;
	return entry;
}

int AnimEventNumberOfName(const char *name)
{
	const AnimEventEntry *entry = AnimEvents().EntryOfName(name);
	// Unknown is -1 and not 0, because 0 is a real event, AE_EMPTY.
	return entry ? entry->m_nNumber : -1;
}

const char *AnimEventNameOfNumber(int number)
{
	const CNameNumberRegistry<AnimEventEntry> &registry = AnimEvents();
	const AnimEventEntry *entry = registry.EntryOfNumber(number);
	return entry ? registry.NameOf(*entry) : nullptr;
}

int32 AnimEventTypeOfNumber(int number)
{
	const AnimEventEntry *entry = AnimEvents().EntryOfNumber(number);
	// -1 has every bit set, so a caller must compare with -1 before testing single type bits.
	return entry ? entry->m_nType : -1;
}

int32 AnimEventListVersion()
{
	return AnimEvents().m_nListVersion;
}
