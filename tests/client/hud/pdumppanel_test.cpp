// The prediction dump: records from the compare, their colours, the columns
// by screen width, class headings, the overflow and the title.
#include "client/hud/pdumppanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/sprite.h"
#include "client/game/zyrplayer.h"
#include "client/input/predictioncopy.h"
#include "hud/drawntexts.h"
#include "panels/paneltesthost.h"
#include "testglobals.h"

namespace
{
// Holds a prediction dump panel on a 640 by 480 root, together with the entities it dumps. Tests
// fill the panel through DumpEntity or AddFieldReport, then read its records directly or the texts
// one frame draws.
class PDumpPanelTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		// The font heights are fixed here, since the drawing tests compare exact pixel positions.
		const char *scheme = R"("Scheme" { "Fonts" {
			"DefaultVerySmall" { "1" { "tall" "13" } }
			"DefaultSmall" { "1" { "tall" "16" } }
			"Trebuchet24" { "1" { "tall" "24" } } } })";
		ASSERT_NE(System().Services().LoadScheme("Default", scheme), 0u);
		m_pPanel = new CPDumpPanel("CPDumpPanel");
		m_pPanel->AttachToParent(Root());
		m_pPanel->PlaceAndResize(0, 0, 640, 480);
	}
	void TearDown() override
	{
		delete m_pPanel;
		// The panel is deleted before the entities, and the pending data-changed events are run
		// after their release, while the host still exists.
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
		PanelTestHost::TearDown();
	}
	// The fixture owns the entity and releases it in TearDown. A test that releases one itself
	// must also take it out of m_Entities, or it would be released twice.
	template <class T = C_BaseEntity>
	C_BaseEntity *Networked(int index)
	{
		C_BaseEntity *entity = new T;
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}
	// The texts drawn in a frame, each with its place.
	std::vector<DrawnText> Frame()
	{
		RunFrame();
		return DrawnTexts(Journal());
	}
	CPDumpPanel *m_pPanel = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
	// As a member it lives until after TearDown, so the entities are released before it goes.
	CScopedTestGlobals m_Globals{gpGlobals, 1.0f, 100};
};
} // namespace

TEST(PDumpPanelColumns, OneColumnAt640AndFiveFrom1875)
{
	// The cases fit one column for each full 375 pixels, held between 1 and 5: 1024 / 375 gives 2,
	// 1920 / 375 gives 5, 100 is raised to 1 and 4000 is held at 5.
	const int cases[][2] = {{100, 1}, {640, 1}, {750, 2}, {1024, 2}, {1920, 5}, {4000, 5}};
	for (const auto &c : cases)
		EXPECT_EQ(CPDumpPanel::ColumnCount(c[0]), c[1]) << c[0];
}

TEST(PDumpPanelColours, FollowNetworkedCheckedAndDifferences)
{
	// A difference outranks the other flags. Within tolerance it is yellow, networked or not;
	// beyond tolerance it is red for a networked field and a dull yellow for others. Only without
	// a difference do the networked and unchecked colours show.
	struct Case
	{
		bool networked, notChecked, differs, tolerance;
		Color colour;
	} cases[] = {
		{false, false, false, false, Color(255, 255, 255, 255)},
		{true, false, false, false, Color(180, 180, 225, 255)},
		{true, true, false, false, Color(150, 180, 150, 255)},
		{true, false, true, true, Color(255, 255, 0, 255)},
		{false, false, true, true, Color(255, 255, 0, 255)},
		{true, false, true, false, Color(255, 0, 0, 255)},
		{false, false, true, false, Color(180, 180, 100, 255)},
	};
	for (const Case &c : cases)
	{
		// Empty braces zero the whole record, so fields that the case does not set have known
		// values.
		CPDumpPanel::DumpRecord record{};
		record.networked = c.networked;
		record.noterrorchecked = c.notChecked;
		record.differs = c.differs;
		record.withintolerance = c.tolerance;
		EXPECT_EQ(CPDumpPanel::RecordColour(record), c.colour)
			<< c.networked << c.notChecked << c.differs << c.tolerance;
	}
}

