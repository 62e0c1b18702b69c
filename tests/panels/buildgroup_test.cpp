// The layout editor on the host's panel system: a 200 x 100 editable panel
// at the screen's corner loads resource/edit.res (a label "a" at (10, 20)
// sized 30 x 40, a label "b", a text entry "entry"), then editing starts
// and the editor's dialog opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vgui/keycode.h"
#include "panels/buildgroup.h"
#include "panels/buildmodedialog.h"
#include "panels/editablepanel.h"
#include "panels/label.h"
#include "panels/messagebox.h"
#include "panels/paneltesthost.h"
#include "panels/textentry.h"
#include "tier1/keyvalues.h"

namespace
{
using namespace vgui;

// The tests depend on these numbers and on the order of the sections. "a" covers x 10 to 40 and y
// 20 to 60 of the 200 x 100 panel, "b" starts at (100, 10), and the save test expects the names
// back in the order a, b, entry. Changing a place or size here changes the expected values further
// down.
const char kLayout[] = R"("resource/edit.res"
{
	"a"		{ "ControlName" "Label" "labelText" "A" "xpos" "10" "ypos" "20" "wide" "30" "tall" "40" }
	"b"		{ "ControlName" "Label" "labelText" "B" "xpos" "100" "ypos" "10" "wide" "30" "tall" "20" }
	"entry"	{ "ControlName" "TextEntry" "xpos" "100" "ypos" "50" "wide" "80" "tall" "20" }
})";

class BuildGroupTest : public PanelTestHost
{
protected:
	// The base fixture comes first because the root panel and the file system are used right after
	// it. The layout text has to be in the file system before LoadLayoutFile asks for it by the
	// same path.
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_FileSystem.AddFile("resource/edit.res", kLayout);
		m_pPanel = new EditablePanel(Root(), "edit");
		m_pPanel->PlaceAndResize(0, 0, 200, 100);
		m_pPanel->LoadLayoutFile("resource/edit.res");
		m_pGroup = m_pPanel->BuildGroupOf();
		RunFrame();
	}
	// The assertion only returns from this helper, not from the test that called it. When no
	// dialog opens, the failure is recorded and the test body still runs on.
	void StartEditing()
	{
		m_pPanel->EnterBuildMode();
		RunFrame();
		ASSERT_NE(Dialog(), nullptr);
	}
	// Ask for the dialog each time instead of keeping the pointer across a revert, which destroys
	// the window and opens another. The cast is unchecked, and null stays null.
	BuildModeDialog *Dialog() { return static_cast<BuildModeDialog *>(m_pGroup->EditorDialog()); }
	Panel *Member(const char *name) { return m_pGroup->FindMember(name); }
	// The message carries only the mouse button, so the position has to be in place through
	// SetCursor before it is sent. It goes straight to the given panel; the coordinates do not
	// choose who receives it.
	void Press(Panel *panel, MouseCode code, int x, int y)
	{
		SetCursor(x, y);
		Send(panel, new KeyValues("MousePressed", "code", code));
	}
	// The position is given twice, as the cursor and in the message, so that code reading either
	// one sees the same point.
	void MoveTo(Panel *panel, int x, int y)
	{
		SetCursor(x, y);
		Send(panel, new KeyValues("CursorMoved", "xpos", x, "ypos", y));
	}
	void Release(Panel *panel, MouseCode code) { Send(panel, new KeyValues("MouseReleased", "code", code)); }
	// The message boxes now open, by title.
	MessageBox *FindBox(const char *title)
	{
		// Returns the first match in popup order, or null when there is none. Popups without a
		// client panel, or whose panel is not a message box, leave box null and are passed over.
		for (EnginePanel popup : m_System.Popups())
		{
			IClientPanel *client = m_System.ClientOf(popup);
			MessageBox *box = client ? dynamic_cast<MessageBox *>(client->AsPanel()) : nullptr;
			char text[128] = {};
			if (box)
				box->TitleImage()->CopyText(text, sizeof(text));
			if (box && strcmp(text, title) == 0)
				return box;
		}
		return nullptr;
	}

	EditablePanel *m_pPanel = nullptr;
	BuildGroup *m_pGroup = nullptr;
};

