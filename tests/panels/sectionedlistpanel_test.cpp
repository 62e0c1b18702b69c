// The sectioned list: sections and their columns, rows kept sorted per
// section, what is shown and where, the colours its rows draw in, and the
// reuse of item IDs.
#include "panels/sectionedlistpanel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "panels/paneltesthost.h"
#include "panels/recordingpanel.h"
#include "panels/scrollbar.h"
#include "tier1/keyvalues.h"

namespace
{
// Fonts 10 pixels tall (headers 17 = 10 + 7), every character 5 wide.
class SectionedListPanelTest : public PanelTestHost
{
protected:
	// The scheme is loaded before the list exists, and its row, bright and header colours differ
	// in their red part (200, 250, 100), which is what FirstCharOf() tells them apart by. A failed
	// ASSERT here leaves m_pList null and gtest then skips the test body.
	void SetUp() override
	{
		PanelTestHost::SetUp();
		ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme"
{
	"BaseSettings"
	{
		"SectionedListPanel.TextColor" "200 200 200 255"
		"SectionedListPanel.BrightTextColor" "250 250 250 255"
		"SectionedListPanel.HeaderTextColor" "100 100 100 255"
		"SectionedListPanel.DividerColor" "40 40 40 255"
	}
	"Fonts" { "Default" { "1" { "tall" "10" } } "DefaultVerySmall" { "1" { "tall" "10" } } }
})"),
			1u);
		m_pList = new vgui::SectionedListPanel(Root(), "list");
		m_pList->PlaceAndResize(0, 0, 400, 300);
	}

	// One row's record.
	int Add(int section, const char *name, int frags)
	{
		// The record belongs to this helper, which destroys it straight after the insert. Order()
		// still reads names from ItemData() later, so the tests depend on the list keeping its own
		// copy.
		KeyValues *data = new KeyValues("data");
		data->WriteString("name", name);
		data->WriteInt("frags", frags);
		const int id = m_pList->InsertItem(section, data);
		data->Destroy();
		return id;
	}
	// The rows in display order by name.
	std::vector<std::string> Order()
	{
		// Goes from display row to item ID to record, because IDs follow insertion and reuse while
		// rows follow sections and sorting. A row whose section does not exist is not counted by
		// ItemCount() and so is missing here.
		std::vector<std::string> out;
		for (int row = 0; row < m_pList->ItemCount(); ++row)
			out.push_back(m_pList->ItemData(m_pList->ItemIDAtRow(row))->ReadString("name"));
		return out;
	}
	// The text each line of the last frame printed, by its y.
	std::map<int, std::string> Lines()
	{
		// Characters with the same top y are joined in drawing order, so two cells of one row come
		// out as one string such as "n7". The map sorts by y, which makes its first entry the
		// topmost line.
		std::map<int, std::string> out;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR)
				out[rec.m_Y0] += rec.m_Texture;
		}
		return out;
	}
	// The colour (red part) and x of the first character of a text.
	std::pair<int, int> FirstCharOf(char c, int y)
	{
		// The pair {-1, -1} means that the character was not drawn on that line; no expected
		// colour or x matches it, so a missing character fails the comparison.
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR && rec.m_Y0 == y && rec.m_Texture == std::string(1, c))
				return {rec.m_Color.r(), rec.m_X0};
		}
		return {-1, -1};
	}

	vgui::SectionedListPanel *m_pList = nullptr;
};

// Writes down the list's action messages ("ItemSelected 2") besides what
// its handlers see.
class ListOwner : public CRecordingPanel
{
public:
	using CRecordingPanel::CRecordingPanel;
	// Action messages are logged here under names starting with "Item", before the base class
	// dispatches them and adds the entries of its own handlers. The default -99 keeps a message
	// without an "itemID" distinct from a real -1, which the list sends when nothing is selected.
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		const std::string name = message->GetKeyNameText();
		if (name.rfind("Item", 0) == 0)
		{
			std::string entry = name + " " + std::to_string(message->ReadInt("itemID", -99));
			if (message->ReadPointer("SubPanel"))
				entry += " +SubPanel";
			m_Log.push_back(entry);
		}
		CRecordingPanel::DispatchMessage(message, sender);
	}
};

