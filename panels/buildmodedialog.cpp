/*
 * Builds the editor dialog's window and turns the group's messages into edits of the selected
 * control. Selecting a control parses its settings description into rows of label and edit field;
 * the rows are filled from the control's own settings record and read back into a fresh record
 * that is applied to the control. Undo and copy store such records too, so all three depend on
 * rows that match the active control. The group owns selection, creation, deletion and file
 * access, and the dialog calls it for these and then updates its own buttons. Raw panel pointers
 * that arrive in messages or list entries are matched against live panels before use.
 */
#include "panels/buildmodedialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "panels/buildfactory.h"
#include "panels/buildgroup.h"
#include "panels/button.h"
#include "panels/controls.h"
#include "panels/editablepanel.h"
#include "panels/label.h"
#include "panels/menu.h"
#include "panels/menubutton.h"
#include "panels/messagebox.h"
#include "panels/panellistpanel.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
// The text behind the "ShowHelp" command, shown as one message box body.
const char BuildModeDialog::kHelpText[] =
	"In the Build Mode Dialog Window:\n"
	"Delete button - deletes the currently selected panel if it is deletable.\n"
	"Apply button - applies changes to the Context Panel.\n"
	"Save button - saves all settings to file. \n"
	"Revert to saved- reloads the last saved file.\n"
	"Auto Update - any changes apply instantly.\n"
	"Typing Enter in any text field applies changes.\n"
	"New Control menu - creates a new panel in the upper left corner.\n"
	"\n"
	"In the Context Panel:\n"
	"After selecting and moving a panel Ctrl-z will undo the move.\n"
	"Shift clicking panels allows multiple panels to be selected into a group.\n"
	"Ctrl-c copies the settings of the last selected panel.\n"
	"Ctrl-v creates a new panel with the copied settings at the location of the mouse pointer.\n"
	"Arrow keys slowly move panels, holding shift + arrow will slowly resize it.\n"
	"Holding right mouse button down opens a dropdown panel creation menu.\n"
	"  Panel will be created where the menu was opened.\n"
	"Delete key deletes the currently selected panel if it is deletable.\n"
	"  Does nothing to multiple selections.";

namespace
{
// Alignment is exchanged as text, so these words are themselves the values that rows show and
// store; unlike the two lists below they carry no number.
const char *const kAlignmentChoices[] = {
	"north-west", "north", "north-east", "west", "center", "east", "south-west", "south", "south-east"};
// The leading digit of each choice is both its row index and its stored value: a stored 2
// activates row 2, and atoi("2 - resize down") gives 2 again. Digits and order must therefore stay
// in step, here and in the corner list.
const char *const kAutoResizeChoices[] = {
	"0 - no auto-resize", "1 - resize right", "2 - resize down", "3 - down & right"};
const char *const kCornerChoices[] = {"0 - top-left", "1 - top-right", "2 - bottom-left", "3 - bottom-right"};

// The registered class names in ascending byte order.
void SortedClassNames(CUtlVector<const char *> &names)
{
	CBuildFactoryHelper::ListClassNames(names);
	// The list holds bare pointers, so the comparison has to look at the characters; the default
	// order would sort by address.
	std::sort(names.begin(), names.end(), [](const char *a, const char *b) { return strcmp(a, b) < 0; });
}

// Letters and digits of ASCII (the description's tokens); locale-free.
bool IsTokenChar(char c)
{
	// Everything else separates tokens, an underscore too, so type words and field names in a
	// description must consist of letters and digits alone. A name such as "my_field" would count
	// as two tokens and shift every later pair.
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Gives font 0 when there is no scheme, so callers need no check of their own.
FontId SchemeFont(IScheme *scheme, const char *name)
{
	return scheme ? scheme->GetFont(name, false) : 0;
}
} // namespace

// The small text field.

CSmallTextEntry::CSmallTextEntry(Panel *parent) : TextEntry(parent, nullptr)
{
	// The static initializer runs once per process, so the message map is chained to its base map
	// by the first instance and not again by later ones.
	static bool s_bChained = ChainPanelMessageMap("CSmallTextEntry", "TextEntry", &StaticClassName);
	(void)s_bChained;
}

PanelMessageMap *CSmallTextEntry::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("CSmallTextEntry");
	return s_pMap;
}

// The base class goes first, so that a font it sets is replaced by the small one and not the other
// way round.
void CSmallTextEntry::ApplyScheme(IScheme *scheme)
{
	TextEntry::ApplyScheme(scheme);
	SetEntryFont(SchemeFont(scheme, "DefaultVerySmall"));
}

// The navigation boxes.

CBuildModeNavCombo::CBuildModeNavCombo(Panel *parent, bool enclosing, Panel *target)
	: ComboBox(parent, nullptr, 15, false), m_bEnclosing(enclosing)
{
	static bool s_bChained = ChainPanelMessageMap("CBuildModeNavCombo", "ComboBox", &StaticClassName);
	(void)s_bChained;
	// The target is held by handle, so a box that outlives its panel offers an empty list instead
	// of following a dead pointer.
	m_Target.Assign(target);
}

PanelMessageMap *CBuildModeNavCombo::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("CBuildModeNavCombo");
	return s_pMap;
}

