// vgui::BuildGroup: the member list of an editable panel, the loader of
// its control-settings (.res) files and the model of the in-place layout
// editor.
//
// Loading: each section of a file names one child: a member of that name
// takes the section's settings; otherwise a control of the section's
// "ControlName" class is made (through the context panel's "ControlFactory"
// answer), attached, named and set up, and marked deletable so that
// loading another file replaces it. Children the panel's own code made
// keep their objects.
//
// Editing (SetEditing): the context panel is asked for the editor dialog
// ("BuildDialog"); while it is open, the mouse and keys that reach any
// member come here instead of the control. A left press selects (Shift
// adds to the selection) and drags the selection, a right press on a
// control resizes it (Shift keeps the width, Ctrl the height; never below
// 1 x 1), a right press on the context panel asks the dialog for its
// new-control menu, the arrow keys move the control by the grid (1 x 1;
// with Shift they resize it), Delete, Ctrl+C, Ctrl+V and Ctrl+Z ask the
// dialog to delete, copy, paste and undo; typed characters reach no
// control. The group tells the dialog through messages ("SetActiveControl",
// "UpdateControlData", "EnableSaveButton", "StoreUndo", "ShowNewControlMenu",
// "HideNewControlMenu", "DeletePanel", "Copy", "Paste", "Undo",
// "PanelMoved"). Saving writes one section per named member (not the
// rulers, not "BuildDialog") to the layout file; a file that cannot be
// written shows "BuildMode - Error saving file".
//
// Panels hold a group by handle (slot index in bits 0-19, the slot's serial
// modulo 2048 in bits 20-30, -1 for none); a handle of a destroyed group
// resolves to none. The group keeps the controls it edits by panel handle.
#pragma once

#include "panels/panel.h"
#include "tier1/utlvector.h"

#include <functional>
#include <string>

class KeyValues;

namespace vgui
{
class EditablePanel;
class Label;

class BuildGroup final
{
public:
	BuildGroup(EditablePanel *parentPanel, Panel *contextPanel);
	~BuildGroup();
	BuildGroup(const BuildGroup &) = delete;
	BuildGroup &operator=(const BuildGroup &) = delete;

	virtual void SetEditing(bool state);
	virtual bool IsEditing() { return m_bEditing; }
	virtual Panel *ActiveControl() { return m_ActiveControl.Resolve(); }
	// Loads a file (path id "SKIN" first, then every path, when none is
	// given) or applies the caller's record, replacing the controls an
	// earlier file made.
	virtual void LoadLayoutFile(const char *fileName, const char *pathId, KeyValues *record);
	// Writes the layout to its file; false (after the error box) when it
	// cannot, or when no file is known.
	virtual bool SaveLayoutFile();
	virtual void ApplyLayout(KeyValues *record);
	// One section per named member, in member order (not the rulers, not
	// "BuildDialog").
	virtual void WriteLayout(KeyValues *record);
	virtual void DeleteSelection();
	virtual void SetContextPanel(Panel *panel) { m_pContextPanel = panel; }
	virtual Panel *ContextPanel() { return m_pContextPanel; }
	virtual const char *LayoutFileName() { return m_pLayoutFile ? m_pLayoutFile : ""; }
	virtual void AddMember(Panel *panel);
	// The input of a member while editing; true when the group took it.
	virtual bool HandleMousePressed(int code, Panel *panel);
	virtual bool HandleMouseReleased(int code, Panel *panel);
	virtual CUtlVector<PanelHandle> &Selection() { return m_Selection; }
	virtual void ToggleRulers();
	virtual void ShowRulerNumbers(bool state);
	virtual bool RulersShown() { return m_bRulersShown; }
	virtual void DrawRulers();
	virtual bool HandleCursorMoved(int x, int y, Panel *panel);
	virtual bool HandleMouseDoublePressed(int code, Panel *panel);
	virtual bool HandleKeyCodeTyped(int code, Panel *panel);
	virtual bool HandleKeyCodeReleased(int code, Panel *panel);
	virtual void HandleSchemeApplied(IScheme *scheme);
	virtual bool HandleKeyTyped(int character, Panel *panel);
	// The cursor over a member: the left edge's resize cursors, else move.
	virtual CursorCode CursorFor(Panel *panel);