// Higher "frags" first.
bool MoreFrags(vgui::SectionedListPanel *list, int a, int b)
{
	// The comparison is strict: two rows with 5 frags answer false both ways round, which lets the
	// list treat them as equal and keep them in insertion order.
	return list->ItemData(a)->ReadInt("frags") > list->ItemData(b)->ReadInt("frags");
}
} // namespace

TEST_F(SectionedListPanelTest, RowsAreSortedPerSectionAndEqualRowsKeepTheirOrder)
{
	m_pList->InsertSection(1, "", MoreFrags);
	m_pList->InsertSection(2, "", nullptr);
	Add(2, "late", 0);
	Add(1, "b5", 5);
	Add(1, "a9", 9);
	Add(1, "c5", 5);
	Add(2, "early", 99);
	Add(7, "nowhere", 50);
	EXPECT_EQ(Order(), (std::vector<std::string>{"a9", "b5", "c5", "late", "early"}))
		<< "sections in order; equal rows and unsorted sections keep insertion order; section 7 is not shown";
	EXPECT_EQ(m_pList->ItemCount(), 5);
	// The row with ID 5 is stored with section 7 although that section was not inserted. It has an
	// ID and a section but no display row, hence five rows for six items and -1 at row 5.
	EXPECT_EQ(m_pList->ItemSectionID(5), 7);
	EXPECT_EQ(m_pList->ItemIDAtRow(5), -1);
}

TEST_F(SectionedListPanelTest, ColumnsAreFoundByNameAndBadQueriesAnswerNothing)
{
	m_pList->InsertSection(1, "", nullptr);
	EXPECT_FALSE(m_pList->AppendColumn(9, "name", u"Name", 0, 50));
	// Column names are cut to 31 characters, while the append still succeeds. Two long names that
	// differ only after the 31st character would therefore be stored alike.
	EXPECT_TRUE(m_pList->AppendColumn(1, "a_name_longer_than_thirty_one_characters", u"Name", 0, 50));
	EXPECT_TRUE(m_pList->AppendColumnLocalized(1, "frags", "Score", 0x04, 40));
	EXPECT_EQ(m_pList->ColumnCount(1), 2);
	EXPECT_EQ(std::string(m_pList->ColumnName(1, 0)), "a_name_longer_than_thirty_one_c");
	EXPECT_EQ(std::u16string(m_pList->ColumnHeaderText(1, 1)), u"Score");
	EXPECT_EQ(m_pList->ColumnFlags(1, 1), 0x04);
	EXPECT_EQ(m_pList->ColumnWidth(1, 1), 40);

	EXPECT_TRUE(m_pList->SetColumnHeaderText(1, "FRAGS", u"XP")) << "column names compare ignoring case";
	EXPECT_EQ(std::u16string(m_pList->ColumnHeaderText(1, 1)), u"XP");
	EXPECT_FALSE(m_pList->SetColumnHeaderText(1, "ping", u"x"));
	EXPECT_FALSE(m_pList->SetColumnHeaderText(2, "frags", u"x"));

	// Failed lookups answer with a neutral value: 0 for counts, flags and widths, null for texts
	// and records, -1 for IDs, false for changes. A flags or width result of 0 alone does not show
	// whether the column exists.
	EXPECT_EQ(m_pList->ColumnCount(2), 0);
	EXPECT_EQ(m_pList->ColumnName(1, 2), nullptr);
	EXPECT_EQ(m_pList->ColumnHeaderText(1, -1), nullptr);
	EXPECT_EQ(m_pList->ColumnFlags(2, 0), 0);
	EXPECT_EQ(m_pList->ColumnWidth(1, 5), 0);
	EXPECT_FALSE(m_pList->UpdateItem(3, 1, nullptr));
	EXPECT_FALSE(m_pList->DropItem(-1));
	EXPECT_EQ(m_pList->ItemData(0), nullptr);
	EXPECT_EQ(m_pList->ItemSectionID(0), -1);
	// Neither colouring an unknown section nor selecting an unknown ID has an effect; the
	// selection stays at -1.
	m_pList->SetSectionColor(5, Color(1, 2, 3, 4));
	m_pList->SelectItemByID(4);
	EXPECT_EQ(m_pList->SelectedItemID(), -1);
}