// Gathers the editable panels that have a build group of their own. The enclosing box walks from
// the target's parent outwards, nearest first, whether visible or not; the other box takes direct
// children only, and only visible ones. The target itself is in neither list. Results are
// appended, so callers pass an empty vector.
void CBuildModeNavCombo::CollectPanels(CUtlVector<Panel *> &panels)
{
	Panel *target = m_Target.Resolve();
	if (!target)
		return;
	if (m_bEnclosing)
	{
		for (Panel *up = target->ParentPanel(); up; up = up->ParentPanel())
		{
			EditablePanel *editable = dynamic_cast<EditablePanel *>(up);
			if (editable && editable->BuildGroupOf())
				panels.AddToTail(editable);
		}
		return;
	}
	for (int i = 0; i < target->ChildCount(); ++i)
	{
		EditablePanel *editable = dynamic_cast<EditablePanel *>(target->ChildAt(i));
		if (editable && editable->IsVisibleState() && editable->BuildGroupOf())
			panels.AddToTail(editable);
	}
}

// Refills the list each time the menu opens, since panels may have come, gone or changed
// visibility since the last time.
void CBuildModeNavCombo::HandleMenuShown(Menu *menu)
{
	if (!menu)
		return;
	menu->DeleteAllItems();
	CUtlVector<Panel *> panels;
	CollectPanels(panels);
	for (Panel *panel : panels)
	{
		const char *name = panel->PanelName()[0] ? panel->PanelName() : "unnamed";
		KeyValues *userData = new KeyValues("Panel");
		// Names need not be unique and may be blank, so the entry is tied to its panel by pointer
		// and the name serves for display only.
		userData->WritePointer("ptr", panel);
		AddItem(name, userData);
		userData->Destroy();
	}
}

// Gives the panel of the active entry, or none when no entry is active or its panel no longer
// qualifies. The stored pointer is only compared, not dereferenced.
Panel *CBuildModeNavCombo::ActivePanel()
{
	KeyValues *userData = ActiveItemUserData();
	void *pointer = userData ? userData->ReadPointer("ptr") : nullptr;
	if (!pointer)
		return nullptr;
	// The entry's panel may have gone since the list was filled: it is used
	// only while it is still among the panels the list would offer.
	CUtlVector<Panel *> panels;
	CollectPanels(panels);
	for (Panel *panel : panels)
	{
		if (panel == pointer)
			return panel;
	}
	return nullptr;
}

// The dialog.

BuildModeDialog::BuildModeDialog(BuildGroup *group)
	: Frame(group ? group->ContextPanel() : nullptr, "BuildModeDialog", true), m_pBuildGroup(group)
{
	// Each entry binds a message name to a handler with its parameter count and, where there is
	// one, the parameter's type and key. The key must match the one the sender writes, for example
	// "panelPtr" for "SetActiveControl" but "panel" for "UpdateControlData". The block runs once,
	// for the first dialog.
	static bool s_bRegistered = [] {
		ChainPanelMessageMap("BuildModeDialog", "Frame", &BuildModeDialog::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("BuildModeDialog");
		AddPanelMessageEntry(map, "SetActiveControl", &BuildModeDialog::HandleSetActiveControl, 1, DATATYPE_PTR, "panelPtr");
		AddPanelMessageEntry(map, "UpdateControlData", &BuildModeDialog::HandleUpdateControlData, 1, DATATYPE_PTR, "panel");
		AddPanelMessageEntry(map, "StoreUndo", &BuildModeDialog::HandleStoreUndo, 0);
		AddPanelMessageEntry(map, "ShowNewControlMenu", &BuildModeDialog::HandleShowNewControlMenu, 0);
		AddPanelMessageEntry(map, "ApplyDataToControls", &BuildModeDialog::HandleApplyDataToControls, 0);
		AddPanelMessageEntry(map, "TextChanged", &BuildModeDialog::HandleTextChanged, 1, DATATYPE_PTR, "panel");
		AddPanelMessageEntry(map, "DeletePanel", &BuildModeDialog::HandleDeletePanel, 0);
		AddPanelMessageEntry(map, "Undo", &BuildModeDialog::HandleUndo, 0);
		AddPanelMessageEntry(map, "Copy", &BuildModeDialog::HandleCopy, 0);
		AddPanelMessageEntry(map, "Paste", &BuildModeDialog::HandlePaste, 0);
		AddPanelMessageEntry(map, "EnableSaveButton", &BuildModeDialog::HandleEnableSaveButton, 0);
		AddPanelMessageEntry(map, "Close", &BuildModeDialog::HandleCloseMessage, 0);
		AddPanelMessageEntry(map, "PanelMoved", &BuildModeDialog::HandlePanelMoved, 0);
		AddPanelMessageEntry(map, "TextKillFocus", &BuildModeDialog::HandleTextKillFocus, 0);
		AddPanelMessageEntry(map, "ReloadLocalization", &BuildModeDialog::HandleReloadLocalization, 0);
		AddPanelMessageEntry(
			map, "CreateNewControl", &BuildModeDialog::HandleCreateNewControl, 1, DATATYPE_CONSTCHARPTR, "text");
		AddPanelMessageEntry(
			map, "SetClipboardText", &BuildModeDialog::HandleSetClipboardText, 1, DATATYPE_CONSTCHARPTR, "text");
		return true;
	}();
	(void)s_bRegistered;
	// The layout subtracts fixed amounts from the height. With a status label 18 high, the minimum
	// of 256 leaves the field list 256 - 36 - 193 = 27 units; a much smaller minimum would make
	// that height negative.
	SetMinimumSize(300, 256);
	Resize(300, 420);
	TurnIntoPopup(true, false);
	SetTitle("VGUI Build Mode Editor", true);
	// The controls must exist before any scheme or layout pass, because both use the control
	// pointers without checking them.
	CreateControls();
	ReadUserConfig("BuildModeDialog", 0);
}

BuildModeDialog::~BuildModeDialog()
{
	// The settings, undo and copy records are owned by the dialog and are not panels, so no parent
	// deletes them.
	if (m_pControlSettings)
		m_pControlSettings->Destroy();
	// Rows hold bare pointers, so they are forgotten before the list deletes its items.
	m_Rows.RemoveAll();
	if (m_pFieldList)
		m_pFieldList->DeleteAllItems();
	if (m_pUndoSettings)
		m_pUndoSettings->Destroy();
	if (m_pCopySettings)
		m_pCopySettings->Destroy();
	// Resolving gives none when the menu was never opened or has already gone, and deleting a null
	// pointer does nothing.
	delete m_NewControlMenu.Resolve();
}

PanelMessageMap *BuildModeDialog::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("BuildModeDialog");
	return s_pMap;
}