	Panel *CreateControlFromRecord(KeyValues *section, int x, int y);
	void DeleteCreatedControls();
	void RegisterLayoutFile(const char *fileName, const char *pathId);
	int RegisteredLayoutFileCount() const { return m_LayoutFiles.Count(); }
	const char *RegisteredLayoutFile(int index) const { return m_LayoutFiles[index]; }
	Panel *FindMember(const char *name);
	int MemberCount() const { return m_Members.Count(); }
	// A member by index, none when it is gone.
	Panel *MemberAt(int index) { return index >= 0 && index < m_Members.Count() ? m_Members[index].Resolve() : nullptr; }

	// The editor.
	void OpenEditorDialog();
	Panel *CreateEditorDialog();
	Panel *EditorDialog() { return m_EditorDialog.Resolve(); }
	// Reverts to the saved file (a new dialog opens).
	void ReloadLayoutFile();
	void SwitchLayoutFile(const char *fileName);
	// A control of a registered class at (x, y) with a fresh name, none for
	// an unknown class.
	Panel *CreateControlByClass(const char *className, int x, int y);
	// The class name (24 characters at most) and the first number that no
	// member bears: "Label1", "Label2" ...
	void MakeUniqueName(char *buffer, int size, Panel *panel);
	void SnapToGrid(Panel *panel);
	// The parent editable panel's "DialogVariables", none without one.
	KeyValues *ParentDialogVariables();
	EditablePanel *ParentPanel() { return m_pParentPanel; }
	bool IsRuler(Panel *panel);
	// A ruler label (0 to 3: left, top, right, bottom distance), none
	// before the rulers were first shown.
	Label *Ruler(int index);
	bool IsDragging() const { return m_bDragging; }

	int Handle() const { return m_Handle; }
	// The group of a handle, none when it is stale or -1.
	static BuildGroup *FromHandle(int handle);

private:
	struct MemberIndex;
	void DropDeadMembers();
	// Deletes the layout-deletable members from index first on, then drops
	// the members that no longer resolve.
	void DeleteDeletableMembers(int first);
	// The member a section of that name key applies to, none when there is none.
	Panel *FindSectionMember(MemberIndex &index, const std::string &key);
	// Posts a message to the editor dialog (none: dropped).
	void PostToDialog(KeyValues *message);
	void SetActiveControl(Panel *panel);
	// Without a dialog the input goes on to the group of the panel's parent
	// editable panel (when that group is another one), and the group takes
	// none of it: true then.
	bool HandedOn(Panel *panel, const std::function<void(BuildGroup &)> &call);
	// While dragging, the drag step runs again at the cursor (a modifier
	// pressed or let go changes a resize at once).
	void RepeatDragStep(Panel *panel);
	// Reloads the file through the parent editable panel (or this group).
	void LoadFileAgain(const char *fileName);

	int m_Handle;
	bool m_bEditing = false;
	int m_GridX = 1, m_GridY = 1;
	CursorCode m_Cursors[4] = {8, 9, 10, 12};
	bool m_bDragging = false;
	int m_DragButton = 0;
	int m_DragStartX = 0, m_DragStartY = 0;
	int m_DragStartCursorX = 0, m_DragStartCursorY = 0;
	int m_DragStartWide = 0, m_DragStartTall = 0;
	PanelHandle m_ActiveControl;
	CUtlVector<PanelHandle> m_Members;
	char *m_pLayoutFile = nullptr;
	char *m_pPathId = nullptr;
	PanelHandle m_EditorDialog;
	Panel *m_pContextPanel;
	EditablePanel *m_pParentPanel;
	CUtlVector<PanelHandle> m_Selection;
	CUtlVector<int> m_OffsetsX, m_OffsetsY;
	PanelHandle m_Rulers[4];
	bool m_bRulersShown = false;
	CUtlVector<char *> m_LayoutFiles;
};
} // namespace vgui
