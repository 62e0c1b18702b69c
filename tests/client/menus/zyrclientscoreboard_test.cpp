// The game's scoreboard: rows per team sorted by frags then deaths, what a
// player sees of the other team, the team headers, safe names, the refresh
// timing and the frame growing with its rows.
#include "client/menus/zyrclientscoreboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "client/game/zyrteam.h"
#include "client/world/playerresource.h"
#include "gamemenutest.h"
#include "panels/label.h"
#include "panels/sectionedlistpanel.h"
#include "testglobals.h"
#include "tier1/keyvalues.h"

namespace
{
// The height of 120 is also the least height of the board, which the growth test at the end
// compares against.
const char kScoreBoardLayout[] = R"("Resource/UI/ScoreBoard.res"
{
	"scores" { "ControlName" "CZYRClientScoreBoardDialog" "fieldName" "scores" "xpos" "0" "ypos" "0" "wide" "400" "tall" "120" }
	"ServerName" { "ControlName" "Label" "fieldName" "ServerName" "labelText" "" }
	"PlayerList" { "ControlName" "SectionedListPanel" "fieldName" "PlayerList" "wide" "400" "tall" "120" }
})";

// An event that knows one key, "hostname", and answers others with the caller's default. Its name
// is free, so it also serves for events other than "server_spawn".
class CServerSpawn final : public IGameEvent
{
public:
	explicit CServerSpawn(const char *name) : m_Name(name) {}
	const char *GetName() const override { return m_Name.c_str(); }
	void SetInt(const char *, int) override {}
	void SetBool(const char *, bool) override {}
	void SetString(const char *, const char *) override {}
	int GetInt(const char *, int defaultValue) const override { return defaultValue; }
	const char *GetString(const char *key, const char *defaultValue) const override
	{
		return strcmp(key, "hostname") == 0 ? "Zyrkaven test" : defaultValue;
	}
	void SetFloat(const char *, float) override {}
	float GetFloat(const char *, float defaultValue) const override { return defaultValue; }
	std::string m_Name;
};

class ZyrScoreBoardTest : public GameMenuTest
{
protected:
	void SetUp() override
	{
		GameMenuTest::SetUp();
		m_FileSystem.AddFile("Resource/UI/ScoreBoard.res", kScoreBoardLayout);
		m_pResource = new C_PlayerResource;
		m_pResource->InitNetworkedEntity(40, 1);
		m_pBoard = new CZYRClientScoreBoardDialog(&m_Viewport);
		m_pBoard->AttachToParent(Root());
	}
	void TearDown() override
	{
		// The board reads the player resource and the teams, so it goes before them.
		delete m_pBoard;
		m_pResource->ReleaseObject();
		for (C_Team *team : m_Teams)
			delete team;
		GameMenuTest::TearDown();
	}
	// A player lives in two places that must agree on the index: the name in the engine's player
	// info, the rest in the resource's arrays. The defaults of class 1, star 2 and rank 3 show as
	// Recon, Bravo and Sergeant.
	void Player(int index, const char *name, int team, int frags, int deaths, int classType = 1, int star = 2,
		int rank = 3)
	{
		EnginePlayerInfo info{};
		// The info starts zeroed and the copy stops one byte short, so even a name that is too
		// long keeps its terminator.
		strncpy(info.m_szName, name, sizeof(info.m_szName) - 1);
		m_Engine.m_Players.emplace_back(index, info);
		m_pResource->m_bConnected[index] = true;
		m_pResource->m_bAlive[index] = true;
		m_pResource->m_iTeam[index] = team;
		m_pResource->m_iScore[index] = frags;
		m_pResource->m_iDeaths[index] = deaths;
		m_pResource->m_iClassType[index] = classType;
		m_pResource->m_iStar[index] = star;
		m_pResource->m_iRank[index] = rank;
	}
	// The member indices run from 1 to the given count whether or not such players exist. The
	// header's player number comes from this list, not from the rows.
	void Team(int number, int score, int players)
	{
		C_Team *team = new C_ZYRTeam;
		team->m_iTeamNum = number;
		team->m_iScore = score;
		for (int i = 0; i < players; ++i)
			team->m_PlayerIndices.AddToTail(i + 1);
		m_Teams.push_back(team);
	}
	// Each shown row as "section name rank class star frags deaths alive".
	std::vector<std::string> Rows()
	{
		vgui::SectionedListPanel *list = m_pBoard->PlayerList();
		std::vector<std::string> out;
		for (int row = 0; row < list->ItemCount(); ++row)
		{
			// Rows are walked in display order, but the list's data and section are looked up by
			// item ID, not by row number.
			const int id = list->ItemIDAtRow(row);
			KeyValues *data = list->ItemData(id);
			std::string line = std::to_string(list->ItemSectionID(id));
			// An absent value leaves its place empty between the bars: "2|last|Sergeant|||12|0|"
			// has no class, no star and no alive state.
			for (const char *key : {"name", "rank", "class", "star", "frags", "deaths", "alive"})
				line += std::string("|") + data->ReadString(key);
			out.push_back(line);
		}
		return out;
	}
	std::string SectionTitle(int section)
	{
		// A null header text gives an empty string. The narrowing cast suits plain ASCII titles
		// only.
		const wchar *text = m_pBoard->PlayerList()->ColumnHeaderText(section, 0);
		std::string out;
		for (; text && *text; ++text)
			out += static_cast<char>(*text);
		return out;
	}

