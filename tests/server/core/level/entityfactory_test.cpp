/*
 * Tests the dictionary that maps classnames to entity factories. One group of tests builds local
 * dictionaries filled with recording factories, which create nothing, and checks look-up,
 * forwarding, warnings, listing order and growth. Another uses the dictionary shared by the whole
 * program, filled by the static registrations below, to create and destroy real entities in a fake
 * engine. The last test runs the two console commands that list the shared dictionary and reads
 * their output through CSpewCapture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/pointentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// One entity class behind two classnames, as the in-world screens are; its
// destruction is visible to the test.
class CFactoryScreen : public CPointEntity
{
public:
	// Counted in a static because the object itself is gone when the test looks.
	~CFactoryScreen() override { ++s_nDestroyed; }
	// Names the C++ class, whichever of the two classnames an entity was created under. The
	// creation test compares it with GetClassname.
	const char *GetDeclaredClassName() override { return "CFactoryScreen"; }

	static int s_nDestroyed;
	// Makes this class larger than CPointEntity, so a factory that reported the size of the base
	// class would be noticed.
	int m_nPanelWords[37];
};
int CFactoryScreen::s_nDestroyed = 0;

// These run as static initialisers and fill the shared dictionary before any test starts. The
// common name prefix lets the command test pick its own entries out of the listing.
REGISTER_ENTITY_FACTORY(zyr_factory_screen, CFactoryScreen);
REGISTER_ENTITY_FACTORY(zyr_factory_screen_team, CFactoryScreen);
// Registered in mixed case, to be found in any case and listed in order.
static CEntityFactory<CPointEntity> g_MixedCaseFactory("Zyr_Factory_Mixed");

// A factory that records what it is asked, for dictionaries built by a test.
class CRecordingFactory final : public IEntityFactory
{
public:
	explicit CRecordingFactory(uint32 size) : m_nSize(size) {}

	// Keeps the pointer, not a copy of the text, so a test can tell the caller's string from the
	// dictionary's stored one. It returns null, so nothing needs to be destroyed.
	IServerNetworkable *CreateEntity(const char *classname) override
	{
		m_CreatedWith.push_back(classname);
		return nullptr;
	}
	// Stores the pointer without following it, which lets tests pass an address that is no
	// networkable.
	void DestroyEntity(IServerNetworkable *networkable) override { m_Destroyed.push_back(networkable); }
	uint32 EntityObjectSize() override { return m_nSize; }

	uint32 m_nSize;
	std::vector<const char *> m_CreatedWith;
	std::vector<IServerNetworkable *> m_Destroyed;
};

// The cast is valid for commands only, not for console variables. A failed ASSERT_NE leaves just
// this helper, before the null pointer is used, and the calling test goes on.
void RunCommand(const char *name)
{
	ConCommandBase *base = ConVar_FindCommandBase(name);
	ASSERT_NE(base, nullptr) << name;
	static_cast<ConCommand *>(base)->Run();
}

// Returns the lines without their newlines. Text after the last newline is dropped, which suits a
// listing that ends each name with one.
std::vector<std::string> SplitLines(const std::string &text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
		lines.push_back(text.substr(start, end - start));
	return lines;
}
} // namespace

TEST(EntityFactoryDictionary, LookupsIgnoreCaseAndKeepTheRegisteredSpelling)
{
	CEntityFactoryDictionary dictionary;
	CRecordingFactory factory(4);
	dictionary.AddFactory(&factory, "info_Lower_mixed");

	EXPECT_EQ(dictionary.FactoryForClassname("INFO_LOWER_MIXED"), &factory);
	EXPECT_EQ(dictionary.FactoryForClassname("info_lower_mixed"), &factory);
	const char *stored = dictionary.StoredClassname("INFO_LOWER_MIXED");
	ASSERT_NE(stored, nullptr);
	EXPECT_STREQ(stored, "info_Lower_mixed");
	// The dictionary's own, stable copy.
	EXPECT_EQ(dictionary.StoredClassname("info_lower_MIXED"), stored);

	// A registered name that merely starts with the text is no match. A null classname gives null
	// here without any harm.
	EXPECT_EQ(dictionary.FactoryForClassname("info_lower"), nullptr);
	EXPECT_EQ(dictionary.FactoryForClassname(nullptr), nullptr);
	EXPECT_EQ(dictionary.StoredClassname("nobody"), nullptr);
	EXPECT_EQ(dictionary.StoredClassname(nullptr), nullptr);
}

TEST(EntityFactoryDictionary, KeepsItsOwnCopyOfTheClassname)
{
	CEntityFactoryDictionary dictionary;
	CRecordingFactory factory(4);
	// A writable array, so the text can change after registration. Both names have nine
	// characters, so the second one fits the ten bytes exactly.
	char name[] = "prop_copy";
	dictionary.AddFactory(&factory, name);
	V_CopyString(name, "prop_gone", sizeof(name));

	EXPECT_EQ(dictionary.FactoryForClassname("prop_copy"), &factory);
	EXPECT_EQ(dictionary.FactoryForClassname("prop_gone"), nullptr);
}

TEST(EntityFactoryDictionary, CreateAndDestroyGoThroughTheFactoryWithTheCallersText)
{
	CEntityFactoryDictionary dictionary;
	CRecordingFactory factory(4);
	dictionary.AddFactory(&factory, "env_thing");

	// Differs from the registered name in case only. The pointer comparison below shows that the
	// factory receives this very text and not the stored spelling.
	const char *asked = "ENV_THING";
	CSpewCapture spew;
	dictionary.CreateByClassname(asked);
	ASSERT_EQ(factory.m_CreatedWith.size(), 1u);
	EXPECT_EQ(factory.m_CreatedWith[0], asked);

	// Just a distinct address to recognise; the recording factory never follows it.
	IServerNetworkable *networkable = reinterpret_cast<IServerNetworkable *>(&factory);
	dictionary.DestroyByClassname("env_thing", networkable);
	ASSERT_EQ(factory.m_Destroyed.size(), 1u);
	EXPECT_EQ(factory.m_Destroyed[0], networkable);
	EXPECT_EQ(spew.Text(), "");
}

TEST(EntityFactoryDictionary, UnknownClassnamesWarnAndDoNothing)
{
	CEntityFactoryDictionary dictionary;
	CRecordingFactory factory(4);
	dictionary.AddFactory(&factory, "env_thing");

	CSpewCapture spew;
	EXPECT_EQ(dictionary.CreateByClassname("env_nothing"), nullptr);
	dictionary.DestroyByClassname("env_nothing", reinterpret_cast<IServerNetworkable *>(&factory));
	EXPECT_EQ(dictionary.CreateByClassname(nullptr), nullptr);

	// Asserted because the entries are read by index below. The null classname counts as unknown
	// too and is printed as (null).
	ASSERT_EQ(spew.Entries().size(), 3u);
	for (const CSpewCapture::Entry &entry : spew.Entries())
		EXPECT_EQ(entry.type, SPEW_WARNING);
	EXPECT_EQ(spew.Entries()[0].text, "Attempted to create unknown entity type env_nothing!\n");
	EXPECT_EQ(spew.Entries()[1].text, "Attempted to destroy unknown entity type env_nothing!\n");
	EXPECT_EQ(spew.Entries()[2].text, "Attempted to create unknown entity type (null)!\n");
	EXPECT_TRUE(factory.m_CreatedWith.empty());
	EXPECT_TRUE(factory.m_Destroyed.empty());
}

TEST(EntityFactoryDictionary, ListingsAreInCaseInsensitiveOrderWithDuplicates)
{
	CEntityFactoryDictionary dictionary;
	// The sizes tell the two factories apart in the size listing.
	CRecordingFactory small(12), large(3000);
	// '_' sorts before letters once letters are folded to lower case.
	dictionary.AddFactory(&small, "weapon_b");
	dictionary.AddFactory(&large, "Info_Target");
	dictionary.AddFactory(&small, "INFO_NULL");
	dictionary.AddFactory(&small, "info_");
	dictionary.AddFactory(&large, "info_target");
	dictionary.AddFactory(&small, "Weapon_A");

	{
		CSpewCapture spew;
		dictionary.DumpNames();
		// INFO_NULL comes before Info_Target because n sorts before t, whatever the case. The two
		// spellings of info_target compare equal, are both kept and appear in the order they were
		// added.
		EXPECT_EQ(spew.Text(SPEW_WARNING), "info_\nINFO_NULL\nInfo_Target\ninfo_target\nWeapon_A\nweapon_b\n");
		// The full text equals the warnings alone, so nothing was printed at another level.
		EXPECT_EQ(spew.Text(), spew.Text(SPEW_WARNING));
	}
	{
		CSpewCapture spew;
		dictionary.DumpSizes();
		EXPECT_EQ(spew.Text(SPEW_MESSAGE),
			" info_: 12 INFO_NULL: 12 Info_Target: 3000 info_target: 3000 Weapon_A: 12 weapon_b: 12");
	}
	// Both entries of a doubled name answer with one of the two factories.
	EXPECT_EQ(dictionary.FactoryForClassname("INFO_TARGET"), &large);
}

TEST(EntityFactoryDictionary, ManyRegistrationsStayFindable)
{
	// Past the first 128 nodes the tree grows.
	CEntityFactoryDictionary dictionary;
	std::vector<CRecordingFactory> factories;
	// The dictionary is given pointers into this vector. Growing past the capacity would move the
	// factories and leave those pointers dangling, so room for all 300 is reserved first.
	factories.reserve(300);
	char name[32];
	for (int i = 0; i < 300; ++i)
	{
		factories.emplace_back(static_cast<uint32>(i));
		// The names run down from npc_299 to npc_000, so each one sorts before all those already
		// added. That order would turn a tree that never rebalances into a plain chain.
		V_FormatToBuffer(name, sizeof(name), "npc_%03d", 299 - i);
		dictionary.AddFactory(&factories.back(), name);
	}
	for (int i = 0; i < 300; ++i)
	{
		V_FormatToBuffer(name, sizeof(name), "NPC_%03d", 299 - i);
		EXPECT_EQ(dictionary.FactoryForClassname(name), &factories[static_cast<size_t>(i)]) << name;
	}
}

// Real entities take their edicts and memory from the engine that EntityTest provides; the tests
// above need neither.
class EntityFactoryCreation : public EntityTest<>
{
};

TEST_F(EntityFactoryCreation, OneClassUnderTwoClassnamesKeepsTheClassnameAsked)
{
	IEntityFactoryDictionary *dictionary = GetEntityFactoryDictionary();
	// The counter is shared by the whole program run, so only the difference from here on is
	// compared.
	const int destroyedBefore = CFactoryScreen::s_nDestroyed;

	IServerNetworkable *team = dictionary->CreateByClassname("zyr_factory_screen_team");
	ASSERT_NE(team, nullptr);
	CBaseEntity *entity = team->GetEntityObject();
	ASSERT_NE(entity, nullptr);
	// CreateByClassname hands out the entity's networkable, and the same pointer goes back into
	// DestroyByClassname.
	EXPECT_EQ(team, entity->NetworkProp());
	EXPECT_STREQ(entity->GetDeclaredClassName(), "CFactoryScreen");
	EXPECT_STREQ(entity->GetClassname(), "zyr_factory_screen_team");
	EXPECT_NE(entity->GetEdict(), nullptr);
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), 1);

	IServerNetworkable *plain = dictionary->CreateByClassname("zyr_factory_screen");
	ASSERT_NE(plain, nullptr);
	EXPECT_STREQ(plain->GetEntityObject()->GetClassname(), "zyr_factory_screen");
	EXPECT_STREQ(plain->GetEntityObject()->GetDeclaredClassName(), "CFactoryScreen");

	EXPECT_EQ(dictionary->FactoryForClassname("zyr_factory_screen")->EntityObjectSize(), sizeof(CFactoryScreen));

	dictionary->DestroyByClassname("zyr_factory_screen_team", team);
	// The classname only picks the factory here, so its case need not match. After these two calls
	// team and plain point to destroyed entities.
	dictionary->DestroyByClassname("ZYR_FACTORY_SCREEN", plain);
	EXPECT_EQ(CFactoryScreen::s_nDestroyed, destroyedBefore + 2);
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), 0);

	// A null networkable is ignored.
	CSpewCapture spew;
	dictionary->DestroyByClassname("zyr_factory_screen", nullptr);
	EXPECT_EQ(CFactoryScreen::s_nDestroyed, destroyedBefore + 2);
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(EntityFactoryCreation, UnknownClassnameCreatesNothing)
{
	CSpewCapture spew;
	EXPECT_EQ(GetEntityFactoryDictionary()->CreateByClassname("zyr_factory_missing"), nullptr);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Attempted to create unknown entity type zyr_factory_missing!\n");
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), 0);
}

TEST(EntityFactoryCommands, ListTheLibraryDictionaryInOrder)
{
	ConCommandBase *names = ConVar_FindCommandBase("dumpentityfactories");
	ConCommandBase *sizes = ConVar_FindCommandBase("dump_entity_sizes");
	ASSERT_NE(names, nullptr);
	ASSERT_NE(sizes, nullptr);
	EXPECT_STREQ(names->GetHelpText(), "Lists all entity factory names.");
	EXPECT_TRUE(names->HasFlags(FCVAR_GAMEDLL | FCVAR_CHEAT));
	EXPECT_STREQ(sizes->GetHelpText(), "Print sizeof(entclass)");
	EXPECT_TRUE(sizes->HasFlags(FCVAR_CHEAT));

	CSpewCapture spew;
	RunCommand("dumpentityfactories");
	// The names are printed as warnings and the sizes as messages, so each listing is read at its
	// own level.
	const std::vector<std::string> lines = SplitLines(spew.Text(SPEW_WARNING));
	// The shared dictionary may hold other registrations as well, so this compares neighbours and
	// not the full list. Names that are equal but for case pass.
	for (size_t i = 1; i < lines.size(); ++i)
		EXPECT_LE(V_CompareNoCaseCrt(lines[i - 1].c_str(), lines[i].c_str()), 0) << lines[i - 1] << " / " << lines[i];
	std::vector<std::string> ours;
	for (const std::string &line : lines)
	{
		// rfind with position 0 can match only at the start of the line, so it works as a prefix
		// test.
		if (line.rfind("zyr_factory", 0) == 0 || line.rfind("Zyr_Factory", 0) == 0)
			ours.push_back(line);
	}
	EXPECT_EQ(ours, (std::vector<std::string>{"Zyr_Factory_Mixed", "zyr_factory_screen", "zyr_factory_screen_team"}));

	spew.Clear();
	RunCommand("dump_entity_sizes");
	const std::string sizesText = spew.Text(SPEW_MESSAGE);
	EXPECT_EQ(sizesText.find('\n'), std::string::npos);
	const std::string screen = " zyr_factory_screen: " + std::to_string(sizeof(CFactoryScreen));
	const std::string team = " zyr_factory_screen_team: " + std::to_string(sizeof(CFactoryScreen));
	// The two entries are searched for as one string, which also proves that they stand side by
	// side.
	EXPECT_NE(sizesText.find(screen + team), std::string::npos) << sizesText;
}
