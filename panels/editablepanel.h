// vgui::EditablePanel: a panel whose children are described by a
// control-settings (.res) file. It owns a build group that loads the file
// (each section configures the child of its name or makes one through the
// control factories), keeps a "DialogVariables" record that labels
// substitute into their texts ("%name%"), lays its children out again from
// their pin corners when it changes size, and passes per-user configuration
// records to the children that keep any.
//
// Every control made or attached under it reports its actions to it.
#pragma once

#include "panels/focusnavgroup.h"
#include "panels/panel.h"

class KeyValues;

namespace vgui
{
class BuildGroup;

class EditablePanel : public Panel
{
public:
	EditablePanel(Panel *parent, const char *name);
	EditablePanel(Panel *parent, const char *name, SchemeId scheme);
	~EditablePanel() override;

	static const char *StaticClassName() { return "EditablePanel"; }

	// Panel overrides.
	void HandleChildAdded(EnginePanel child) override;
	void HandleSizeChanged(int newWide, int newTall) override;
	bool AnswerInfoRequest(KeyValues *request) override;
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	KeyBindingClassMap *ClassKeyBindingMap() override;
	void ApplyControlSettings(KeyValues *record) override;
	void ApplyUserConfig(KeyValues *record) override;
	void WriteUserConfig(KeyValues *record) override;

	// Loads a .res file (path id "SKIN" then every path when none is given)
	// or applies the caller's record; then sends the dialog variables.
	virtual void LoadLayoutFile(const char *fileName, const char *pathId = nullptr, KeyValues *record = nullptr);
	virtual void ReadUserConfig(const char *configName, int dialogId = 0);
	virtual void StoreUserConfig();
	virtual void LoadLayoutFileAndUserConfig(const char *fileName, int dialogId = 0);
	// Opens the layout editor on this panel's controls.
	virtual void EnterBuildMode();
	virtual BuildGroup *BuildGroupOf() { return m_pBuildGroup; }
	// A new control of a registered class, none for another name.
	virtual Panel *MakeControlByClassName(const char *className);
	virtual void SetChildText(const char *childName, const char *text);
	virtual void SetChildState(const char *childName, int state);
	virtual int ChildState(const char *childName, int defaultState = 0);
	virtual void ChildTextToBuffer(const char *childName, char *buffer, int bufferSize, const char *defaultText = "");
	// Into one buffer shared by every editable panel: valid until the next call.
	virtual const char *ChildText(const char *childName, const char *defaultText = "");
	virtual void SetChildEnabled(const char *childName, bool state);
	virtual void SetChildVisible(const char *childName, bool state);
	virtual void PutDialogVariableFloat(const char *name, float value);
	virtual void PutDialogVariableInt(const char *name, int value);
	virtual void PutDialogVariableWide(const char *name, const wchar *text);
	virtual void PutDialogVariableString(const char *name, const char *text);
	virtual void AddControlSettingsFile(const char *fileName, const char *pathId = nullptr);
	virtual FocusNavGroup &FocusNavigation() { return m_NavGroup; }
	virtual void HandleDefaultButtonSet(void *button);
	virtual void HandleCurrentDefaultButtonSet(void *button);
	virtual void HandleFindDefaultButton();
	virtual void HandleClose() { StoreUserConfig(); }

	// Enter presses the current default button when it is visible and enabled.
	void HandleKeyCodeTyped(KeyCode code) override;
	Panel *FindHotkeyTarget(wchar character) override;
	void HandleRequestFocus(EnginePanel subFocus, EnginePanel defaultPanel) override;
	// Focus navigation through the group: direction 1 focuses the first tab
	// position, -1 asks for the one before no panel (nothing), others focus
	// the panel itself.
	void RequestFocusHere(int direction) override;
	bool FocusPreviousSibling(EnginePanel panel) override;
	bool FocusNextSibling(EnginePanel panel) override;
	EnginePanel FocusedChild() override;
	// Passes the focus on to the group's current focus or default panel.
	void HandleSetFocus() override;

	void SendDialogVariables();
	// The panel a pointer names when it is this panel or one below it, else
	// none (a pointer carried by a posted message may name a deleted panel).
	Panel *LiveDescendant(void *pointer);
	KeyValues *DialogVariables();

private:
	void Construct();

	BuildGroup *m_pBuildGroup;
	FocusNavGroup m_NavGroup;
	KeyValues *m_pDialogVariables;
	char *m_pConfigName;
	int m_DialogId;
};
} // namespace vgui