	// The clock starts at 10, from which the refresh test counts.
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 0, 32};
	C_PlayerResource *m_pResource = nullptr;
	CZYRClientScoreBoardDialog *m_pBoard = nullptr;
	std::vector<C_Team *> m_Teams;
};
} // namespace

TEST_F(ZyrScoreBoardTest, RowsSortByFragsThenDeathsAndHideTheOtherTeamsDetails)
{
	LocalPlayer(2, 1);
	Player(1, "me", 2, 10, 5);
	// This player ties with "me" at 10 frags and comes first with 2 deaths against 5, although
	// added later.
	Player(2, "A&B", 2, 10, 2);
	Player(3, "#x%s", 3, 4, 0, 2, 1, 0);
	// Slot 32 is the highest one used, and its row has to appear like the others.
	Player(32, "last", 3, 12, 0);
	Player(4, "watcher", 1, 0, 0, 0, 0, 0);
	m_pBoard->ShowOrHide(true);
	EXPECT_TRUE(m_pBoard->IsShown());
	// Teams 2, 3 and 1 fill sections 1, 2 and 3. For a player of team 2 the other sections keep
	// name, rank, frags and deaths, but leave class, star and alive state empty.
	EXPECT_EQ(Rows(), (std::vector<std::string>{
						  "1|A&&B|Sergeant|Recon|Bravo|10|2|Alive",
						  "1|me|Sergeant|Recon|Bravo|10|5|Alive",
						  "2|last|Sergeant|||12|0|",
						  "2|*x*s|Rankless Dog|||4|0|",
						  "3|watcher|Rankless Dog|||0|0|",
					  }));
	const int selected = m_pBoard->PlayerList()->SelectedItemID();
	EXPECT_STREQ(m_pBoard->PlayerList()->ItemData(selected)->ReadString("name"), "me") << "the local row is selected";

	// A spectator sees every team's details.
	m_pBoard->ShowOrHide(false);
	LocalPlayer(1, 0);
	m_pBoard->ShowOrHide(true);
	EXPECT_EQ(Rows()[2], "2|last|Sergeant|Recon|Bravo|12|0|Alive");
}

TEST_F(ZyrScoreBoardTest, ValuesOutsideTheNameTablesShowNothing)
{
	LocalPlayer(2, 1);
	// Class 6 is one past the last name, star -1 lies below the first and rank 99 far above. The
	// three cells stay empty while the row itself is still listed.
	Player(1, "me", 2, 0, 0, 6, -1, 99);
	m_pBoard->ShowOrHide(true);
	EXPECT_EQ(Rows(), (std::vector<std::string>{"1|me||||0|0|Alive"}));
	EXPECT_STREQ(CZYRClientScoreBoardDialog::RankName(5), "Major");
	EXPECT_STREQ(CZYRClientScoreBoardDialog::ClassName(5), "VIP");
	EXPECT_STREQ(CZYRClientScoreBoardDialog::StarName(5), "Echo");
}

TEST_F(ZyrScoreBoardTest, TeamHeadersShowScoreAndPlayers)
{
	LocalPlayer(2, 1);
	// Team 3 doesn't exist at the first showing, so its title stays empty until an update after
	// the team is made.
	Team(2, 7, 3);
	m_pBoard->ShowOrHide(true);
	EXPECT_EQ(SectionTitle(1), "VODADI          Score: 7     Players: 3");
	EXPECT_EQ(SectionTitle(2), "") << "no team 3: the title stays";
	Team(3, 12, 1);
	m_pBoard->UpdateContents();
	EXPECT_EQ(SectionTitle(2), "DIZ              Score: 12     Players: 1");
	EXPECT_EQ(SectionTitle(0), "") << "the header section's name column has no title";
	// Column 4 follows name, rank, class and star, the order in which Rows() reads them.
	EXPECT_EQ(std::string(m_pBoard->PlayerList()->ColumnName(0, 4)), "frags");
	EXPECT_EQ(m_pBoard->PlayerList()->ColumnCount(3), 1) << "the spectators show names only";
}