// Creates the fixed controls once; the field rows come and go with the selection. A null group is
// tolerated: the file list and the variables menu then stay empty and disabled, and the navigation
// boxes have no target.
void BuildModeDialog::CreateControls()
{
	m_pFieldList = new PanelListPanel(this, "BuildModeControls");
	m_pControlSettings = new KeyValues("BuildDialog");

	m_pFileSelection = new ComboBox(this, "FileSelectionCombo", 10, false);
	const int files = m_pBuildGroup ? m_pBuildGroup->RegisteredLayoutFileCount() : 0;
	for (int i = 0; i < files; ++i)
		m_pFileSelection->AddItem(m_pBuildGroup->RegisteredLayoutFile(i), nullptr);
	// With fewer than two files there is nothing to switch to, so the box is only a display.
	if (m_pFileSelection->ItemCount() < 2)
		m_pFileSelection->SetEnabledState(false);

	m_pStatusLabel = new Label(this, "StatusLabel", "[nothing currently selected]");
	m_pStatusLabel->SetColorState(1);
	m_pStatusLabel->SetHeight(18);

	m_pDivider = new Divider(this, "Divider");

	m_pNewControlBox = new ComboBox(this, nullptr, 30, false);
	m_pNewControlBox->Resize(116, 18);
	m_pNewControlBox->SetOpenDirection(3);
	// "None" must stay at row 0: that row is activated as the resting state here and again after
	// each creation, and the text handler ignores its text.
	m_pNewControlBox->AddItem("None", nullptr);
	CUtlVector<const char *> names;
	SortedClassNames(names);
	for (const char *name : names)
		m_pNewControlBox->AddItem(name, nullptr);
	m_pNewControlBox->ActivateItemAtRow(0);

	Panel *context = m_pBuildGroup ? m_pBuildGroup->ContextPanel() : nullptr;
	m_pParentsBox = new CBuildModeNavCombo(this, true, context);
	m_pParentsBox->Resize(116, 18);
	m_pChildrenBox = new CBuildModeNavCombo(this, false, context);
	m_pChildrenBox->Resize(116, 18);

	m_pExitButton = new Button(this, "ExitButton", "&Exit", this, "Exit");
	m_pExitButton->Resize(64, 18);
	m_pSaveButton = new Button(this, "SaveButton", "&Save", this, "Save");
	m_pSaveButton->Resize(64, 18);
	m_pApplyButton = new Button(this, "ApplyButton", "&Apply", this, "Apply");
	m_pApplyButton->Resize(64, 18);
	m_pReloadLocalization = new Button(this, "Localization", "&Reload Localization", this);
	// This button sends a message of its own instead of a command string, so it arrives at the
	// message handler and not in HandleCommand.
	m_pReloadLocalization->SetActionMessage(new KeyValues("ReloadLocalization"));
	m_pReloadLocalization->Resize(100, 18);
	m_pDeleteButton = new Button(this, "DeletePanelButton", "Delete", this, "DeletePanel");
	m_pDeleteButton->Resize(64, 18);
	m_pVarsButton = new MenuButton(this, "VarsButton", "Variables");
	m_pVarsButton->Resize(72, 18);
	m_pVarsButton->SetOpenDirection(2);

	KeyValues *variables = m_pBuildGroup ? m_pBuildGroup->ParentDialogVariables() : nullptr;
	if (variables && variables->FirstChild())
	{
		m_pVarsButton->SetEnabledState(true);
		Menu *menu = new Menu(m_pVarsButton, "VarsMenu");
		for (KeyValues *variable = variables->FirstChild(); variable; variable = variable->NextSibling())
		{
			char placeholder[32];
			// Doubled percent signs print one each, so a variable called "score" yields "%score%".
			// Choosing the item sends that text back to this dialog, which puts it on the
			// clipboard.
			V_FormatToBuffer(placeholder, sizeof(placeholder), "%%%s%%", variable->GetKeyNameText());
			menu->AddTextMessageItem(
				variable->GetKeyNameText(), new KeyValues("SetClipboardText", "text", placeholder), this);
		}
		m_pVarsButton->SetMenu(menu);
	}
	else
		m_pVarsButton->SetEnabledState(false);

	m_pApplyButton->SetTabOrder(1);
	m_pFieldList->SetTabOrder(2);
	m_pVarsButton->SetTabOrder(3);
	m_pDeleteButton->SetTabOrder(4);
	m_pNewControlBox->SetTabOrder(5);
	m_pSaveButton->SetTabOrder(6);
	m_pExitButton->SetTabOrder(7);
	m_pParentsBox->SetTabOrder(8);
	m_pChildrenBox->SetTabOrder(9);
	m_pReloadLocalization->SetTabOrder(10);
}

