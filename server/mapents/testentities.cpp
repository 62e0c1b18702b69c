/*
 * Implements the test entities and the cheat commands that exercise networking with them. Handle
 * and proxy tests keep their state in file-level variables, which the commands change and the
 * transmit or send code reads later. The random spawner works in stages: creators are registered,
 * the init command copies them and sizes the slots, and the spawn, randomise and remove commands
 * then work on those slots. Commands take their arguments through Arg and ArgInt and report
 * trouble through Refuse.
 */
#include "server/mapents/testentities.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "engine/edict.h"
#include "game_shared/util/textparsing.h"
#include "public/game/sendtable.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/clientconnections.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/networkedfield.h"
#include "server/mapents/world.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(handle_test, CHandleTest);
REGISTER_ENTITY_FACTORY(handle_dummy, CHandleDummy);
REGISTER_ENTITY_FACTORY(test_proxytoggle, CTest_ProxyToggle_Networkable);
REGISTER_ENTITY_FACTORY(test_traceline, CTestTraceline);

namespace
{
// Written by the enable command as 0 or 1 and read by the send proxy when the sub-table is
// encoded.
int s_nProxySwitch = 1;
CTest_ProxyToggle_Networkable *s_pProxyToggle = nullptr;

// Passes the entity's data on while the switch is on; otherwise no client
// receives the sub-table.
const void *SendProxyProxyToggleData(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID)
{
	if (s_nProxySwitch)
		return data;
	recipients->ClearAllRecipients();
	return nullptr;
}

RecipientProxyEntry s_ProxyToggleProxy(SendProxyProxyToggleData);
} // namespace

#define HANDLETEST_OFFSET(field) static_cast<int>(offsetof(CHandleTest, field))
#define PROXYTOGGLE_OFFSET(field) static_cast<int>(offsetof(CTest_ProxyToggle_Networkable, field))
#define TRACELINE_OFFSET(field) static_cast<int>(offsetof(CTestTraceline, field))

BEGIN_SEND_TABLE(DT_HandleTest)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropEntityHandle("m_Handle", HANDLETEST_OFFSET(m_Handle)),
	MakeSendPropInteger("m_bSendHandle", HANDLETEST_OFFSET(m_bSendHandle), 1, 8),
END_SEND_TABLE(DT_HandleTest)

BEGIN_SEND_TABLE(DT_ProxyToggle_ProxiedData)
	MakeSendPropInteger("m_WithProxy", PROXYTOGGLE_OFFSET(m_WithProxy), 4, 32),
END_SEND_TABLE(DT_ProxyToggle_ProxiedData)

BEGIN_SEND_TABLE(DT_ProxyToggle)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropTable("blah", 0, &DT_ProxyToggle_ProxiedData, SendProxyProxyToggleData),
END_SEND_TABLE(DT_ProxyToggle)

BEGIN_SEND_TABLE(DT_TestTraceline)
	MakeSendPropInteger("m_clrRender", TRACELINE_OFFSET(m_clrRender), 4, 32, SPROP_UNSIGNED),
	MakeSendPropVector("m_vecOrigin", TRACELINE_OFFSET(m_vecOrigin), 12, 19, 0, -16384.0f, 16384.0f,
		SendProxyStepOrigin),
	MakeSendPropFloat("m_angRotation[0]", TRACELINE_OFFSET(m_angRotation.x), 4, 19, 0, -16384.0f, 16384.0f),
	MakeSendPropFloat("m_angRotation[1]", TRACELINE_OFFSET(m_angRotation.y), 4, 19, 0, -16384.0f, 16384.0f),
	MakeSendPropFloat("m_angRotation[2]", TRACELINE_OFFSET(m_angRotation.z), 4, 19, 0, -16384.0f, 16384.0f),
	MakeSendPropEntityHandle("moveparent", TRACELINE_OFFSET(m_hMoveParent)),
END_SEND_TABLE(DT_TestTraceline)

IMPLEMENT_SERVER_CLASS_RECORD(CHandleTest, DT_HandleTest)
IMPLEMENT_SERVER_CLASS_RECORD(CTest_ProxyToggle_Networkable, DT_ProxyToggle)
IMPLEMENT_SERVER_CLASS_RECORD(CTestTraceline, DT_TestTraceline)