TEST_F(SectionedListPanelTest, ItemIdsAreReusedAfterADropOrARecycle)
{
	m_pList->InsertSection(1, "", nullptr);
	EXPECT_EQ(Add(1, "a", 0), 0);
	EXPECT_EQ(Add(1, "b", 0), 1);
	EXPECT_EQ(Add(1, "c", 0), 2);
	m_pList->SelectItemByID(1);
	EXPECT_TRUE(m_pList->DropItem(1));
	EXPECT_FALSE(m_pList->HasItemID(1));
	EXPECT_EQ(m_pList->SelectedItemID(), -1);
	// The result is a bound and not a count: IDs 0 and 2 are left, yet it stays 3. A loop up to it
	// has to check HasItemID() for gaps such as 1.
	EXPECT_EQ(m_pList->HighestItemID(), 3);
	// The freed ID 1 is given out before a new ID 3. The order check that follows shows that reuse
	// does not restore the old place: "d" has ID 1 but comes after "c", as the last row inserted.
	EXPECT_EQ(Add(1, "d", 0), 1);
	EXPECT_EQ(Order(), (std::vector<std::string>{"a", "c", "d"}));

	// Recycling also resets the ID bound to 0, so numbering starts again at 0. IDs kept from
	// before the call may then name different rows.
	m_pList->RecycleAllItems();
	EXPECT_EQ(m_pList->ItemCount(), 0);
	EXPECT_EQ(m_pList->HighestItemID(), 0);
	EXPECT_EQ(Add(1, "e", 0), 0);
	EXPECT_EQ(Order(), (std::vector<std::string>{"e"}));
}

TEST_F(SectionedListPanelTest, OnlySectionsWithRowsOrPinnedAreLaidOutAndContentIsMeasured)
{
	m_pList->InsertSection(0, "", nullptr);
	m_pList->InsertSection(1, "", nullptr);
	m_pList->InsertSection(2, "", nullptr);
	// Only section 0 gets a header text, so the headers of the other two sections print nothing
	// and the drawn lines are just "Name" and the two rows.
	for (int section : {0, 1, 2})
		m_pList->AppendColumn(section, "name", section == 0 ? u"Name" : u"", 0, 100);
	// Pinning keeps the empty section 0 in the layout with its 25 pixels, while section 1, equally
	// empty, adds nothing. The total is 5 + 25 + 65 = 95.
	m_pList->SetSectionPinned(0, true);
	Add(2, "ann", 0);
	Add(2, "bob", 0);
	RunFrame();
	int wide = 0, tall = 0;
	m_pList->MeasureContent(wide, tall);
	// 5 + pinned header (17 + 8) + section 2 (17 + 2 rows of 20 + 8).
	EXPECT_EQ(tall, 5 + 25 + 17 + 40 + 8);
	EXPECT_EQ(wide, 400);
	EXPECT_FALSE(m_pList->SectionHeaderAt(1)->IsVisibleState()) << "no rows, not pinned";
	EXPECT_TRUE(m_pList->SectionHeaderAt(0)->IsVisibleState());

	// Each row prints its cell 6 pixels into the row (row x 5 + 6).
	const std::map<int, std::string> lines = Lines();
	std::vector<std::string> texts;
	for (const auto &[y, text] : lines)
		texts.push_back(text);
	EXPECT_EQ(texts, (std::vector<std::string>{"Name", "ann", "bob"}));
	const int annY = std::next(lines.begin())->first;
	EXPECT_EQ(FirstCharOf('a', annY).second, 11);
	EXPECT_EQ(std::next(lines.begin(), 2)->first - annY, 20) << "line spacing";

	KeyValues *settings = new KeyValues("settings");
	// A line spacing of 0 is ignored and the 20 stays; 30 is taken. The record remains the
	// caller's, which changes it between the calls and destroys it at the end.
	settings->WriteInt("linespacing", 0);
	m_pList->ApplyControlSettings(settings);
	EXPECT_EQ(m_pList->LineSpacing(), 20);
	settings->WriteInt("linespacing", 30);
	m_pList->ApplyControlSettings(settings);
	settings->Destroy();
	EXPECT_EQ(m_pList->LineSpacing(), 30);
}