void BuildModeDialog::ApplyScheme(IScheme *scheme)
{
	Frame::ApplyScheme(scheme);
	const FontId font = SchemeFont(scheme, "DefaultVerySmall");
	m_pStatusLabel->SetLabelFont(font);
	for (Label *label : {static_cast<Label *>(m_pExitButton), static_cast<Label *>(m_pSaveButton),
			 static_cast<Label *>(m_pApplyButton), static_cast<Label *>(m_pReloadLocalization),
			 static_cast<Label *>(m_pDeleteButton), static_cast<Label *>(m_pVarsButton)})
		label->SetLabelFont(font);
	m_pNewControlBox->SetEntryFont(font);
	m_pParentsBox->SetEntryFont(font);
	m_pChildrenBox->SetEntryFont(font);
}

// Places the top part downwards from the title and the button rows upwards from the bottom edge;
// the field list takes the height between. At 300 x 420 with labels 18 high the list runs from 84
// to 275, a bottom edge that is always 145 above the dialog's own.
void BuildModeDialog::DoLayout()
{
	Frame::DoLayout();
	int wide = 0, tall = 0;
	GetExtent(wide, tall);
	const int h = m_pStatusLabel->Height();
	m_pFileSelection->PlaceAndResize(16, 40, wide - 32, h);
	m_pStatusLabel->PlaceAndResize(16, h + 44, wide - 32, h);
	m_pFieldList->PlaceAndResize(16, 2 * h + 48, wide - 32, tall - 2 * h - 193);

	const int y = tall - m_pApplyButton->Height() - 16;
	// Lines up the right edge of Apply with that of the new-control box below the list. With the
	// default widths the box ends at 72 + 64 + 28 + 116 = 280, and Apply starts at 72 + 64 + 116 -
	// 64 + 28 = 216, so it ends at 280 as well.
	const int applyX = m_pVarsButton->Width() + m_pDeleteButton->Width() + m_pNewControlBox->Width() -
					   m_pApplyButton->Width() + 28;
	m_pApplyButton->MoveTo(applyX, y);
	// Exit and Save are chained leftwards from Apply with gaps of 6: at the default widths Exit
	// starts at 146 and Save at 76.
	const int exitX = applyX - 6 - m_pExitButton->Width();
	m_pExitButton->MoveTo(exitX, y);
	m_pSaveButton->MoveTo(exitX - 6 - m_pSaveButton->Width(), y);

	m_pDivider->PlaceAndResize(16, y - m_pDivider->Height() - 8, wide - 32, 2);
	const int y2 = y - m_pDivider->Height() - m_pVarsButton->Height() - 16;
	m_pParentsBox->MoveTo(16, y2);
	m_pChildrenBox->MoveTo(166, y2);
	m_pReloadLocalization->MoveTo(16, y2 - 26);
	const int y3 = y2 - m_pVarsButton->Height() - 34;
	m_pVarsButton->MoveTo(16, y3);
	m_pDeleteButton->MoveTo(m_pVarsButton->Width() + 22, y3);
	m_pNewControlBox->MoveTo(m_pVarsButton->Width() + m_pDeleteButton->Width() + 28, y3);
}

// Turns an untyped message pointer into a panel by finding it among the group's parent panel,
// context panel and resolvable members. A panel destroyed while its message was on the way matches
// none of them, so the result is none and the pointer is not followed.
Panel *BuildModeDialog::LivePanel(void *pointer)
{
	if (!pointer || !m_pBuildGroup)
		return nullptr;
	if (pointer == m_pBuildGroup->ParentPanel() || pointer == m_pBuildGroup->ContextPanel())
		return static_cast<Panel *>(pointer);
	for (int i = 0; i < m_pBuildGroup->MemberCount(); ++i)
	{
		if (Panel *member = m_pBuildGroup->MemberAt(i); member && member == pointer)
			return member;
	}
	return nullptr;
}

void BuildModeDialog::EnableSave(bool state)
{
	m_pSaveButton->SetEnabledState(state);
}

void BuildModeDialog::EnableApply(bool state)
{
	m_pApplyButton->SetEnabledState(state);
}