BEGIN_DATADESC(CTestTraceline)
	DEFINE_FUNCTION(Spin),
END_DATADESC()

// ---------------------------------------------------------------------------
// Entities

CServerClassRecord *CHandleTest::GetNetworkClass()
{
	return &g_CHandleTest_ServerClass;
}

int CHandleTest::RecomputeTransmitState()
{
	// Always sent, but decided each time: the transmit selection marks an
	// edict flagged always-send without asking the entity, and this entity's
	// marking must run to bring the handle's entity along.
	return SetEdictTransmitFlags(0);
}

// Reached because RecomputeTransmitState sets no always flag; answering "always" here keeps the
// entity sent to everyone while still passing through MarkForTransmit.
int CHandleTest::DecideTransmit(const CCheckTransmitInfo *info)
{
	return FL_EDICT_ALWAYS;
}

void CHandleTest::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	const int index = EntityIndex();
	// An entity already marked for this client is finished, so a handle leading back here cannot
	// recurse without end. The range test comes first because an entity without an edict has no
	// bit to read.
	if (index >= 0 && index < MAX_EDICTS && info->m_pTransmitEdict->IsBitSet(index))
		return;
	BaseClass::MarkForTransmit(info, always);
	if (m_bSendHandle)
	{
		// The handle gives null once its entity is removed; then this entity alone is marked.
		if (CBaseEntity *entity = m_Handle.Get())
			entity->MarkForTransmit(info, always);
	}
}

CTest_ProxyToggle_Networkable::CTest_ProxyToggle_Networkable()
{
	// The newest entity takes over as the one the set-value command acts on.
	s_pProxyToggle = this;
}

CTest_ProxyToggle_Networkable::~CTest_ProxyToggle_Networkable()
{
	// Removing an older entity leaves the newer one registered. Removing the registered one leaves
	// none, even if older ones still exist.
	if (s_pProxyToggle == this)
		s_pProxyToggle = nullptr;
}

CServerClassRecord *CTest_ProxyToggle_Networkable::GetNetworkClass()
{
	return &g_CTest_ProxyToggle_Networkable_ServerClass;
}

