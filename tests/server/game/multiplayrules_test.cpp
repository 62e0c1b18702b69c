// The multiplayer rules: the map cycle, death scoring and "player_death",
// the frag limit ending the level, the server configuration and fall damage.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "entitytest.h"
#include "memoryfilesystem.h"
#include "recordinggameevents.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/game/iscorer.h"
#include "server/game/multiplayrules.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

namespace
{
std::set<std::string> g_ValidMaps;
bool IsTestMap(const char *name)
{
	return g_ValidMaps.count(name) != 0;
}

std::string NextMap(const char *cycle, const char *current)
{
	char buffer[MAX_MAPCYCLE_NAME];
	MapCycleNextMap(cycle, current, IsTestMap, buffer, sizeof(buffer));
	return buffer;
}
} // namespace

TEST(MapCycle, TheNextValidMapAfterTheCurrentOneElseTheFirst)
{
	g_ValidMaps = {"a", "b", "c", "cur", std::string(31, 'l')};
	struct Case
	{
		const char *cycle;
		const char *current;
		const char *next;
	};
	const Case cases[] = {
		{"a b c", "a", "b"},
		{"a\nb\nc\n", "c", "a"},         // last: back to the first
		{"a b c", "elsewhere", "a"},     // not listed: the first
		{"a b c", "B", "c"},             // the current map is found ignoring case
		{"a gone c", "a", "c"},          // an invalid entry after the current one is skipped
		{"gone a b", "b", "b"},          // an invalid first entry is no fallback: the current map
		{"", "cur", "cur"},              // an empty cycle keeps the current map
		{nullptr, "cur", "cur"},         // so does a missing one
		{"a \x01 b", "a", "a"},          // a control character ends the walk: the first entry
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.cycle ? c.cycle : "(none)");
		EXPECT_EQ(NextMap(c.cycle, c.current), c.next);
	}
	// A token longer than 31 characters is cut to 31.
	EXPECT_EQ(NextMap(("a " + std::string(40, 'l')).c_str(), "a"), std::string(31, 'l'));
	// A small buffer gets what fits.
	char small[3];
	MapCycleNextMap("a bbbb", "a", [](const char *) { return true; }, small, sizeof(small));
	EXPECT_STREQ(small, "bb");
}