TEST_F(PDumpPanelTest, RecordsNeedAFieldNameAndKeepOneLineOfText)
{
	// A report without a field name is dropped, even though it has a class and a text.
	m_pPanel->AddFieldReport("C_A", nullptr, "FIELD_INTEGER", true, false, false, false, "integer (1)\n");
	EXPECT_EQ(m_pPanel->RecordCount(), 0);
	m_pPanel->AddFieldReport("C_A", "m_iHealth", "FIELD_INTEGER", true, false, true, false, "integer (1)\n");
	ASSERT_EQ(m_pPanel->RecordCount(), 1);
	// The stored line is the field name, a space and the text, with the line break at the end
	// removed.
	EXPECT_STREQ(m_pPanel->RecordAt(0).fieldstring, "m_iHealth integer (1)");
	EXPECT_TRUE(m_pPanel->RecordAt(0).differs);
	const std::string longName(300, 'n');
	m_pPanel->AddFieldReport(longName.c_str(), longName.c_str(), "", false, false, false, false, "x");
	// Names of 300 characters are cut to 127, the class name and the field line alike.
	EXPECT_EQ(strlen(m_pPanel->RecordAt(1).classname), 127u);
	EXPECT_EQ(strlen(m_pPanel->RecordAt(1).fieldstring), 127u);
	m_pPanel->Clear();
	EXPECT_EQ(m_pPanel->RecordCount(), 0);
	EXPECT_FALSE(m_pPanel->WantsToDraw());
}

TEST_F(PDumpPanelTest, AnEntityNotPredictedIsListedAgainstItselfWithNoDifferences)
{
	C_BaseEntity *entity = Networked(5);
	m_pPanel->DumpEntity(entity, 3);
	// Without this check the loop below would pass on an empty list.
	ASSERT_GT(m_pPanel->RecordCount(), 0);
	EXPECT_EQ(m_pPanel->DumpedEntity(), entity);
	for (int i = 0; i < m_pPanel->RecordCount(); ++i)
		EXPECT_FALSE(m_pPanel->RecordAt(i).differs) << m_pPanel->RecordAt(i).fieldstring;
}

TEST_F(PDumpPanelTest, APredictedEntityShowsTheFieldItsSnapshotsDisagreeOn)
{
	C_BaseEntity *entity = Networked(6);
	entity->SetPredictionEligible(true);
	// The slots must exist before SaveData can write a snapshot into one.
	entity->AllocatePredictionSlots();
	entity->m_iTeamNum = 2;
	// The networked snapshot holds team 2 and the predicted one, in slot 4, holds team 3. Nothing
	// else is changed between the two saves, so exactly one record may differ.
	entity->SaveData("networked", -1, PC_EVERYTHING);
	entity->m_iTeamNum = 3;
	entity->SaveData("predicted", 4, PC_EVERYTHING);
	m_pPanel->DumpEntity(entity, 5);
	int differing = 0;
	for (int i = 0; i < m_pPanel->RecordCount(); ++i)
	{
		const CPDumpPanel::DumpRecord &record = m_pPanel->RecordAt(i);
		if (!record.differs)
			continue;
		++differing;
		// rfind at position 0 tests for a prefix. The space after the name keeps a longer field
		// name with the same beginning from matching.
		EXPECT_EQ(std::string(record.fieldstring).rfind("m_iTeamNum ", 0), 0u) << record.fieldstring;
	}
	EXPECT_EQ(differing, 1);
}

