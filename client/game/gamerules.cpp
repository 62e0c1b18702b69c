/*
 * Swaps the client's rules object when the server names a rules class, and publishes the rules
 * proxy entity. Registration records link themselves into a list as they are constructed. The
 * string-change callback deletes the current object, searches that list for the received name and
 * runs the matching creation function; the base constructor then stores the new object in
 * g_pGameRules. The table has to be hooked first, and forgotten before another one can be hooked.
 */
#include "client/game/gamerules.h"

#include <cstdio>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "engine/iengineclient.h"
#include "engine/inetworkstringtable.h"
#include "game/clientclass.h"
#include "game_shared/player/ammodef.h"
#include "game_shared/physics/collisiongroups.h"
#include "game_shared/player/viewvectors.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

C_GameRules *g_pGameRules = nullptr;
C_GameRulesProxy *g_pGameRulesProxy = nullptr;

namespace
{
// The hulls and eyes of rules that know no game.
const CViewVectors kDefaultViewVectors(Vector(0, 0, 64), Vector(-16, -16, 0), Vector(16, 16, 72),
	Vector(-16, -16, 0), Vector(16, 16, 36), Vector(0, 0, 28), Vector(-10, -10, -10), Vector(10, 10, 10),
	Vector(0, 0, 14));

// The null is in place before any constructor runs, so records in different sources can link
// themselves in whatever order those sources are initialised.
GameRulesRegistration *s_pRegistrations = nullptr;
INetworkStringTable *s_pCreationTable = nullptr;

// Longest rules class name taken from the table.
constexpr int kMaxRulesClassName = 256;

void CreateMultiplayRules()
{
	// The pointer is not lost: the C_GameRules constructor stores it in g_pGameRules, from where
	// the change callback later deletes it.
	new C_MultiplayRules;
}

GameRulesRegistration s_MultiplayRulesRegistration("CMultiplayRules", CreateMultiplayRules);

// The rules class name the server put in the string's user data, read
// within the user data's length; when the string carries none, the text.
void RulesClassName(INetworkStringTable *table, int index, const char *text, const void *userData, char *out,
	int outSize)
{
	out[0] = '\0';
	int length = 0;
	const void *data = table ? table->GetStringUserData(index, &length) : nullptr;
	if (!data)
	{
		data = userData;
		length = 0;
	}
	// Bytes are read only when their length is known; the callback's own pointer comes without
	// one, so that case falls through to the text.
	if (data && length > 0)
	{
		const char *bytes = static_cast<const char *>(data);
		int n = 0;
		while (n < length && n < outSize - 1 && bytes[n])
		{
			out[n] = bytes[n];
			++n;
		}
		out[n] = '\0';
		return;
	}
	if (text)
		snprintf(out, static_cast<size_t>(outSize), "%s", text);
}
} // namespace

C_GameRules::C_GameRules() : CAutoGameSystemPerFrame("CGameRules")
{
	g_pGameRules = this;
}

C_GameRules::~C_GameRules()
{
	// If a newer object has already published itself, destroying this one must leave the pointer
	// alone.
	if (g_pGameRules == this)
		g_pGameRules = nullptr;
}

const CViewVectors *C_GameRules::PlayerViewVectors()
{
	return &kDefaultViewVectors;
}

bool C_GameRules::CollisionGroupsCollide(int groupA, int groupB)
{
	return CollisionGroupPairCollides(groupA, groupB);
}

float C_GameRules::AmmoTypeDamage(C_BaseEntity *attacker, C_BaseEntity *victim, int ammoType)
{
	const CAmmoDef *ammo = AmmoDefinitions();
	// A null attacker gets the non-player value; the victim plays no part in the choice.
	if (attacker && attacker->IsPlayerClass())
		return static_cast<float>(ammo->PlayerDamageOf(ammoType));
	return static_cast<float>(ammo->NPCDamageOf(ammoType));
}

GameRulesRegistration::GameRulesRegistration(const char *className, void (*create)())
	: m_pClassName(className), m_pfnCreate(create), m_pNext(s_pRegistrations)
{
	s_pRegistrations = this;
}

void InstallGameRulesCreationHook()
{
	if (s_pCreationTable || !networkstringtable)
		return;
	s_pCreationTable = networkstringtable->FindTable("GameRulesCreation");
	// When the lookup finds nothing the kept pointer stays null, so the next call searches again.
	if (s_pCreationTable)
		s_pCreationTable->SetStringChangedCallback(nullptr, OnGameRulesCreationStringChanged);
}

INetworkStringTable *GameRulesCreationTable()
{
	return s_pCreationTable;
}

void ForgetGameRulesCreationTable()
{
	s_pCreationTable = nullptr;
}

void OnGameRulesCreationStringChanged(void *object, INetworkStringTable *table, int index, const char *text,
	const void *userData)
{
	// The old rules go before the lookup, so an unknown name leaves none, and the check after
	// creation cannot mistake the old object for a new one.
	delete g_pGameRules;
	g_pGameRules = nullptr;

	char className[kMaxRulesClassName];
	RulesClassName(table, index, text, userData, className, sizeof(className));

	GameRulesRegistration *registration = s_pRegistrations;
	// Records are linked at the front, so of two with the same name the one constructed last is
	// found first.
	while (registration && V_CompareNoCase(registration->m_pClassName, className) != 0)
		registration = registration->m_pNext;
	if (!registration)
	{
		// Rules this client cannot follow: it leaves the server instead of
		// playing on without rules.
		Warning("OnGameRulesCreationStringChanged: missing gamerules class '%s' on the client\n", className);
		if (engine)
			engine->ClientCmd("disconnect\n");
		return;
	}
	registration->m_pfnCreate();
	// Creation functions return nothing; the published pointer is the only sign that one worked.
	if (!g_pGameRules)
		Error("OnGameRulesCreationStringChanged: game rules entity (%s) not created", className);
}

// ---------------------------------------------------------------------------
// The rules proxy.

namespace
{
ReceiveProp s_GameRulesProxyProps[1];
ReceivePropTable s_GameRulesProxyTable;

struct GameRulesProxyTable
{
	GameRulesProxyTable()
	{
		MakeReceivePropInteger(s_GameRulesProxyProps[0], "should_never_see_this", 0, 4);
		// With a count of 0 the pointer, one past the single placeholder, refers to no property.
		s_GameRulesProxyTable.Setup(s_GameRulesProxyProps + 1, 0, "DT_GameRulesProxy");
	}
} s_GameRulesProxyTableBuilder;

CClientClassRecord s_GameRulesProxyClass("CGameRulesProxy", CreateNetworkedEntityOf<C_GameRulesProxy>, nullptr,
	&s_GameRulesProxyTable);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_GameRulesProxy, s_GameRulesProxyClass, s_GameRulesProxyTable)

C_GameRulesProxy::C_GameRulesProxy()
{
	g_pGameRulesProxy = this;
}

C_GameRulesProxy::~C_GameRulesProxy()
{
	if (g_pGameRulesProxy == this)
		g_pGameRulesProxy = nullptr;
}
