// Places: the names of "NavPlace.db", whole and partial look-ups, the
// listing, the completion of "nav_use_place" and the place commands.
#include <gtest/gtest.h>

#include <string>

#include "navtest.h"
#include "tier1/convar.h"

namespace
{
using NavPlacesTest = NavTest;

// Remakes the mesh over another "NavPlace.db" (none for null).
void UseDatabase(NavTest &test, CMemoryFileSystem &files, CNavMesh *&mesh, const char *text)
{
	// The fixture's SetUp has already stored a "NavPlace.db", so the store is emptied first; with
	// a null text the file is then really absent.
	files.RemoveAllFiles();
	if (text)
		files.AddFile("NavPlace.db", text);
	// The parameter is a reference to the fixture's m_pMesh, so TearDown deletes the new mesh and
	// not the freed one. The global is null in between, so it does not point at the freed mesh
	// while the new one is constructed.
	delete mesh;
	g_pNavMesh = nullptr;
	mesh = new CNavMesh;
	g_pNavMesh = mesh;
}

int Complete(const char *line, char out[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	ConCommand *command = static_cast<ConCommand *>(ConVar_FindCommandBase("nav_use_place"));
	return command->CompleteArguments(line, out);
}
} // namespace

TEST_F(NavPlacesTest, PartialNamesPickTheExactNameOrTheOnlyPrefixMatch)
{
	// "bri" begins both Bridge and BridgeEast and so picks neither, while "bridge" equals a whole
	// name and wins although it also begins BridgeEast. The empty text begins all three names.
	struct Case
	{
		const char *text;
		const char *place; // null: none
	} cases[] = {{"bri", nullptr}, {"bridge", "Bridge"}, {"BRIDGEe", "BridgeEast"}, {"bu", "Bunker"},
		{"x", nullptr}, {"", nullptr}};
	for (const Case &c : cases)
	{
		const unsigned int place = Mesh().PartialNameToPlace(c.text);
		EXPECT_STREQ(place ? Mesh().PlaceToName(place) : nullptr, c.place) << c.text;
	}
	EXPECT_EQ(Nav({"nav_use_place", "bri"}), "Ambiguous\n");
	EXPECT_EQ(Nav({"nav_use_place", "bridge"}), "Current place set to 'Bridge'\n");
	// Places are numbered from 1 in file order, so with three names both 0 and 4 lie outside.
	EXPECT_EQ(Mesh().GetCurrentPlace(), 1u);
	EXPECT_EQ(Mesh().PlaceToName(0), nullptr);
	EXPECT_EQ(Mesh().PlaceToName(4), nullptr);
}

TEST_F(NavPlacesTest, TheDatabaseTakesNamesLineByLineWithoutLineEnds)
{
	// A blank line still takes a number, and the 130 characters split into 127 and 3, which makes
	// five places out of four lines.
	UseDatabase(*this, m_Files, m_pMesh, ("Alpha\r\nBeta\r\n\r\n" + std::string(130, 'c') + "\n").c_str());
	ASSERT_EQ(Mesh().PlaceCount(), 5);
	EXPECT_STREQ(Mesh().PlaceToName(1), "Alpha");
	EXPECT_STREQ(Mesh().PlaceToName(2), "Beta");
	EXPECT_STREQ(Mesh().PlaceToName(3), "");
	EXPECT_EQ(std::string(Mesh().PlaceToName(4)), std::string(127, 'c')) << "a line reads 127 characters at a time";
	EXPECT_EQ(std::string(Mesh().PlaceToName(5)), std::string(3, 'c'));
}

TEST_F(NavPlacesTest, WithoutADatabaseEveryNameIsAmbiguous)
{
	UseDatabase(*this, m_Files, m_pMesh, nullptr);
	EXPECT_EQ(Nav({"nav_use_place"}), "There are no entries in the Place database.\n");
	// Finding no name prints the same word as finding several.
	EXPECT_EQ(Nav({"nav_use_place", "bridge"}), "Ambiguous\n");
}

TEST_F(NavPlacesTest, TheListingMarksTheCurrentPlaceThreeToALine)
{
	UseDatabase(*this, m_Files, m_pMesh, "delta\nAlpha\ncharlie\nbravo\n");
	Mesh().SetCurrentPlace(Mesh().NameToPlace("bravo"));
	// The listing is sorted without regard to case, not in file order, and the marker takes its
	// width out of the name's column.
	EXPECT_EQ(Nav({"nav_use_place"}),
		"Alpha                         --> bravo                     charlie                       \n"
		"delta                         \n");
}

TEST_F(NavPlacesTest, CompletionOffersUpToSixtyFourNamesForThePrefix)
{
	std::string names;
	// The names run from b100 to b169; the cut at 64 makes b163 the last one offered.
	for (int i = 0; i < 70; ++i)
		names += "b" + std::to_string(100 + i) + "\n";
	UseDatabase(*this, m_Files, m_pMesh, (names + "alpha\n").c_str());
	static char out[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
	ASSERT_EQ(Complete("nav_use_place b", out), 64);
	EXPECT_STREQ(out[0], "nav_use_place b100");
	EXPECT_STREQ(out[63], "nav_use_place b163");
	ASSERT_EQ(Complete("nav_use_place AL", out), 1);
	EXPECT_STREQ(out[0], "nav_use_place alpha");
	EXPECT_EQ(Complete("nav_use", out), 64) << "a line shorter than the command has an empty prefix";
}

TEST_F(NavPlacesTest, PlaceListAndReplace)
{
	EXPECT_EQ(Nav({"nav_place_list"}), "Map uses 0 place names:\n");
	CNavArea *a = AddFlatArea(0, 0, 100, 100);
	CNavArea *b = AddFlatArea(100, 0, 200, 100);
	CNavArea *c = AddFlatArea(200, 0, 300, 100);
	a->m_place = 3;
	b->m_place = 1;
	c->m_place = 3;
	// Bunker has the higher number but comes first, because the first area uses it; the third area
	// does not list it again.
	EXPECT_EQ(Nav({"nav_place_list"}), "Map uses 2 place names:\n    Bunker\n    Bridge\n");

	EXPECT_EQ(Nav({"nav_place_replace", "bunker"}), "Usage: nav_place_replace <OldPlace> <NewPlace>\n");
	EXPECT_EQ(Nav({"nav_place_replace", "bu", "bri"}), "Ambiguous\n");
	EXPECT_EQ(a->m_place, 3u);
	// "bu" resolves to place 3 and "bridgeeast" to 2, so the two Bunker areas change and the
	// Bridge area keeps 1.
	EXPECT_EQ(Nav({"nav_place_replace", "bu", "bridgeeast"}), "");
	EXPECT_EQ(a->m_place, 2u);
	EXPECT_EQ(b->m_place, 1u);
	EXPECT_EQ(c->m_place, 2u);
}