void BuildModeDialog::DeleteRows()
{
	// A choice box is held by two fields of its row, m_pChoice and m_pEdit, so deleting the edit
	// field covers both. Pointers a row does not use are null.
	for (FieldRow &row : m_Rows)
	{
		delete row.m_pLabel;
		delete row.m_pEdit;
		delete row.m_pValueButton;
	}
	m_Rows.RemoveAll();
	// The list still refers to the labels and fields just deleted, so its entries have to be
	// dropped before it is laid out or painted again.
	m_pFieldList->RemoveAllItems();
	m_pFieldList->ScrollToTop();
}

// Builds one row and appends it to both the row vector and the list. tabPosition is advanced once
// per row, so tabbing follows the order of the description. Either m_pEdit or m_pValueButton is
// set, not both.
void BuildModeDialog::AddRow(int type, const char *name, int &tabPosition)
{
	// Value initialization nulls every pointer; later code tells the kinds of row apart by testing
	// which pointer is set.
	FieldRow row{};
	V_CopyString(row.m_Name, name, sizeof(row.m_Name));
	row.m_Type = type;
	row.m_pLabel = new Label(this, nullptr, row.m_Name);
	row.m_pLabel->Resize(96, 18);
	row.m_pLabel->SetAlignment(Label::a_east);

	auto makeBox = [&](int lines, const char *const *choices, int count) {
		ComboBox *box = new ComboBox(this, nullptr, lines, false);
		for (int i = 0; i < count; ++i)
			box->AddItem(choices[i], nullptr);
		row.m_pChoice = box;
		row.m_pEdit = box;
	};
	switch (type)
	{
	case TYPE_ALIGNMENT:
		makeBox(9, kAlignmentChoices, 9);
		break;
	case TYPE_AUTORESIZE:
		makeBox(4, kAutoResizeChoices, 4);
		break;
	case TYPE_CORNER:
		makeBox(4, kCornerChoices, 4);
		break;
	case TYPE_LOCALIZE:
		// What the button should open is not settled: it only shows the value.
		row.m_pValueButton = new Button(this, nullptr, "...");
		row.m_pValueButton->AddActionTarget(this);
		row.m_pValueButton->SetTabOrder(tabPosition++);
		row.m_pValueButton->SetHeight(18);
		break;
	default:
		row.m_pEdit = new CSmallTextEntry(this);
		break;
	}
	if (row.m_pEdit)
	{
		row.m_pEdit->SetHeight(18);
		// Makes the dialog the receiver of the field's messages, which is how a typed change gets
		// to enable Apply.
		row.m_pEdit->AddActionTarget(this);
		row.m_pEdit->SetTabOrder(tabPosition++);
		row.m_pLabel->SetAssociatedControl(row.m_pEdit);
	}
	else
		row.m_pLabel->SetAssociatedControl(row.m_pValueButton);

	// Rows are created after the dialog may have had its scheme pass, so they take the small font
	// here rather than wait for another.
	if (IScheme *scheme = SchemeService()->GetIScheme(SchemeHandle()))
	{
		const FontId font = SchemeFont(scheme, "DefaultVerySmall");
		row.m_pLabel->SetLabelFont(font);
		if (TextEntry *entry = dynamic_cast<TextEntry *>(row.m_pEdit))
			entry->SetEntryFont(font);
		if (row.m_pValueButton)
			row.m_pValueButton->SetLabelFont(font);
	}
	m_Rows.AddToTail(row);
	m_pFieldList->AddItem(row.m_pLabel, row.m_pEdit ? row.m_pEdit : row.m_pValueButton);
}

void BuildModeDialog::HandleSetActiveControl(void *pointer)
{
	Panel *panel = LivePanel(pointer);
	// The same control again only refreshes the values; rebuilding the rows would throw away the
	// fields the user is working in and scroll the list to the top.
	if (panel && panel == m_ActiveControl.Resolve())
	{
		HandleUpdateControlData(panel);
		return;
	}
	// The handle is changed before the rows are rebuilt, since the refresh further down reads the
	// active control from it. A null or dead pointer clears the selection.
	m_ActiveControl.Assign(panel);
	DeleteRows();
	if (!panel)
	{
		m_pStatusLabel->AssignText("[nothing currently selected]");
		m_pStatusLabel->SetColorState(1);
		return;
	}

	// The description is read as tokens (runs of letters and digits), in
	// pairs: a type word, then a field name.
	const char *description = panel->SettingsDescription();
	int tabPosition = 1;
	char type[64], name[64];
	bool haveType = false;
	// For example "string fieldName, alignment textAlignment" gives the pairs (string, fieldName)
	// and (alignment, textAlignment), hence a text row and an alignment row. A type word left
	// without a name at the end makes no row.
	for (const char *p = description ? description : ""; *p;)
	{
		if (!IsTokenChar(*p))
		{
			++p;
			continue;
		}
		char token[64];
		int length = 0;
		for (; IsTokenChar(*p); ++p)
		{
			// Characters past 63 are skipped but still consumed, so an overlong word stays one
			// token and the pairing holds.
			if (length < 63)
				token[length++] = *p;
		}
		token[length] = 0;
		if (!haveType)
		{
			V_CopyString(type, token, sizeof(type));
			haveType = true;
			continue;
		}
		V_CopyString(name, token, sizeof(name));
		haveType = false;
		// Type words outside the four special ones get a plain text field, so a new type in a
		// description needs no change here. The comparison ignores case.
		int kind = TYPE_TEXT;
		if (V_CompareNoCase(type, "alignment") == 0)
			kind = TYPE_ALIGNMENT;
		else if (V_CompareNoCase(type, "autoresize") == 0)
			kind = TYPE_AUTORESIZE;
		else if (V_CompareNoCase(type, "corner") == 0)
			kind = TYPE_CORNER;
		else if (V_CompareNoCase(type, "localize") == 0)
			kind = TYPE_LOCALIZE;
		AddRow(kind, name, tabPosition);
	}

	m_pDeleteButton->SetEnabledState(panel->IsLayoutDeletable());
	HandleUpdateControlData(panel);
	const char *file = m_pBuildGroup ? m_pBuildGroup->LayoutFileName() : "";
	m_pFileSelection->AssignText(file[0] ? file : "[ no resource file associated with dialog ]");
	// The fields now show the control's own values, so there is nothing to apply yet.
	EnableApply(false);
	RequestLayout(false, false);
	Repaint();
}