TEST_F(SectionedListPanelTest, RowTextTakesTheSchemeBrightOrItsOwnColour)
{
	m_pList->InsertSection(1, "", nullptr);
	m_pList->AppendColumn(1, "name", u"", 0, 100);
	m_pList->AppendColumn(1, "frags", u"", 0x04, 50);
	Add(1, "n", 7);
	const int coloured = Add(1, "m", 8);
	m_pList->SetItemColor(coloured, Color(10, 20, 30, 255));
	RunFrame();
	std::vector<int> ys;
	for (const auto &[y, text] : Lines())
		ys.push_back(y);
	// The header text is empty, so just the two rows print. The ASSERT guards the indexing of ys
	// below.
	ASSERT_EQ(ys.size(), 2u);
	EXPECT_EQ(FirstCharOf('n', ys[0]).first, 200) << "text colour";
	// The second column starts at 5 + 100 = 105, without the 6 pixel inset that the first cell
	// has. Its flag 0x04 selects the bright colour, unless the row has a colour of its own.
	EXPECT_EQ(FirstCharOf('7', ys[0]), std::make_pair(250, 105)) << "bright column, at the column's x";
	EXPECT_EQ(FirstCharOf('m', ys[1]).first, 10);
	EXPECT_EQ(FirstCharOf('8', ys[1]).first, 10) << "a row's own colour wins over bright";
}

// A list in its own recording owner (parent and action target), with one
// two-column section per given row count.
class SectionedListInputTest : public SectionedListPanelTest
{
protected:
	// Makes the owner both parent and action target, so passed-on input and "Item..." messages end
	// up in one log. IDs run on across sections: {3, 5} gives IDs 0-2 and 3-7, equal to the
	// display rows as long as nothing is dropped. The closing frame lays the rows out, which
	// RowY() needs.
	void Build(std::vector<int> rowsPerSection, int tall)
	{
		m_pOwner = new ListOwner(Root(), "owner");
		m_pOwner->PlaceAndResize(0, 0, 640, 480);
		m_pList->AttachToParent(m_pOwner);
		m_pList->AddActionTarget(m_pOwner);
		m_pList->PlaceAndResize(0, 0, 400, tall);
		for (int section = 0; section < static_cast<int>(rowsPerSection.size()); ++section)
		{
			m_pList->InsertSection(section, "", nullptr);
			m_pList->AppendColumn(section, "name", u"Name", 0, 100);
			m_pList->AppendColumn(section, "frags", u"Frags", 0, 50);
			for (int row = 0; row < rowsPerSection[section]; ++row)
				Add(section, ("r" + std::to_string(section) + std::to_string(row)).c_str(), row);
		}
		RunFrame();
	}
	int RowY(int id)
	{
		int x, y;
		m_pList->ItemPanel(id)->GetPlace(x, y);
		return y;
	}
	// The slider's move reaches the list through the bar on later frames.
	void Settle()
	{
		for (int i = 0; i < 3; ++i)
			RunFrame();
	}
	// The list's messages and the input it passed on, since the last call.
	std::vector<std::string> TakeLog()
	{
		// The list's messages are posted and arrive with a frame, so one is run before the log is
		// read. Entries outside the three kinds, such as "RequestFocus", are left out of the
		// result but cleared all the same.
		RunFrame();
		std::vector<std::string> log;
		for (const std::string &entry : m_pOwner->m_Log)
		{
			if (entry.rfind("Item", 0) == 0 || entry.rfind("KeyCodeTyped", 0) == 0 || entry.rfind("MouseWheeled", 0) == 0)
				log.push_back(entry);
		}
		m_pOwner->m_Log.clear();
		return log;
	}
	ListOwner *m_pOwner = nullptr;
};