TEST_F(PDumpPanelTest, ThreeClassesGiveThreeHeadingsAndARepeatGetsANewOne)
{
	C_BaseEntity *entity = Networked(7);
	m_pPanel->DumpEntity(entity, 1);
	// Clear drops the records but keeps the dumped entity, so the frame still has a title above
	// the reports added by hand.
	m_pPanel->Clear();
	for (const char *cls : {"C_A", "C_B", "C_C", "C_A"})
		m_pPanel->AddFieldReport(cls, "m_f", "", false, false, false, false, "float (0)");
	const std::vector<DrawnText> texts = Frame();
	std::vector<std::string> headings;
	int headingX = -1;
	for (const DrawnText &text : texts)
	{
		// Headings are recognised by their colour alone.
		if (text.colour == Color(0, 255, 100, 255))
		{
			headings.push_back(text.text);
			headingX = text.x;
		}
	}
	// A heading is drawn whenever the class differs from that of the record before, so records are
	// not grouped: the second "C_A" gets its own heading because "C_C" came between.
	EXPECT_EQ(headings, (std::vector<std::string>{"C_A", "C_B", "C_C", "C_A"}));
	EXPECT_EQ(headingX, 10);
	ASSERT_FALSE(texts.empty());
	// The title is the first text drawn, at y 34.
	EXPECT_EQ(texts[0].y, 58 - 24);
}

// The title names the entity's map classname: the class map's name where it
// has one, else the class's network name (the game's player, which the map
// knows only under its base class).
TEST_F(PDumpPanelTest, TheTitleNamesTheClassOfEveryDumpedEntity)
{
	const struct
	{
		C_BaseEntity *entity;
		const char *title;
	} cases[] = {
		{Networked(7), "entity # 7: class CBaseEntity"},
		{Networked<C_ZYRPlayer>(1), "entity # 1: class CZYRPlayer"},
		{Networked<C_Sprite>(9), "entity # 9: class env_sprite"},
	};
	for (const auto &c : cases)
	{
		m_pPanel->DumpEntity(c.entity, 1);
		m_pPanel->Clear();
		// One record is needed because a panel without records does not want to draw, and then
		// there would be no title to read.
		m_pPanel->AddFieldReport("C_A", "m_f", "", false, false, false, false, "float (0)");
		const std::vector<DrawnText> texts = Frame();
		ASSERT_FALSE(texts.empty());
		EXPECT_EQ(texts[0].text, c.title);
	}
}

TEST_F(PDumpPanelTest, RowsPastTheLastColumnAreDroppedAndTheLegendStays)
{
	C_BaseEntity *entity = Networked(8);
	m_pPanel->DumpEntity(entity, 1);
	m_pPanel->Clear();
	// At 10 pixels each, 200 rows need 2000 pixels, while the column runs from y 60 to 410 and
	// holds about 35.
	for (int i = 0; i < 200; ++i)
		m_pPanel->AddFieldReport("C_A", ("m_f" + std::to_string(i)).c_str(), "", false, false, false, false, "x");
	const std::vector<DrawnText> texts = Frame();
	int rows = 0;
	for (const DrawnText &text : texts)
		rows += text.text.rfind("m_f", 0) == 0 ? 1 : 0;
	// One column at 640: rows 10 pixels apart from y 60 (after the heading)
	// until 480 - 10 - 60.
	EXPECT_GT(rows, 0);
	EXPECT_LT(rows, 200);
	ASSERT_GE(texts.size(), 6u);
	// The legend is drawn after the rows, so it has to survive their overflow. Its last line
	// stands at 480 - 80 - 70 + 50 = 380.
	EXPECT_EQ(texts.back().text, "Differs, networked");
	EXPECT_EQ(texts.back().colour, Color(255, 0, 0, 255));
	EXPECT_EQ(texts.back().y, 480 - 80 - 7 * 10 + 5 * 10);
}

TEST_F(PDumpPanelTest, TheEntityGoingAwayClearsThePanel)
{
	C_BaseEntity *entity = Networked(9);
	m_pPanel->DumpEntity(entity, 1);
	ASSERT_GT(m_pPanel->RecordCount(), 0);
	entity->ReleaseObject();
	// The entity is already released, so the list is emptied to keep TearDown from releasing it
	// again.
	m_Entities.clear();
	ProcessDataChangedEvents();
	// The panel is expected to be empty only after the release has been processed and a frame has
	// run.
	Frame();
	EXPECT_EQ(m_pPanel->RecordCount(), 0);
}