TEST_F(ZyrScoreBoardTest, ItRefreshesOnceASecondAndAtOnceAfterServerSpawn)
{
	LocalPlayer(2, 1);
	Player(1, "me", 2, 0, 0);
	m_pBoard->ShowOrHide(true);
	// Shown at 10, the next refresh is due one second later, at 11; at 11.5 it is overdue.
	EXPECT_FLOAT_EQ(m_pBoard->NextRefreshTime(), 11.0f);
	EXPECT_FALSE(m_pBoard->WantsUpdates());
	m_Globals->m_flCurTime = 11.5f;
	EXPECT_TRUE(m_pBoard->WantsUpdates());

	// Adding a player changes no row by itself; the event is what brings the second row in.
	Player(2, "new", 2, 0, 0);
	CServerSpawn spawn("server_spawn");
	m_pBoard->FireGameEvent(&spawn);
	EXPECT_EQ(Rows().size(), 2u) << "refreshed at once";
	// The new time counts from the refresh at 11.5, not from the missed 11.
	EXPECT_FLOAT_EQ(m_pBoard->NextRefreshTime(), 12.5f);
	char text[64];
	dynamic_cast<vgui::Label *>(m_pBoard->FindChildNamed("ServerName"))->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "Zyrkaven test");

	// Hidden: events change nothing.
	m_pBoard->ShowOrHide(false);
	// A third player is waiting, so a refresh of the hidden board would give 3 rows instead of 2.
	Player(3, "third", 2, 0, 0);
	CServerSpawn relay("hltv_status");
	m_pBoard->FireGameEvent(&relay);
	EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(ZyrScoreBoardTest, ThirtyTwoRowsGrowTheFrameInsteadOfScrolling)
{
	LocalPlayer(2, 1);
	Player(1, "me", 2, 0, 0);
	m_pBoard->ShowOrHide(true);
	EXPECT_EQ(m_pBoard->MinimumHeight(), 120);
	EXPECT_EQ(m_pBoard->Height(), 120) << "few rows: the layout's height";
	// Even numbers join team 2 and odd ones team 3, with frags equal to the number. Team 2 gets 16
	// of them plus player 1, making 17, and team 3 gets 15, together 32. Row 17, counted from 0,
	// is therefore the first of team 3: p31.
	for (int index = 2; index <= 32; ++index)
		Player(index, ("p" + std::to_string(index)).c_str(), index % 2 ? 3 : 2, index, 0);
	m_pBoard->UpdateContents();
	EXPECT_EQ(Rows().size(), 32u);
	EXPECT_EQ(Rows()[0], "1|p32|Sergeant|Recon|Bravo|32|0|Alive") << "the last slot is listed";
	EXPECT_EQ(Rows()[17], "2|p31|Sergeant|||31|0|") << "team 2 holds 17 rows";
	// The frame has to leave more than 20 units for each of the 32 rows, so it passes 640 where
	// the layout gave 120.
	EXPECT_GT(m_pBoard->Height(), 32 * 20);
	EXPECT_EQ(m_pBoard->PlayerList()->Height(), m_pBoard->Height());
	EXPECT_FALSE(m_pBoard->PlayerList()->IsVerticalScrollBarEnabled());
}

TEST(ClientScoreBoardSafeName, MarkersAreReplacedAndAmpersandsDoubledWithinTheBuffer)
{
	// The byte count includes the terminator: "abcdef" in 4 bytes keeps 3 letters. A '#' is
	// replaced only at the start of the name, a '%' also further in. Three ampersands need 7 bytes
	// when doubled; with 6 the last pair is cut to one.
	const struct
	{
		const char *name;
		int bytes;
		const char *safe;
	} cases[] = {
		{"A&B", 7, "A&&B"},
		{"#x%s", 9, "*x*s"},
		{"x#y", 7, "x#y"},
		{"&&&", 7, "&&&&&&"},
		{"&&&", 6, "&&&&&"},
		{"abcdef", 4, "abc"},
		{"", 1, ""},
	};
	for (const auto &c : cases)
	{
		char out[16];
		// The filler makes a missing terminator show up, since the compared string would then run
		// on into the 'Z's.
		memset(out, 'Z', sizeof(out));
		MakeSafeName(c.name, out, c.bytes);
		EXPECT_STREQ(out, c.safe) << c.name << " in " << c.bytes;
	}
}