TEST_F(SectionedListInputTest, ContentTallerThanTheListShowsTheScrollBarAndScrolls)
{
	Build({20}, 300); // 5 + 17 + 20 x 20 + 8 = 430
	vgui::ScrollBar *bar = m_pList->VerticalScrollBar();
	ASSERT_TRUE(bar->IsVisibleState());
	int x, y, wide, tall, minimum, maximum;
	bar->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(std::vector<int>({x, y, wide, tall}), std::vector<int>({400 - 17 - 2, 0, 17, 298}));
	bar->GetScrollRange(minimum, maximum);
	EXPECT_EQ(std::make_pair(minimum, maximum), std::make_pair(0, 430));
	EXPECT_EQ(bar->RangeWindow(), 300);
	EXPECT_EQ(m_pList->ItemPanel(0)->Width(), 390 - 17) << "rows make room for the bar";

	// One wheel step is 60 pixels, three rows of 20. Row 0 starts at 5 + 17 = 22, so it ends up at
	// -38.
	m_pList->HandleMouseWheeled(-1);
	Settle();
	EXPECT_EQ(bar->ScrollValue(), 60);
	EXPECT_EQ(RowY(0), 22 - 60) << "rows move up under the list's top";

	// Paging down 300 / 17 = 17 rows from the first brings row 17 (at 362
	// in the content) into view: its bottom at the list's bottom.
	m_pList->SelectItemByID(0);
	m_pList->HandleKeyCodeTyped(vgui::KEY_PAGEDOWN);
	EXPECT_EQ(m_pList->SelectedItemID(), 17);
	// Row 17 lies at 22 + 17 x 20 = 362 and counts as 17 pixels tall here, not as the 20 of the
	// line spacing: 362 + 17 - 300 = 79.
	EXPECT_EQ(bar->ScrollValue(), 362 + 17 - 300);
	Settle();
	m_pList->HandleKeyCodeTyped(vgui::KEY_PAGEUP);
	EXPECT_EQ(m_pList->SelectedItemID(), 0);
	EXPECT_EQ(bar->ScrollValue(), 22) << "17 rows up reach the first row exactly: it is brought into view";
	Settle();
	m_pList->HandleKeyCodeTyped(vgui::KEY_PAGEUP);
	EXPECT_EQ(bar->ScrollValue(), 0) << "paging up past the first row scrolls to the top";
	// Five steps would be 300 pixels; the bar stops at 430 - 300 = 130.
	m_pList->HandleMouseWheeled(-5);
	Settle();
	EXPECT_EQ(bar->ScrollValue(), 130) << "at most the content less the window";

	// Ten rows remain, 5 + 17 + 200 + 8 = 230 pixels, which fits into 300. The bar must go back to
	// 0 as it hides, or the rows would stay shifted with no means to scroll back.
	for (int id = 19; id >= 10; --id)
		m_pList->DropItem(id);
	Settle();
	EXPECT_FALSE(bar->IsVisibleState()) << "the content fits again";
	EXPECT_EQ(bar->ScrollValue(), 0);
	EXPECT_EQ(m_pList->ItemPanel(0)->Width(), 390);
	EXPECT_EQ(RowY(0), 22);
}

TEST_F(SectionedListInputTest, ArrowAndPageKeysMoveTheSelectionAndPagesCountHeaders)
{
	// Rows to a page: 68 / 17 = 4. Display rows 0-2 are section 0, 3-7 section 1.
	Build({3, 5}, 68);
	// Turns the selected ID back into its display row. With no selection the ID is -1, which
	// matches no row below ItemCount(), so the result is -1 as well.
	auto row = [&] {
		const int id = m_pList->SelectedItemID();
		for (int r = 0; r < m_pList->ItemCount(); ++r)
			if (m_pList->ItemIDAtRow(r) == id)
				return r;
		return -1;
	};
	// Paging spends four lines, and a section header that is crossed costs one of them. From row 4
	// a page up therefore goes three rows, to 1, and not four. Without a selection Up picks the
	// last row, while Down does nothing.
	const struct
	{
		int from; // display row selected first, -1 for none
		vgui::KeyCode key;
		int to;
	} cases[] = {
		{-1, vgui::KEY_UP, 7}, // nothing selected: the last row
		{0, vgui::KEY_UP, 0},
		{3, vgui::KEY_UP, 2},
		{7, vgui::KEY_DOWN, 7},
		{2, vgui::KEY_DOWN, 3},
		{-1, vgui::KEY_DOWN, -1},
		{0, vgui::KEY_PAGEDOWN, 3}, // 1 + 1 + 2 for the row under the next header
		{4, vgui::KEY_PAGEDOWN, 7}, // stops at the last row
		{7, vgui::KEY_PAGEUP, 3},
		{4, vgui::KEY_PAGEUP, 1},
		{1, vgui::KEY_PAGEUP, 0},
		{5, vgui::KEY_LEFT, 5},
		{5, vgui::KEY_RIGHT, 5},
	};
	for (const auto &c : cases)
	{
		m_pList->SelectItemPanel(c.from < 0 ? nullptr : m_pList->ItemPanel(m_pList->ItemIDAtRow(c.from)));
		m_pList->HandleKeyCodeTyped(c.key);
		EXPECT_EQ(row(), c.to) << "from " << c.from << " key " << c.key;
	}
	m_pOwner->m_Log.clear();
	// The log is read without running a frame, which shows that the key reaches the parent within
	// the call.
	m_pList->HandleKeyCodeTyped(vgui::KEY_ENTER);
	EXPECT_EQ(m_pOwner->m_Log, (std::vector<std::string>{"KeyCodeTyped " + std::to_string(vgui::KEY_ENTER)}))
		<< "other keys go to the parent";
}