// Follows the numbering through a deletion. With Label1 and Label2 made and the first deleted, 1
// is free again and the third control gets it. The class is found whatever its case, yet the name
// takes the class's own spelling: "label" gives "Label1".
TEST_F(BuildGroupTest, NewControlsAreNamedAfterTheirClassWithTheFirstFreeNumber)
{
	StartEditing();
	Panel *first = m_pGroup->CreateControlByClass("Label", 0, 0);
	Panel *second = m_pGroup->CreateControlByClass("Label", 5, 5);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_STREQ(first->PanelName(), "Label1");
	EXPECT_STREQ(second->PanelName(), "Label2");
	EXPECT_TRUE(second->IsLayoutDeletable());
	delete first;
	Panel *third = m_pGroup->CreateControlByClass("label", 0, 0);
	EXPECT_STREQ(third->PanelName(), "Label1");
	EXPECT_EQ(m_pGroup->CreateControlByClass("Frame", 0, 0), nullptr);
	// A long class name is cut to 24 characters; the name fits its buffer.
	char name[8];
	// The third control is itself Label1 and the second is Label2, so the next free name is
	// Label3. With a size of 4 the same name is cut to three letters and the terminator, "Lab".
	m_pGroup->MakeUniqueName(name, sizeof(name), third);
	EXPECT_STREQ(name, "Label3");
	m_pGroup->MakeUniqueName(name, 4, third);
	EXPECT_STREQ(name, "Lab");
}

// Rulers 0 to 3 are the left, top, right and bottom distances. For "a" they are 10, 20, 200 - (10
// + 30) = 160 and 100 - (20 + 40) = 40.
TEST_F(BuildGroupTest, TheRulersReadTheActiveControlsDistancesToTheEdges)
{
	StartEditing();
	Panel *a = Member("a");
	// A press and release with no cursor move between them makes the control active and leaves it
	// where it was, so the distances are still those of the layout file.
	Press(a, MOUSE_LEFT, 15, 25);
	Release(a, MOUSE_LEFT);
	EXPECT_EQ(m_pGroup->ActiveControl(), a);
	m_pGroup->ToggleRulers();
	EXPECT_TRUE(m_pGroup->RulersShown());
	RunFrame();
	const char *expected[] = {"10", "20", "160", "40"};
	for (int i = 0; i < 4; ++i)
	{
		ASSERT_NE(m_pGroup->Ruler(i), nullptr);
		char text[20];
		m_pGroup->Ruler(i)->CopyText(text, sizeof(text));
		EXPECT_STREQ(text, expected[i]) << i;
	}
	m_pGroup->ToggleRulers();
	// Toggling off hides the rulers but keeps the objects, which is why Ruler(0) can still be
	// asked for its state.
	EXPECT_FALSE(m_pGroup->Ruler(0)->IsVisibleState());
}