// Reads the active control's settings into the rows. The argument is ignored: a message about some
// other panel still refreshes the active one, and without an active control nothing happens.
void BuildModeDialog::HandleUpdateControlData(void *pointer)
{
	(void)pointer;
	Panel *control = m_ActiveControl.Resolve();
	if (!control)
		return;
	// One section per panel name is kept and created on first use; the control writes its current
	// values over it before the rows read them.
	KeyValues *settings = m_pControlSettings->LookupKey(control->PanelName(), true);
	control->WriteControlSettings(settings);
	for (FieldRow &row : m_Rows)
	{
		const char *value = settings->ReadString(row.m_Name, "");
		switch (row.m_Type)
		{
		case TYPE_AUTORESIZE:
		case TYPE_CORNER:
			// The value is a number here, so it selects a row; an empty value converts to 0 and
			// selects the first choice.
			row.m_pChoice->ActivateItemAtRow(atoi(value));
			break;
		case TYPE_LOCALIZE:
			row.m_pValueButton->AssignText(value);
			break;
		default:
			// Alignment rows come this way as well, their value being text rather than an index.
			if (TextEntry *entry = dynamic_cast<TextEntry *>(row.m_pEdit))
			{
				wchar wide[512];
				LocalizeService()->ConvertANSIToUnicode(value, wide, sizeof(wide));
				entry->AssignWideText(wide);
			}
			break;
		}
	}
	char status[512];
	V_FormatToBuffer(status, sizeof(status), "%s: '%s'", control->ClassNameOf(), control->PanelName());
	m_pStatusLabel->AssignText(status);
	m_pStatusLabel->SetColorState(0);
}

void BuildModeDialog::RowText(const FieldRow &row, char *buffer, int size)
{
	// Terminates the buffer first, so a row without a readable field gives an empty string. The
	// buffer must hold at least one byte.
	buffer[0] = 0;
	if (TextEntry *entry = dynamic_cast<TextEntry *>(row.m_pEdit))
		entry->CopyText(buffer, size);
	else if (row.m_pValueButton)
		row.m_pValueButton->CopyText(buffer, size);
}

// Builds a new record from what the fields show, including edits not yet applied. The caller owns
// it and must destroy it; the result is null when nothing is active.
KeyValues *BuildModeDialog::StoreSettings()
{
	Panel *control = m_ActiveControl.Resolve();
	if (!control)
		return nullptr;
	KeyValues *record = new KeyValues(control->PanelName());
	for (const FieldRow &row : m_Rows)
	{
		char text[512];
		RowText(row, text, sizeof(text));
		// These rows show a sentence but store a number: atoi stops at the first non-digit, so "3
		// - down & right" is written as 3.
		if (row.m_Type == TYPE_AUTORESIZE || row.m_Type == TYPE_CORNER)
			record->WriteInt(row.m_Name, atoi(text));
		else
			record->WriteString(row.m_Name, text);
	}
	return record;
}

// Applies the rows to the active control, unless another member already bears the name in the
// first row. That check relies on every settings description listing the name field first.
void BuildModeDialog::HandleApplyDataToControls()
{
	Panel *control = m_ActiveControl.Resolve();
	if (!control || m_Rows.Count() == 0)
		return;
	char name[512];
	RowText(m_Rows[0], name, sizeof(name));
	Panel *other = m_pBuildGroup ? m_pBuildGroup->FindMember(name) : nullptr;
	// Finding the control itself is the normal case of an unchanged name and no conflict.
	if (other && other != control)
	{
		// The typed name is an argument of the message, never its format.
		char text[255];
		V_FormatToBuffer(text, sizeof(text), "Fieldname is not unique: %s\nRename it and try again.", name);
		MessageBox *box = new MessageBox("Cannot Apply", text, nullptr);
		box->ShowModalOver(nullptr);
		// A refused apply puts the control's present values back into all rows, so the other
		// unapplied edits are dropped together with the name.
		HandleUpdateControlData(control);
		EnableApply(false);
		return;
	}
	KeyValues *record = StoreSettings();
	control->ApplyControlSettings(record);
	record->Destroy();
	if (Panel *context = m_pBuildGroup ? m_pBuildGroup->ContextPanel() : nullptr)
		context->Repaint();
	EnableApply(false);
	EnableSave(true);
}