namespace
{
class CMapEngine : public CFakeEngine
{
public:
	bool IsMapValid(const char *name) override { return IsTestMap(name); }
	void ChangeLevel(const char *mapName, const char *landmark) override { m_Changes.push_back(mapName); }
	std::vector<std::string> m_Changes;
};

class MultiplayRulesTest : public EntityTest<CMapEngine>
{
protected:
	void SetUp() override
	{
		g_ValidMaps = {"a", "b", "c"};
		m_pSavedFileSystem = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_Engine.Globals().m_nMaxClients = 2;
		m_Engine.Globals().m_pszMapName = "c";
		m_Context.ReserveEdict(1);
		m_pVictim = m_Context.Make<CBasePlayer>("player");
		m_Context.ReserveEdict(2);
		m_pKiller = m_Context.Make<CBasePlayer>("player");
		m_Engine.SetUserId(1, 11);
		m_Engine.SetUserId(2, 12);
		m_pRules = std::make_unique<CMultiplayRules>();
	}
	void TearDown() override
	{
		m_pRules.reset();
		SetGameOver(false);
		g_pFullFileSystem = m_pSavedFileSystem;
		EntityTest::TearDown();
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFileSystem = nullptr;
	CRecordingEvents m_Events;
	CScopedGameEvents m_InstalledEvents{m_Events};
	CBasePlayer *m_pVictim = nullptr;
	CBasePlayer *m_pKiller = nullptr;
	std::unique_ptr<CMultiplayRules> m_pRules;
};
} // namespace

TEST_F(MultiplayRulesTest, TheConstructorRunsTheSkillAndServerConfigurations)
{
	const std::vector<std::string> &commands = m_Engine.ServerCommands();
	ASSERT_GE(commands.size(), 2u);
	EXPECT_EQ(commands[commands.size() - 2], "exec skill1.cfg\n");
	EXPECT_EQ(commands.back(), "exec listenserver.cfg\n");
	EXPECT_FALSE(IsGameOver());

	m_Engine.SetDedicated(true);
	CSpewCapture spew;
	CMultiplayRules dedicated;
	EXPECT_EQ(m_Engine.ServerCommands().back(), "exec server.cfg\n");
	EXPECT_NE(spew.Text().find("Executing dedicated server config file\n"), std::string::npos);
}

TEST_F(MultiplayRulesTest, DeathsScoreTheKillerAndCostASuicide)
{
	// A kill: the killer scores, the victim counts a death.
	m_pRules->OnPlayerKilled(m_pVictim, CTakeDamageInfo(m_pKiller, m_pKiller, 50.0f, 0));
	EXPECT_EQ(m_pKiller->FragCount(), 1);
	EXPECT_EQ(m_pVictim->DeathCount(), 1);
	EXPECT_EQ(m_pVictim->FragCount(), 0);
	// A suicide, and a death without a player to blame: a frag each.
	m_pRules->OnPlayerKilled(m_pVictim, CTakeDamageInfo(m_pVictim, m_pVictim, 50.0f, 0));
	CBaseEntity *world = Make("info_target");
	m_pRules->OnPlayerKilled(m_pVictim, CTakeDamageInfo(world, world, 50.0f, 0));
	EXPECT_EQ(m_pVictim->FragCount(), -2);
	EXPECT_EQ(m_pVictim->DeathCount(), 3);

	const std::vector<CRecordedEvent> deaths = m_Events.Named("player_death");
	ASSERT_EQ(deaths.size(), 3u);
	const int attackers[] = {12, 11, 0};
	for (size_t i = 0; i < deaths.size(); ++i)
	{
		EXPECT_EQ(deaths[i].GetInt("userid", -1), 11);
		EXPECT_EQ(deaths[i].GetInt("attacker", -1), attackers[i]);
		EXPECT_EQ(deaths[i].GetInt("priority", -1), 7);
	}
}

// A device that kills for the player who placed it.
class CTestScorer : public CBaseEntity, public IScorer
{
public:
	CBaseEntity *GetScorer() override { return m_hOwner.Get(); }
	CHandle<CBaseEntity> m_hOwner;
};

// A kill by a scorer counts for the player it names, whether the scorer is
// the attacker or only the inflictor; a scorer naming nobody credits nobody.
TEST_F(MultiplayRulesTest, AScorersKillCountsForThePlayerItNames)
{
	CTestScorer *device = Make<CTestScorer>("info_target");
	device->m_hOwner = m_pKiller;
	CBaseEntity *world = Make("info_target");
	EXPECT_EQ(CMultiplayRules::FindKiller(device, device), m_pKiller);
	EXPECT_EQ(CMultiplayRules::FindKiller(world, device), m_pKiller);
	EXPECT_EQ(CMultiplayRules::FindKiller(m_pVictim, device), m_pVictim);
	m_pRules->OnPlayerKilled(m_pVictim, CTakeDamageInfo(device, device, 50.0f, 0));
	EXPECT_EQ(m_pKiller->FragCount(), 1);
	device->m_hOwner = nullptr;
	EXPECT_EQ(CMultiplayRules::FindKiller(device, device), nullptr);
}

TEST_F(MultiplayRulesTest, TheFragLimitEndsTheLevelAtTheNextMapOfTheCycle)
{
	ConVar *fraglimit = static_cast<ConVar *>(ConVar_FindCommandBase("mp_fraglimit"));
	ASSERT_NE(fraglimit, nullptr);
	m_Files.AddFile("mapcycle.txt", "a\nb\nc\n");

	// No limits: the level never ends.
	m_pKiller->AddFrags(5);
	m_pRules->Think();
	EXPECT_FALSE(IsGameOver());

	fraglimit->SetIntValue(5);
	m_pRules->Think();
	fraglimit->SetIntValue(0);
	EXPECT_TRUE(IsGameOver()) << "the intermission starts";
	EXPECT_TRUE(m_Engine.m_Changes.empty());
	// Input is frozen while it lasts.
	m_pVictim->m_nButtons = 1;
	m_pRules->OnPlayerThink(m_pVictim);
	EXPECT_EQ(m_pVictim->m_nButtons, 0);

	CSpewCapture spew;
	m_pRules->Think();
	EXPECT_EQ(m_Engine.m_Changes, std::vector<std::string>{"a"}) << "c is last: the cycle starts over";
	EXPECT_NE(spew.Text().find("CHANGE LEVEL: a\n"), std::string::npos) << spew.Text();

	// The thinks until the engine changes the level ask no more.
	spew.Clear();
	m_pRules->Think();
	m_pRules->ChangeToNextLevel();
	EXPECT_EQ(m_Engine.m_Changes.size(), 1u);
	EXPECT_EQ(spew.Text().find("CHANGE LEVEL"), std::string::npos) << spew.Text();
	EXPECT_TRUE(IsGameOver());
	// The next level's rules ask again.
	m_pRules = std::make_unique<CMultiplayRules>();
	m_pRules->ChangeToNextLevel();
	EXPECT_EQ(m_Engine.m_Changes.size(), 2u);
}

TEST_F(MultiplayRulesTest, AMissingCycleFileKeepsTheCurrentMap)
{
	char next[MAX_MAPCYCLE_NAME];
	m_pRules->NextMapName(next, sizeof(next));
	EXPECT_STREQ(next, "c");
}

TEST_F(MultiplayRulesTest, FallDamageIsTenUnlessRealisticFallDamageIsOn)
{
	ConVar *falldamage = static_cast<ConVar *>(ConVar_FindCommandBase("mp_falldamage"));
	ASSERT_NE(falldamage, nullptr);
	m_pVictim->m_Local.m_flFallVelocity = 1024.0f;
	EXPECT_FLOAT_EQ(m_pRules->FallDamageAmount(m_pVictim), 10.0f);
	falldamage->SetIntValue(1);
	EXPECT_NEAR(m_pRules->FallDamageAmount(m_pVictim), 444.0f * 0.22522523f, 1e-3f);
	falldamage->SetIntValue(0);
}