// The size grows by the cursor's distance from the press point: from (20, 30) to (25, 37) turns 30
// x 40 into 35 x 47. A held shift leaves the width at 30 and a held control key leaves the height
// at 40. Dragging by -100 each way would give negative sizes, and the result stops at 1 x 1.
TEST_F(BuildGroupTest, ARightDragResizesWithShiftKeepingTheWidthAndCtrlTheHeight)
{
	StartEditing();
	Panel *a = Member("a");
	struct Case
	{
		KeyCode held;
		int dx, dy;
		int wide, tall;
	} cases[] = {
		{KEY_NONE, 5, 7, 35, 47},
		{KEY_LSHIFT, 5, 7, 30, 47},
		{KEY_RCONTROL, 5, 7, 35, 40},
		{KEY_NONE, -100, -100, 1, 1},
	};
	for (const Case &c : cases)
	{
		// Each case starts from the file's size again; otherwise the sizes would add up from one
		// case to the next.
		a->Resize(30, 40);
		Press(a, MOUSE_RIGHT, 20, 30);
		// The key goes down after the press and comes up before the release, so the move alone
		// sees it and the next case starts with no key held.
		if (c.held != KEY_NONE)
			SetKeyDown(c.held, true);
		MoveTo(a, 20 + c.dx, 30 + c.dy);
		if (c.held != KEY_NONE)
			SetKeyDown(c.held, false);
		Release(a, MOUSE_RIGHT);
		EXPECT_EQ(a->Width(), c.wide) << c.held;
		EXPECT_EQ(a->Height(), c.tall) << c.held;
	}
}

// Shift on the second press adds "b" to the selection instead of replacing "a". Dragging "b" from
// (105, 15) to (108, 19) is a move of (3, 4) for both: "a" goes from (10, 20) to (13, 24) and "b"
// from (100, 10) to (103, 14).
TEST_F(BuildGroupTest, ShiftClickedControlsMoveTogetherAndArrowsNudgeTheFocusedOne)
{
	StartEditing();
	Panel *a = Member("a");
	Panel *b = Member("b");
	Press(a, MOUSE_LEFT, 15, 25);
	Release(a, MOUSE_LEFT);
	SetKeyDown(KEY_LSHIFT, true);
	Press(b, MOUSE_LEFT, 105, 15);
	SetKeyDown(KEY_LSHIFT, false);
	EXPECT_EQ(m_pGroup->Selection().Count(), 2);
	MoveTo(b, 108, 19);
	Release(b, MOUSE_LEFT);
	int x = 0, y = 0;
	a->GetPlace(x, y);
	EXPECT_EQ(x, 13);
	EXPECT_EQ(y, 24);
	b->GetPlace(x, y);
	EXPECT_EQ(x, 103);
	EXPECT_EQ(y, 14);

	RunFrame();
	// A plain arrow moves the control by one pixel, 103 to 104. With shift held the arrow changes
	// the size instead, so down takes the height from 20 to 21.
	Send(b, new KeyValues("KeyCodeTyped", "code", KEY_RIGHT));
	b->GetPlace(x, y);
	EXPECT_EQ(x, 104);
	SetKeyDown(KEY_LSHIFT, true);
	Send(b, new KeyValues("KeyCodeTyped", "code", KEY_DOWN));
	SetKeyDown(KEY_LSHIFT, false);
	EXPECT_EQ(b->Height(), 21);
	// The dialog hears of each step: Apply comes on.
	Dialog()->ApplyButton()->SetEnabledState(false);
	// The button was switched off by hand just before, so finding it on after this frame shows
	// that the frame itself enabled it.
	RunFrame();
	EXPECT_TRUE(Dialog()->ApplyButton()->IsEnabledState());
}

TEST_F(BuildGroupTest, TypedCharactersReachNoControlWhileEditing)
{
	StartEditing();
	TextEntry *entry = static_cast<TextEntry *>(Member("entry"));
	Send(entry, new KeyValues("KeyTyped", "unichar", 'x'));
	Send(entry, new KeyValues("KeyCodeTyped", "code", KEY_BACKSPACE));
	EXPECT_EQ(entry->TextLength(), 0);
	// With editing off, the same 'x' does reach the entry. That shows the zero length above came
	// from the editing and not from an entry that takes no text.
	m_pGroup->SetEditing(false);
	RunFrame();
	Send(entry, new KeyValues("KeyTyped", "unichar", 'x'));
	EXPECT_EQ(entry->TextLength(), 1);
}