int CTest_ProxyToggle_Networkable::RecomputeTransmitState()
{
	// Nothing else has to be marked along with this entity, so the plain always flag is enough,
	// unlike for CHandleTest.
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CTest_ProxyToggle_Networkable::SetWithProxy(int value)
{
	StoreNetworkedField(this, m_WithProxy, value);
}

// The send table of this class does not include DT_BaseEntity: it lists colour, origin, the three
// angles and move parent itself, so other base fields are not networked for it.
CServerClassRecord *CTestTraceline::GetNetworkClass()
{
	return &g_CTestTraceline_ServerClass;
}

int CTestTraceline::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CTestTraceline::SpawnEntity()
{
	StoreRenderColor(255, 255, 255, 255);
	SetThinkContext(static_cast<BASEPTR>(&CTestTraceline::Spin), 0.0f, nullptr);
	// Due at the current time, so spinning starts with the first chance to think.
	ScheduleThink(gpGlobals->m_flCurTime);
}

namespace
{
// Registered at load with the other console entries, so that the set of
// entries does not depend on whether a test_traceline ever spun.
ConVar traceline_spin("traceline_spin", "1", 0);
} // namespace

// Derives the angles from the clock instead of adding to the old ones, so after a pause the line
// jumps to where it would have been. The cube of the sine stays within -1 to 1, which keeps x
// between 90 and 270: at time 0 the angles are x 180, y 0; at about 1.57 s they are x 270, y 15.7.
void CTestTraceline::Spin()
{
	const float now = gpGlobals->m_flCurTime;
	if (traceline_spin.GetFloat() != 0.0f)
	{
		const float s = sinf(now);
		QAngle angles = GetLocalAngles();
		angles.x = (s * s * s + 2.0f) * 90.0f;
		angles.y = now * 10.0f;
		AssignLocalAngles(angles);
	}
	// Booked even while the variable is 0, so that setting it back to non-zero resumes the spin
	// without respawning the entity.
	ScheduleThink(now);
}

int TestProxyToggleSwitch()
{
	return s_nProxySwitch;
}

CTest_ProxyToggle_Networkable *TestProxyToggleEntity()
{
	return s_pProxyToggle;
}

// ---------------------------------------------------------------------------
// Random points

Vector RandomWorldPoint()
{
	// Draws the three axes independently within the world's box. Nothing is traced, so the point
	// can fall inside solid geometry.
	CWorld *world = CurrentWorldEntity();
	if (!world)
		return Vector(0.0f, 0.0f, 0.0f);
	const Vector &mins = world->m_WorldMins;
	const Vector &maxs = world->m_WorldMaxs;
	return Vector(RandomFloat(mins.x, maxs.x), RandomFloat(mins.y, maxs.y), RandomFloat(mins.z, maxs.z));
}

void MoveToRandomWorldPoint(CBaseEntity *entity)
{
	if (!entity || !UTIL_SinglePlayerHost())
		return;
	entity->SetAbsoluteOrigin(RandomWorldPoint());
}

// ---------------------------------------------------------------------------
// Commands

namespace
{
// Remembers the test entity between runs of Test_EHandle. Being a handle, it reads as null after
// the entity is removed, and the next run builds a new pair.
CHandle<CBaseEntity> s_hHandleTest;

// The list lives inside the function so that it is constructed on first use: creators may register
// during static initialisation of other source files, before this file's own globals exist.
std::vector<RandomEntityCreatorFn> &RegisteredCreators()
{
	static std::vector<RandomEntityCreatorFn> creators;
	return creators;
}

// State shared by the random-entity commands. The creators are a copy taken at init, and the slots
// hold handles, so an entity removed by other means simply leaves its slot empty.
struct RandomEntitySpawner
{
	std::vector<RandomEntityCreatorFn> creators;
	std::vector<CHandle<CBaseEntity>> slots;
	bool initialised = false;
};

RandomEntitySpawner &Spawner()
{
	static RandomEntitySpawner spawner;
	return spawner;
}

// A missing argument: the server's own console stops the program as the
// developer tools always did; a client's command only tells that client.
void Refuse(const char *text)
{
	// An issuer index above 0 is a client. If its player cannot be found the text is dropped, but
	// the return still keeps the call away from Error.
	if (UTIL_CommandIssuerIndex() > 0)
	{
		if (CBasePlayer *player = UTIL_CommandIssuer())
		{
			const std::string line = std::string(text) + "\n";
			UTIL_PrintToClient(player, HUD_PRINTCONSOLE, line.c_str());
		}
		return;
	}
	// The text is passed as an argument, not as the format, since it can contain a classname typed
	// by the user, percent signs included.
	Error("%s", text);
}

// The count includes the command's own name, so a command with one argument gives 2. Without an
// engine it is 0 and commands see their arguments as missing.
int ArgCount()
{
	return engine ? engine->Cmd_Argc() : 0;
}

// Gives an empty string in place of null, so callers can parse or print the result without a
// check.
const char *Arg(int index)
{
	const char *text = engine ? engine->Cmd_Argv(index) : nullptr;
	return text ? text : "";
}

int ArgInt(int index)
{
	int value = 0;
	UTIL_ParseInts(&value, 1, Arg(index));
	return value;
}

// Creates an entity and checks that the factory made the expected class. One of another class is
// removed with a warning instead of being left in the world. Null therefore means either that
// creation failed or that the type was wrong.
template <class T>
T *CreateChecked(const char *classname)
{
	CBaseEntity *entity = CreateEntityByName(classname);
	T *typed = dynamic_cast<T *>(entity);
	if (entity && !typed)
	{
		Warning("classname %s used to create wrong class type\n", classname);
		UTIL_RemoveEntity(entity);
	}
	return typed;
}

void TestEHandleCommand()
{
	// Later runs flip the flag on the existing entity. The change goes through StoreNetworkedField
	// so that it is reported for sending.
	if (CHandleTest *test = dynamic_cast<CHandleTest *>(s_hHandleTest.Get()))
	{
		StoreNetworkedField(test, test->m_bSendHandle, !test->m_bSendHandle);
		return;
	}
	CHandleTest *test = CreateChecked<CHandleTest>("handle_test");
	CHandleDummy *dummy = CreateChecked<CHandleDummy>("handle_dummy");
	// Both entities are needed; if one is missing, the other is removed so that no half pair stays
	// behind.
	if (!test || !dummy)
	{
		if (test)
			UTIL_RemoveEntity(test);
		if (dummy)
			UTIL_RemoveEntity(dummy);
		return;
	}
	// The handle is set before the spawn, and s_hHandleTest after it, so later runs find a
	// complete pair.
	test->m_Handle = dummy;
	RunEntitySpawn(test);
	s_hHandleTest = test;
	Msg("Created EHANDLE test entity. Run this command again to transmit the second ent.\n");
}

void TestProxyToggleEnableProxyCommand()
{
	if (ArgCount() < 2)
	{
		Refuse("Test_ProxyToggle_EnableProxy: requires parameter (0 or 1).");
		return;
	}
	// Any non-zero number counts as on: an argument of 5 stores 1.
	s_nProxySwitch = ArgInt(1) != 0 ? 1 : 0;
}

void TestProxyToggleSetValueCommand()
{
	if (ArgCount() < 2)
	{
		Refuse("Test_ProxyToggle_SetValue: requires value parameter.");
		return;
	}
	if (!s_pProxyToggle)
	{
		Refuse("Test_ProxyToggle_SetValue: no entity present.");
		return;
	}
	s_pProxyToggle->SetWithProxy(ArgInt(1));
}

void TestInitRandomEntitySpawnerCommand()
{
	int slots = 100;
	if (ArgCount() >= 2)
		slots = ArgInt(1);
	// A count below 1 or past the edict limit changes nothing.
	if (slots < 1 || slots > MAX_EDICTS)
		return;
	RandomEntitySpawner &spawner = Spawner();
	// A creator registered after this point is not used until the command runs again.
	spawner.creators = RegisteredCreators();
	// Replaces all the slots with empty handles. Entities from an earlier run stay in the world
	// but are no longer reached by the spawner commands.
	spawner.slots.assign(static_cast<size_t>(slots), CHandle<CBaseEntity>());
	spawner.initialised = true;
	Msg("Test_InitRandomEntitySpawner: created %d slots.\n", slots);
}

void TestSpawnRandomEntitiesCommand()
{
	if (ArgCount() < 3)
	{
		Refuse("Test_SpawnRandomEntities <min # entities> <max # entities> missing arguments.");
		return;
	}
	RandomEntitySpawner &spawner = Spawner();
	if (!spawner.initialised || spawner.slots.empty())
	{
		Refuse("Test_SpawnRandomEntities: not initialized (call Test_InitRandomEntitySpawner frst).");
		return;
	}
	// Without a creator there is nothing to spawn: picking from an empty
	// list is never attempted.
	if (spawner.creators.empty())
		return;
	// The number of replacements is random between the two arguments, both included; 0 or less
	// makes the loop do nothing.
	const int count = RandomInt(ArgInt(1), ArgInt(2));
	for (int i = 0; i < count; ++i)
	{
		// Slots are picked with repetition, so one run can hit the same slot twice and delete what
		// it just made: a count of 10 may leave fewer than 10 new entities.
		CHandle<CBaseEntity> &slot = spawner.slots[static_cast<size_t>(RandomInt(0, static_cast<int>(spawner.slots.size()) - 1))];
		// The old occupant is deleted at once, not queued, so it is gone before its replacement is
		// created.
		if (CBaseEntity *old = slot.Get())
			UTIL_DeleteEntityNow(old);
		RandomEntityCreatorFn creator =
			spawner.creators[static_cast<size_t>(RandomInt(0, static_cast<int>(spawner.creators.size()) - 1))];
		// A creator may return null, which leaves the slot empty.
		slot = creator ? creator() : nullptr;
	}
}

void TestRemoveAllRandomEntitiesCommand()
{
	// Before the init command has run there are no slots and the loop does nothing. The slots keep
	// their number, so spawning can go on afterwards without a new init.
	for (CHandle<CBaseEntity> &slot : Spawner().slots)
	{
		if (CBaseEntity *entity = slot.Get())
			UTIL_RemoveEntity(entity);
	}
}

void TestRandomizeInPVSCommand()
{
	if (ArgCount() < 2)
	{
		Refuse("Test_RandomizeInPVS <percentage chance to change>");
		return;
	}
	const int percentage = ArgInt(1);
	for (CHandle<CBaseEntity> &slot : Spawner().slots)
	{
		CBaseEntity *entity = slot.Get();
		if (!entity)
			continue;
		// The roll has 101 outcomes, 0 to 100. A percentage of 0 changes nothing, 50 lets the
		// rolls 0 to 49 through, and anything above 100 changes all occupied slots.
		if (RandomInt(0, 100) >= percentage)
			continue;
		// Flips visibility, so repeated runs make entities vanish and reappear for clients. The
		// refresh follows the clearing of the bit, so that the transmit state is worked out for a
		// visible entity.
		if (entity->m_fEffects & EF_NODRAW)
		{
			entity->AndEffects(~EF_NODRAW);
			entity->RefreshTransmitState();
		}
		else
		{
			entity->AddEffectFlags(EF_NODRAW);
		}
	}
}

void TestCreateEntityCommand()
{
	if (ArgCount() < 2)
	{
		Refuse("Test_CreateEntity: requires entity classname argument.");
		return;
	}
	const char *classname = Arg(1);
	if (!CreateEntityByName(classname))
	{
		// A classname too long for the buffer is cut short by snprintf, which still ends the text
		// properly.
		char text[320];
		snprintf(text, sizeof(text), "Test_CreateEntity( %s ) failed.", classname);
		Refuse(text);
	}
}

void TestRandomPlayerPositionCommand()
{
	CBasePlayer *player = UTIL_SinglePlayerHost();
	if (!player)
	{
		Refuse("Test_RandomPlayerPosition: no local player entity.");
		return;
	}
	// Checked here because RandomWorldPoint answers the zero vector without a world, and the
	// player would be moved to the origin instead of getting a message.
	if (!CurrentWorldEntity())
	{
		Refuse("Test_RandomPlayerPosition: no world entity.");
		return;
	}
	player->ForceOrigin(RandomWorldPoint());
}

// These objects add their commands when they are constructed at load. All carry FCVAR_CHEAT, so
// they need cheats enabled.
ConCommand Test_EHandle("Test_EHandle", TestEHandleCommand, nullptr, FCVAR_CHEAT);
ConCommand Test_ProxyToggle_EnableProxy("Test_ProxyToggle_EnableProxy", TestProxyToggleEnableProxyCommand, nullptr,
	FCVAR_CHEAT);
ConCommand Test_ProxyToggle_SetValue("Test_ProxyToggle_SetValue", TestProxyToggleSetValueCommand, nullptr, FCVAR_CHEAT);
ConCommand Test_InitRandomEntitySpawner("Test_InitRandomEntitySpawner", TestInitRandomEntitySpawnerCommand, nullptr,
	FCVAR_CHEAT);
ConCommand Test_SpawnRandomEntities("Test_SpawnRandomEntities", TestSpawnRandomEntitiesCommand, nullptr, FCVAR_CHEAT);
ConCommand Test_RandomizeInPVS("Test_RandomizeInPVS", TestRandomizeInPVSCommand, nullptr, FCVAR_CHEAT);
ConCommand Test_RemoveAllRandomEntities("Test_RemoveAllRandomEntities", TestRemoveAllRandomEntitiesCommand, nullptr,
	FCVAR_CHEAT);
ConCommand Test_CreateEntity("Test_CreateEntity", TestCreateEntityCommand, nullptr, FCVAR_CHEAT);
ConCommand Test_RandomPlayerPosition("Test_RandomPlayerPosition", TestRandomPlayerPositionCommand, nullptr,
	FCVAR_CHEAT);
} // namespace

void RegisterRandomEntityCreator(RandomEntityCreatorFn creator)
{
	// Null is dropped here, so it neither enters the list nor takes a share of the random picks.
	if (creator)
		RegisteredCreators().push_back(creator);
}