// Keeps a single undo step: a new record replaces the previous one. With nothing active the result
// is null, which leaves nothing to undo.
void BuildModeDialog::HandleStoreUndo()
{
	if (m_pUndoSettings)
		m_pUndoSettings->Destroy();
	m_pUndoSettings = StoreSettings();
}

void BuildModeDialog::HandleUndo()
{
	Panel *control = m_ActiveControl.Resolve();
	if (!m_pUndoSettings || !control)
		return;
	control->ApplyControlSettings(m_pUndoSettings);
	// The rows are refreshed after the record is applied, or they would still show the undone
	// values and a later apply would bring those back.
	HandleUpdateControlData(control);
	m_pUndoSettings->Destroy();
	m_pUndoSettings = nullptr;
	EnableSave(true);
}

void BuildModeDialog::HandleCopy()
{
	Panel *control = m_ActiveControl.Resolve();
	if (!control)
		return;
	if (m_pCopySettings)
		m_pCopySettings->Destroy();
	m_pCopySettings = StoreSettings();
	// The settings alone do not tell what to create, so the class name is kept beside them for
	// pasting.
	V_CopyString(m_CopyClassName, control->ClassNameOf(), 255);
}

Panel *BuildModeDialog::CreateAndSelect(const char *className, int x, int y)
{
	Panel *control = m_pBuildGroup ? m_pBuildGroup->CreateControlByClass(className, x, y) : nullptr;
	return control ? Select(control) : nullptr;
}

// Callers must have a group and a control, as neither is checked here. The handle is resolved
// between the two calls and for the result, so a control destroyed during the press is neither
// used again nor returned.
Panel *BuildModeDialog::Select(Panel *control)
{
	// A press and release through the group select it and make it active.
	PanelHandle handle;
	handle.Assign(control);
	m_pBuildGroup->HandleMousePressed(MOUSE_LEFT, control);
	if (handle.Resolve())
		m_pBuildGroup->HandleMouseReleased(MOUSE_LEFT, control);
	EnableSave(true);
	return handle.Resolve();
}

void BuildModeDialog::HandlePaste()
{
	if (!m_pCopySettings || !m_CopyClassName[0] || !m_pBuildGroup)
		return;
	int x = 0, y = 0;
	InputService()->GetCursorPos(x, y);
	// The cursor comes in screen coordinates, while controls are placed relative to the context
	// panel.
	if (Panel *context = m_pBuildGroup->ContextPanel())
		context->ScreenToLocal(x, y);
	Panel *control = m_pBuildGroup->CreateControlByClass(m_CopyClassName, x, y);
	if (!control)
		return;
	control->ApplyControlSettings(m_pCopySettings);
	// Moved after the settings are applied, so that a position among them does not put the copy on
	// top of its original.
	control->MoveTo(x, y);
	// The pasted control never keeps the copied name.
	control->SetPanelName("");
	char name[255];
	// The name is blank at this point, so the copy does not occupy a number itself: with "Label1"
	// as the only other label, the pasted one becomes "Label2".
	m_pBuildGroup->MakeUniqueName(name, sizeof(name), control);
	control->SetPanelName(name);
	Select(control);
}

void BuildModeDialog::HandleDeletePanel()
{
	if (!m_pBuildGroup)
		return;
	m_pBuildGroup->DeleteSelection();
	// The rows still belong to the deleted control, so they are rebuilt for whatever the group now
	// has active, possibly nothing.
	HandleSetActiveControl(m_pBuildGroup->ActiveControl());
	if (m_pUndoSettings)
		m_pUndoSettings->Destroy();
	// The undo record describes a control that may just have been deleted, so it must not be
	// applied to the next one.
	m_pUndoSettings = nullptr;
	EnableSave(true);
}

void BuildModeDialog::HandleShowNewControlMenu()
{
	if (!m_pBuildGroup)
		return;
	int x = 0, y = 0;
	InputService()->GetCursorPos(x, y);
	if (Panel *context = m_pBuildGroup->ContextPanel())
		context->ScreenToLocal(x, y);
	// The opening position is remembered because the cursor will have moved on to a menu item by
	// the time the creation message arrives.
	m_MenuX = x;
	m_MenuY = y;
	// A menu left from an earlier opening is deleted first, so at most one exists; the handle
	// covers the case that it has already gone.
	delete m_NewControlMenu.Resolve();
	Menu *menu = new Menu(this, "NewControls");
	m_NewControlMenu.Assign(menu);
	menu->AddNamedMessageItem("None", "None", new KeyValues("CreateNewControl", "text", "None"), this);
	CUtlVector<const char *> names;
	SortedClassNames(names);
	for (const char *name : names)
		menu->AddNamedMessageItem(name, name, new KeyValues("CreateNewControl", "text", name), this);
	Menu::PlaceAtCursor(this, menu);
}

void BuildModeDialog::HandleCreateNewControl(const char *text)
{
	if (!text || V_CompareNoCase(text, "None") == 0)
		return;
	CreateAndSelect(text, m_MenuX, m_MenuY);
}

