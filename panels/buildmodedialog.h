// vgui::BuildModeDialog: the window of the in-place layout editor ("VGUI
// Build Mode Editor"). A build group asks its context panel for it when
// editing starts. It shows the active control's settings as a list of
// labelled fields built from the control's settings description (a text
// field per value; boxes of fixed choices for "alignment", "autoresize" and
// "corner"; a "..." button showing "localize" values), applies them (Apply,
// Enter, or leaving a field), saves the .res file, reverts to it, deletes,
// copies and pastes controls, makes new controls of any registered class,
// switches between the panel's registered .res files, jumps to the editor
// of an enclosing or nested editable panel, and copies "%variable%"
// placeholders of the panel's dialog variables to the clipboard. It never
// edits itself: its own controls take input normally.
//
// A name typed into the name field that another member already has is
// refused with "Cannot Apply" ("Fieldname is not unique: <name>\nRename it
// and try again."); the typed name is only ever an argument of that text.
// Controls named in the group's messages are checked against the group's
// live members before they are used.
#pragma once

#include "panels/combobox.h"
#include "panels/frame.h"
#include "panels/textentry.h"

namespace vgui
{
class BuildGroup;
class Button;
class Divider;
class Label;
class Menu;
class MenuButton;
class PanelListPanel;

// A text field in the editor's small font ("DefaultVerySmall").
class CSmallTextEntry : public TextEntry
{
public:
	explicit CSmallTextEntry(Panel *parent);

	static const char *StaticClassName() { return "CSmallTextEntry"; }

	PanelMessageMap *ClassMessageMap() override;
	void ApplyScheme(IScheme *scheme) override;
};

// The editor's navigation boxes: each time the list opens it is filled with
// the editable panels (with a build group) enclosing the target panel, or
// the visible ones among its direct children; each entry carries the panel
// ("Panel" user data, "ptr").
class CBuildModeNavCombo : public ComboBox
{
public:
	CBuildModeNavCombo(Panel *parent, bool enclosing, Panel *target);

	static const char *StaticClassName() { return "CBuildModeNavCombo"; }

	PanelMessageMap *ClassMessageMap() override;
	void HandleMenuShown(Menu *menu) override;
	// The panel an entry names, when it is still one of the entries' panels.
	Panel *ActivePanel();

private:
	// The panels the list would offer now.
	void CollectPanels(CUtlVector<Panel *> &panels);

	bool m_bEnclosing;
	PanelHandle m_Target;
};

class BuildModeDialog : public Frame
{
public:
	// Field types of the settings description.
	enum
	{
		TYPE_TEXT = 0,
		TYPE_ALIGNMENT = 3,
		TYPE_AUTORESIZE = 4,
		TYPE_CORNER = 5,
		TYPE_LOCALIZE = 6,
	};

	explicit BuildModeDialog(BuildGroup *group);
	~BuildModeDialog() override;

	static const char *StaticClassName() { return "BuildModeDialog"; }

	// The message handlers, in the order of the class's message map.
	virtual void HandleSetActiveControl(void *panel);
	virtual void HandleUpdateControlData(void *panel);
	// The field values as a settings record named after the control (the
	// caller owns it), none without an active control.
	virtual KeyValues *StoreSettings();
	virtual void HandleStoreUndo();
	virtual void HandleShowNewControlMenu();
	virtual void HandleApplyDataToControls();
	virtual void HandleTextChanged(void *panel);
	virtual void HandleDeletePanel();
	virtual void HandleUndo();
	virtual void HandleCopy();
	virtual void HandlePaste();
	virtual void HandleEnableSaveButton();
	virtual void HandleCloseMessage();
	virtual void HandlePanelMoved();
	virtual void HandleTextKillFocus();
	virtual void HandleReloadLocalization();
	virtual void HandleCreateNewControl(const char *text);
	virtual void HandleSetClipboardText(const char *text);

	Panel *ActiveControl() { return m_ActiveControl.Resolve(); }
	BuildGroup *Group() { return m_pBuildGroup; }
	int FieldCount() const { return m_Rows.Count(); }
	const char *FieldName(int row) const { return m_Rows[row].m_Name; }
	int FieldType(int row) const { return m_Rows[row].m_Type; }
	// The row's edit control (a text field or a box), none for a "..." row.
	Panel *FieldEditor(int row) { return m_Rows[row].m_pEdit; }
	Button *FieldValueButton(int row) { return m_Rows[row].m_pValueButton; }
	Label *StatusLabel() { return m_pStatusLabel; }
	ComboBox *FileSelection() { return m_pFileSelection; }
	ComboBox *NewControlBox() { return m_pNewControlBox; }
	PanelListPanel *FieldList() { return m_pFieldList; }
	Button *SaveButton() { return m_pSaveButton; }
	Button *ApplyButton() { return m_pApplyButton; }
	Button *DeleteButton() { return m_pDeleteButton; }
	MenuButton *VariablesButton() { return m_pVarsButton; }

	// Panel and frame overrides.
	PanelMessageMap *ClassMessageMap() override;
	bool IsLayoutEditing() override { return false; }
	void ApplyScheme(IScheme *scheme) override;
	void HandleCommand(const char *command) override;
	void HandleKeyCodeTyped(KeyCode code) override;
	void DoLayout() override;
	void HandleClose() override;

	static const char kHelpText[];

private:
	struct FieldRow
	{
		Label *m_pLabel;
		Panel *m_pEdit;
		ComboBox *m_pChoice;
		Button *m_pValueButton;
		char m_Name[64];
		int m_Type;
	};
	void CreateControls();
	void DeleteRows();
	void AddRow(int type, const char *name, int &tabPosition);
	// The text of a row's field (the box's, the entry's or the button's).
	void RowText(const FieldRow &row, char *buffer, int size);
	// The panel a message names, when it is the group's parent panel or a
	// live member; else none (a message may outlive its control).
	Panel *LivePanel(void *pointer);
	void EnableSave(bool state);
	void EnableApply(bool state);
	// Makes a control through the group and selects it.
	Panel *CreateAndSelect(const char *className, int x, int y);
	// Selects a control through the group; the control, none when it went.
	Panel *Select(Panel *control);

	PanelHandle m_ActiveControl;
	BuildGroup *m_pBuildGroup;
	Label *m_pStatusLabel = nullptr;
	ComboBox *m_pFileSelection = nullptr;
	Divider *m_pDivider = nullptr;
	CUtlVector<FieldRow> m_Rows;
	KeyValues *m_pControlSettings = nullptr;
	PanelListPanel *m_pFieldList = nullptr;
	Button *m_pSaveButton = nullptr;
	Button *m_pApplyButton = nullptr;
	Button *m_pExitButton = nullptr;
	Button *m_pDeleteButton = nullptr;
	Button *m_pReloadLocalization = nullptr;
	MenuButton *m_pVarsButton = nullptr;
	ComboBox *m_pNewControlBox = nullptr;
	KeyValues *m_pUndoSettings = nullptr;
	KeyValues *m_pCopySettings = nullptr;
	char m_CopyClassName[256] = {};
	int m_MenuX = 0, m_MenuY = 0;
	PanelHandle m_NewControlMenu;
	CBuildModeNavCombo *m_pParentsBox = nullptr;
	CBuildModeNavCombo *m_pChildrenBox = nullptr;
};
} // namespace vgui