TEST_F(BuildGroupTest, SavingWritesOnlyTheNamedControls)
{
	new Panel(m_pPanel, nullptr);
	new Panel(m_pPanel, "BuildDialog");
	StartEditing();
	// Selecting a control, turning the rulers on and running a frame brings the rulers into being
	// before the save, so their absence from the file is a real result.
	Press(Member("a"), MOUSE_LEFT, 15, 25);
	Release(Member("a"), MOUSE_LEFT);
	m_pGroup->ToggleRulers();
	RunFrame();
	MoveTo(Member("a"), 15, 25);
	ASSERT_TRUE(m_pGroup->SaveLayoutFile());
	KeyValues *saved = new KeyValues("saved");
	ASSERT_TRUE(saved->ReadFromFile(&m_FileSystem, "resource/edit.res", nullptr));
	std::string sections;
	// Sections are read in file order and each name is followed by a space, hence the trailing
	// space in the expected text.
	for (KeyValues *section = saved->FirstChild(); section; section = section->NextSibling())
		sections += std::string(section->GetKeyNameText()) + " ";
	saved->Destroy();
	// The panel itself, then its controls; not the unnamed one, not the
	// rulers, not "BuildDialog", not the editor's own window.
	EXPECT_EQ(sections, "edit a b entry ");
}

TEST_F(BuildGroupTest, AFileThatCannotBeWrittenShowsTheErrorBox)
{
	StartEditing();
	// The file stays unwritable for the rest of the test, so both the direct save and the later
	// Save command fail.
	m_FileSystem.SetFileWritable("resource/edit.res", false);
	// A copy taken before the attempt, to show that a failed save leaves the old contents whole.
	const std::string before = m_FileSystem.FileContents("resource/edit.res");
	EXPECT_FALSE(m_pGroup->SaveLayoutFile());
	MessageBox *box = FindBox("BuildMode - Error saving file");
	ASSERT_NE(box, nullptr);
	char text[128];
	box->MessageLabel()->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "Error: Could not save changes.  File is most likely read only.");
	EXPECT_EQ(m_FileSystem.FileContents("resource/edit.res"), before);
	// The Save button stays enabled.
	Dialog()->HandleCommand("Save");
	EXPECT_TRUE(Dialog()->SaveButton()->IsEnabledState());
}

// Applying checks the name first: "b" belongs to another control, so a box opens and "a" keeps its
// name.
TEST_F(BuildGroupTest, TheDialogRefusesANameAnotherControlHasAndStoresChoicesAsNumbers)
{
	StartEditing();
	Panel *a = Member("a");
	Press(a, MOUSE_LEFT, 15, 25);
	Release(a, MOUSE_LEFT);
	RunFrame();
	BuildModeDialog *dialog = Dialog();
	ASSERT_EQ(dialog->ActiveControl(), a);
	ASSERT_GT(dialog->FieldCount(), 10);
	EXPECT_STREQ(dialog->FieldName(0), "fieldName");
	TextEntry *name = dynamic_cast<TextEntry *>(dialog->FieldEditor(0));
	ASSERT_NE(name, nullptr);

	// A name typed into the field is only ever an argument of the message.
	name->AssignText("b");
	dialog->HandleApplyDataToControls();
	MessageBox *box = FindBox("Cannot Apply");
	ASSERT_NE(box, nullptr);
	char text[255];
	box->MessageLabel()->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "Fieldname is not unique: b\nRename it and try again.");
	EXPECT_STREQ(a->PanelName(), "a");
	// The box is removed so that the next search for this title can only find one opened by a
	// later apply.
	delete box;

	// Its own name is accepted; so is a new one with format characters.
	name->AssignText("a");
	dialog->HandleApplyDataToControls();
	EXPECT_EQ(FindBox("Cannot Apply"), nullptr);
	// The name must come through character for character. If it were ever used as a format string,
	// "%s" and "%n" would read or write memory through arguments that were not passed.
	name->AssignText("%s%n");
	dialog->HandleApplyDataToControls();
	EXPECT_STREQ(a->PanelName(), "%s%n");

	// The field is looked up by name because its place in the list depends on the control's
	// description. If it is not found the index stays -1, and the assertion stops the test before
	// the index is used.
	int autoResize = -1;
	for (int i = 0; i < dialog->FieldCount(); ++i)
		autoResize = strcmp(dialog->FieldName(i), "autoResize") == 0 ? i : autoResize;
	ASSERT_GE(autoResize, 0);
	ASSERT_EQ(dialog->FieldType(autoResize), BuildModeDialog::TYPE_AUTORESIZE);
	ComboBox *box2 = static_cast<ComboBox *>(dialog->FieldEditor(autoResize));
	// The combo box shows the words "2 - resize down", while applying stores just the leading
	// number, 2, in the control.
	box2->ActivateItemAtRow(2);
	RunFrame();
	char choice[64];
	box2->CopyText(choice, sizeof(choice));
	EXPECT_STREQ(choice, "2 - resize down");
	dialog->HandleApplyDataToControls();
	EXPECT_EQ(a->AutoResizeMode(), 2);
}