// Tells the sender by comparing its pointer with the dialog's own boxes; any other sender counts
// as a field row.
void BuildModeDialog::HandleTextChanged(void *pointer)
{
	if (pointer && pointer == m_pFileSelection)
	{
		char file[512];
		m_pFileSelection->CopyText(file, sizeof(file));
		const char *current = m_pBuildGroup ? m_pBuildGroup->LayoutFileName() : "";
		// The dialog writes the current file name into this box itself when a control is selected,
		// so an unchanged name must not cause a reload.
		if (m_pBuildGroup && V_CompareNoCase(file, current) != 0)
		{
			// The rows are cleared before the switch, because loading another file replaces
			// controls they may describe.
			HandleSetActiveControl(nullptr);
			m_pBuildGroup->SwitchLayoutFile(file);
		}
		return;
	}
	if (pointer && pointer == m_pNewControlBox)
	{
		char className[40];
		m_pNewControlBox->CopyText(className, sizeof(className));
		if (V_CompareNoCase(className, "None") != 0)
		{
			CreateAndSelect(className, 0, 0);
			// Back to "None", so that the same class can be picked again. The change this causes
			// reads "None" and creates nothing.
			m_pNewControlBox->ActivateItemAtRow(0);
		}
	}
	else if (pointer && (pointer == m_pParentsBox || pointer == m_pChildrenBox))
	{
		CBuildModeNavCombo *box = static_cast<CBuildModeNavCombo *>(pointer);
		if (EditablePanel *editable = dynamic_cast<EditablePanel *>(box->ActivePanel()))
			editable->EnterBuildMode();
	}
	// File changes have returned above, so only the remaining senders get here; without an active
	// control there is nothing that could be applied.
	if (m_ActiveControl.Resolve())
		EnableApply(true);
}

void BuildModeDialog::HandleEnableSaveButton()
{
	EnableSave(true);
}

void BuildModeDialog::HandlePanelMoved()
{
	EnableApply(true);
}

// Leaving a field applies its contents, with the same check for a unique name as the Apply button.
void BuildModeDialog::HandleTextKillFocus()
{
	if (m_ActiveControl.Resolve())
		HandleApplyDataToControls();
}

void BuildModeDialog::HandleCloseMessage()
{
	if (m_pBuildGroup)
		m_pBuildGroup->SetEditing(false);
}

void BuildModeDialog::HandleReloadLocalization()
{
	if (ILocalize *localize = LocalizeService())
		localize->ReloadLocalizationFiles(FileSystemService());
}

void BuildModeDialog::HandleSetClipboardText(const char *text)
{
	if (!text)
		return;
	wchar wide[256];
	const int length = LocalizeService()->ConvertANSIToUnicode(text, wide, sizeof(wide));
	SystemService()->SetClipboardText(wide, length);
}

// Enter is taken here and not passed to the frame; other keys keep the frame's handling.
void BuildModeDialog::HandleKeyCodeTyped(KeyCode code)
{
	if (code == KEY_ENTER)
	{
		HandleApplyDataToControls();
		return;
	}
	Frame::HandleKeyCodeTyped(code);
}

void BuildModeDialog::HandleCommand(const char *command)
{
	const char *text = command ? command : "";
	if (V_CompareNoCase(text, "Save") == 0)
	{
		// Pending edits are applied first so that they reach the file. Save is disabled only after
		// a successful write; after a failure it stays enabled for another try.
		HandleApplyDataToControls();
		if (m_pBuildGroup && m_pBuildGroup->SaveLayoutFile())
			EnableSave(false);
	}
	else if (V_CompareNoCase(text, "Exit") == 0)
	{
		if (m_pBuildGroup)
		{
			// ToggleRulers flips the state, so it is called only while the rulers are shown;
			// otherwise leaving the editor would turn them on.
			if (m_pBuildGroup->RulersShown())
				m_pBuildGroup->ToggleRulers();
			m_pBuildGroup->SetEditing(false);
		}
	}
	else if (V_CompareNoCase(text, "Apply") == 0)
		HandleApplyDataToControls();
	else if (V_CompareNoCase(text, "DeletePanel") == 0)
		HandleDeletePanel();
	else if (V_CompareNoCase(text, "RevertToSaved") == 0)
	{
		// The dialog is hidden before the reload, since reverting opens a new one. Nothing of this
		// dialog is used after the call.
		if (ISurface *surface = SurfaceService())
			surface->SetPanelVisible(GetEnginePanel(), false);
		if (m_pBuildGroup)
			m_pBuildGroup->ReloadLayoutFile();
	}
	else if (V_CompareNoCase(text, "ShowHelp") == 0)
	{
		MessageBox *help = new MessageBox("Build Mode Help", kHelpText, this);
		help->AddActionTarget(this);
		help->ShowModalOver(this);
	}
	else
		Frame::HandleCommand(command);
}

// While the group is editing, closing only turns editing off and returns; the frame closes when a
// call finds no group or one that is no longer editing.
void BuildModeDialog::HandleClose()
{
	if (m_pBuildGroup && m_pBuildGroup->IsEditing())
	{
		// Turning editing off sends this dialog "Close" again.
		m_pBuildGroup->SetEditing(false);
		return;
	}
	Frame::HandleClose();
	// Deletion is queued rather than done here, because this object's own method is still running.
	QueueForDeletion();
}
} // namespace vgui
