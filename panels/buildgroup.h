// vgui::BuildGroup: the member list of an editable panel and the loader of
// its control-settings (.res) files. Each section of a file names one
// child: a member of that name takes the section's settings; otherwise a
// control of the section's "ControlName" class is made (through the
// context panel's "ControlFactory" answer), attached, named and set up,
// and marked deletable so that loading another file replaces it. Children
// the panel's own code made keep their objects.
//
// Panels hold a group by handle (slot index in bits 0-19, the slot's serial
// modulo 2048 in bits 20-30, -1 for none); a handle of a destroyed group
// resolves to none.
#pragma once

#include "panels/panel.h"
#include "tier1/utlvector.h"

#include <string>

class KeyValues;

namespace vgui
{
class EditablePanel;

class BuildGroup final
{
public:
	BuildGroup(EditablePanel *parentPanel, Panel *contextPanel);
	~BuildGroup();
	BuildGroup(const BuildGroup &) = delete;
	BuildGroup &operator=(const BuildGroup &) = delete;

	// The layout editor is not built: a group never edits.
	virtual void SetEditing(bool state) {}
	virtual bool IsEditing() { return m_bEditing; }
	virtual Panel *ActiveControl() { return m_pActiveControl; }
	// Loads a file (path id "SKIN" first, then every path, when none is
	// given) or applies the caller's record, replacing the controls an
	// earlier file made.
	virtual void LoadLayoutFile(const char *fileName, const char *pathId, KeyValues *record);
	virtual void ApplyLayout(KeyValues *record);
	virtual void SetContextPanel(Panel *panel) { m_pContextPanel = panel; }
	virtual Panel *ContextPanel() { return m_pContextPanel; }
	virtual const char *LayoutFileName() { return m_pLayoutFile ? m_pLayoutFile : ""; }
	virtual void AddMember(Panel *panel);

	Panel *CreateControlFromRecord(KeyValues *section, int x, int y);
	void DeleteCreatedControls();
	void RegisterLayoutFile(const char *fileName, const char *pathId);
	int RegisteredLayoutFileCount() const { return m_LayoutFiles.Count(); }
	const char *RegisteredLayoutFile(int index) const { return m_LayoutFiles[index]; }
	Panel *FindMember(const char *name);
	int MemberCount() const { return m_Members.Count(); }

	int Handle() const { return m_Handle; }
	// The group of a handle, none when it is stale or -1.
	static BuildGroup *FromHandle(int handle);

private:
	struct MemberIndex;
	void DropDeadMembers();
	// The member a section of that name key applies to, none when there is none.
	Panel *FindSectionMember(MemberIndex &index, const std::string &key);

	int m_Handle;
	bool m_bEditing = false;
	Panel *m_pActiveControl = nullptr;
	CUtlVector<PanelHandle> m_Members;
	char *m_pLayoutFile = nullptr;
	char *m_pPathId = nullptr;
	Panel *m_pContextPanel;
	EditablePanel *m_pParentPanel;
	CUtlVector<char *> m_LayoutFiles;
};
} // namespace vgui