// A control whose description has a localised text field.
class CTitledPanel : public Panel
{
public:
	using Panel::Panel;
	// Two fields are described here, so the dialog should show exactly two, with the title at
	// index 1. The name "title" has to match the key written below, since that is how a field and
	// its value are paired.
	const char *SettingsDescription() override { return "string fieldName, localize title"; }
	void WriteControlSettings(KeyValues *record) override
	{
		Panel::WriteControlSettings(record);
		record->WriteString("title", "#Menu_Title");
	}
};

TEST_F(BuildGroupTest, ALocalisedFieldShowsItsValueOnAButtonWithoutACommand)
{
	Panel *titled = new CTitledPanel(m_pPanel, "titled");
	StartEditing();
	Press(titled, MOUSE_LEFT, 5, 5);
	Release(titled, MOUSE_LEFT);
	RunFrame();
	BuildModeDialog *dialog = Dialog();
	ASSERT_EQ(dialog->FieldCount(), 2);
	EXPECT_EQ(dialog->FieldType(1), BuildModeDialog::TYPE_LOCALIZE);
	Button *button = dialog->FieldValueButton(1);
	ASSERT_NE(button, nullptr);
	char text[64];
	button->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "#Menu_Title");
	// What it should open is not settled: it carries no command.
	EXPECT_EQ(button->ActionMessage(), nullptr);
}

// Handles are used for the panels that should disappear, because a handle resolves to null once
// its panel is destroyed while a raw pointer would dangle.
TEST_F(BuildGroupTest, RevertingToTheSavedFileReplacesTheFilesControlsAndOpensANewDialog)
{
	Panel *own = new Panel(m_pPanel, "own"); // made by code: not deletable
	StartEditing();
	PanelHandle oldDialog, created, oldLabel;
	oldDialog.Assign(Dialog());
	created.Assign(m_pGroup->CreateControlByClass("Label", 0, 0));
	oldLabel.Assign(Member("a"));
	// Moved away from its place in the file, so that finding it at (10, 20) afterwards shows the
	// position was read from the file again.
	Member("a")->MoveTo(60, 70);

	Dialog()->HandleCommand("RevertToSaved");
	RunFrame();
	EXPECT_EQ(oldDialog.Resolve(), nullptr);
	ASSERT_NE(Dialog(), nullptr);
	EXPECT_EQ(created.Resolve(), nullptr);
	EXPECT_EQ(oldLabel.Resolve(), nullptr);
	// The file's label again, where the file has it; the panel itself and
	// the control its code made stay.
	int x = 0, y = 0;
	ASSERT_NE(Member("a"), nullptr);
	Member("a")->GetPlace(x, y);
	EXPECT_EQ(x, 10);
	EXPECT_EQ(y, 20);
	EXPECT_EQ(Member("own"), own);
	EXPECT_EQ(m_pGroup->FindMember("edit"), m_pPanel);
	EXPECT_TRUE(m_pGroup->IsEditing());
}