TEST_F(SectionedListInputTest, RowPressesTellTheTargetsAndSelect)
{
	Build({3}, 300);
	TakeLog();
	vgui::CItemButton *row1 = m_pList->ItemPanel(1);
	row1->HandleMousePressed(vgui::MOUSE_LEFT);
	// No frame has run yet, so the posted item messages are still waiting; the focus request is a
	// direct call and is already logged.
	EXPECT_EQ(m_pOwner->m_Log, std::vector<std::string>{"RequestFocus"}) << "a newly selected row asks for the focus";
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"ItemLeftClick 1", "ItemSelected 1"}));
	m_pList->ItemPanel(2)->HandleMousePressed(vgui::MOUSE_RIGHT);
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"ItemContextMenu 2 +SubPanel", "ItemSelected 2"}));
	row1->HandleMouseDoublePressed(vgui::MOUSE_LEFT);
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"KeyCodeTyped " + std::to_string(vgui::KEY_ENTER),
							 "ItemDoubleLeftClick 1", "ItemSelected 1"}))
		<< "Enter reaches the parent at once; the messages follow on the next frame";
	// Clearing the selection is reported like any other change, with -1 as the item ID.
	m_pList->HandleMousePressed(vgui::MOUSE_LEFT);
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"ItemSelected -1"})) << "a press beside the rows";
}

TEST_F(SectionedListInputTest, AnEditedCellTakesThePanelAndSendsKeysAndWheelToTheParent)
{
	Build({3}, 300);
	int x, y, wide, tall;
	EXPECT_FALSE(m_pList->ItemCellBounds(7, 0, x, y, wide, tall));
	ASSERT_TRUE(m_pList->ItemCellBounds(1, 1, x, y, wide, tall));
	// The cell spans the full line spacing of 20, while the editor placed in it below is 17 tall,
	// the height of the row itself.
	EXPECT_EQ(std::vector<int>({x, y, wide, tall}), std::vector<int>({5 + 100, RowY(1), 50, 20}));

	vgui::Panel *editor = new vgui::Panel(Root(), "editor");
	m_pList->BeginCellEdit(1, 1, editor);
	EXPECT_TRUE(m_pList->IsEditingCell());
	EXPECT_EQ(editor->ParentPanel(), m_pList);
	RunFrame();
	editor->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(std::vector<int>({x, y, wide, tall}), std::vector<int>({105, RowY(1), 50, 17}));

	// The row is selected and its messages are drained first, so that the log below holds the
	// passed-on input alone. Outside an edit, Down would have moved the selection to row 1.
	m_pList->SelectItemByID(0);
	TakeLog();
	m_pList->HandleKeyCodeTyped(vgui::KEY_DOWN);
	m_pList->HandleMouseWheeled(2);
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"KeyCodeTyped " + std::to_string(vgui::KEY_DOWN), "MouseWheeled 2"}));
	EXPECT_EQ(m_pList->SelectedItemID(), 0);

	// Ending the edit hides the editor and detaches it from the list but does not destroy it; the
	// code that made the editor still owns it.
	m_pList->EndCellEdit();
	EXPECT_FALSE(m_pList->IsEditingCell());
	EXPECT_FALSE(editor->IsVisibleState());
	EXPECT_EQ(editor->ParentPanel(), nullptr);
	delete editor;
}