// Editing is over as soon as the command returns; the window is looked for after a frame has run,
// through a handle that can outlive it.
TEST_F(BuildGroupTest, ExitEndsEditingAndTheDialogGoes)
{
	StartEditing();
	PanelHandle dialog;
	dialog.Assign(Dialog());
	Dialog()->HandleCommand("Exit");
	EXPECT_FALSE(m_pGroup->IsEditing());
	RunFrame();
	EXPECT_EQ(dialog.Resolve(), nullptr);
	EXPECT_FALSE(Member("a")->IsLayoutEditing());
}
} // namespace

// This test stands outside the unnamed namespace but still finds the fixture and the vgui names,
// because an unnamed namespace is visible to the rest of the file, along with the using-directive
// inside it.
TEST_F(BuildGroupTest, PasteMakesAFreshlyNamedCopyAtTheCursorAndNothingBeforeACopy)
{
	StartEditing();
	BuildModeDialog *dialog = Dialog();
	// The count before any paste is the baseline: an early paste must leave it alone, and the two
	// later ones must add one member each.
	const int members = m_pGroup->MemberCount();
	SetCursor(50, 60);
	dialog->HandlePaste();
	EXPECT_EQ(m_pGroup->MemberCount(), members) << "nothing copied yet";

	Panel *a = Member("a");
	Press(a, MOUSE_LEFT, 15, 25);
	Release(a, MOUSE_LEFT);
	RunFrame();
	// One copy serves both pastes. Each paste picks the next free name, Label1 and then Label2,
	// instead of repeating "a".
	dialog->HandleCopy();
	SetCursor(50, 60);
	dialog->HandlePaste();
	SetCursor(120, 70);
	dialog->HandlePaste();
	ASSERT_EQ(m_pGroup->MemberCount(), members + 2);
	Panel *first = Member("Label1");
	Panel *second = Member("Label2");
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	int x, y, wide, tall;
	first->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(std::vector<int>({x, y, wide, tall}), std::vector<int>({50, 60, 30, 40})) << "a's size at the cursor";
	second->GetPlace(x, y);
	EXPECT_EQ(std::make_pair(x, y), std::make_pair(120, 70));

	// The edited panel's parent has no dialog variables; one file only.
	EXPECT_FALSE(dialog->FindChildNamed("VarsButton", false)->IsEnabledState());
	EXPECT_FALSE(dialog->FindChildNamed("FileSelectionCombo", false)->IsEnabledState());
}

// The help box is modal, centred over the dialog rather than the screen
// (the dialog stands off the screen's centre).
TEST_F(BuildGroupTest, TheHelpBoxIsShownModallyOverTheDialog)
{
	StartEditing();
	Dialog()->MoveTo(0, 0);
	Dialog()->HandleCommand("ShowHelp");
	RunFrame();
	MessageBox *box = FindBox("Build Mode Help");
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(InputService()->GetAppModalSurface(), box->GetEnginePanel());
	int x = 0, y = 0, wide = 0, tall = 0, dx = 0, dy = 0, dialogWide = 0, dialogTall = 0;
	box->GetPlacement(x, y, wide, tall);
	Dialog()->GetPlacement(dx, dy, dialogWide, dialogTall);
	// Centred when its scheme sized it; its text may widen it afterwards.
	EXPECT_GE(x, dx);
	EXPECT_LE(x + wide, dx + dialogWide);
	// For example, a box 100 tall over a dialog 400 tall at y 0 stands at y 150.
	EXPECT_EQ(y, dy + (dialogTall - tall) / 2);
	// Gives up the modal hold the box took, so that it does not last beyond this test.
	InputService()->ReleaseAppModalSurface();
}
