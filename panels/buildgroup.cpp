/*
 * Keeps the controls of one editable panel as a group: applies layout records to them, writes them
 * back to a file and lets a user move and size them in edit mode. Loading runs from LoadLayoutFile
 * to ApplyLayout, which matches each section to a member by name or has a new control made for it.
 * Members, selection, rulers and the editor dialog are kept as panel handles and resolved at each
 * use, since other code may delete those panels in between. A mouse press records the drag state
 * that cursor moves and key events then use until the release. The group itself can be reached
 * through an integer handle that goes stale when the group is destroyed.
 */
#include "panels/buildgroup.h"

#include "engine/vgui/keycode.h"
#include "panels/controls.h"
#include "panels/editablepanel.h"
#include "panels/label.h"
#include "panels/messagebox.h"
#include "panels/textentry.h"
#include "panels/tooltip.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vgui
{
namespace
{
// A handle holds the slot index in its low 20 bits and the serial in the 11 bits above: slot 5
// with serial 3 is 3145733. Bit 31 stays clear, so a real handle is never negative and -1 can mean
// none.
constexpr int SLOT_BITS = 20;
constexpr int SLOT_MASK = (1 << SLOT_BITS) - 1;
constexpr int SERIAL_MASK = 0x7ff;

// The process-wide handle table: each slot keeps its serial and its group;
// released slots are reused oldest first.
struct HandleTable
{
	struct Slot
	{
		int m_Serial;
		BuildGroup *m_pGroup;
	};
	CUtlVector<Slot> m_Slots;
	CUtlVector<int> m_Free;
};

// Set once the table has been destroyed at exit: an editable panel deleted
// after it (a library's static HUD going with the program) then has no slot
// to release, and nothing finds a group any more.
bool s_bTableGone = false;

struct TableOwner
{
	HandleTable m_Table;
	~TableOwner() { s_bTableGone = true; }
};

HandleTable *Table()
{
	static TableOwner s_Owner;
	// The flag is a plain bool and can still be read after the owner has been destroyed; the table
	// itself cannot.
	return s_bTableGone ? nullptr : &s_Owner.m_Table;
}

int TakeSlot(BuildGroup *group)
{
	HandleTable *table = Table();
	if (!table)
		return -1;
	int index;
	if (table->m_Free.Count() > 0)
	{
		// Taking the slot that has been free longest puts off its reuse, and with it the moment
		// its serial comes round to an old value again.
		index = table->m_Free[0];
		table->m_Free.Remove(0);
	}
	else
	{
		index = table->m_Slots.AddToTail(HandleTable::Slot{0, nullptr});
	}
	table->m_Slots[index].m_pGroup = group;
	return index | (table->m_Slots[index].m_Serial << SLOT_BITS);
}

void ReleaseSlot(int handle)
{
	HandleTable *table = Table();
	// A group built after the table was destroyed carries -1 and has nothing to release.
	if (!table || handle < 0)
		return;
	int index = handle & SLOT_MASK;
	table->m_Slots[index].m_pGroup = nullptr;
	// The new serial makes handles of the old group fail in FromHandle once the slot is reused.
	// After 2047 it wraps to 0.
	table->m_Slots[index].m_Serial = (table->m_Slots[index].m_Serial + 1) & SERIAL_MASK;
	table->m_Free.AddToTail(index);
}
} // namespace

// Null for a negative handle, a slot that was never made or a serial that no longer matches. After
// slot 5 has been released once its serial is 1, so the old handle 5, with serial 0, finds
// nothing.
BuildGroup *BuildGroup::FromHandle(int handle)
{
	HandleTable *table = Table();
	if (handle < 0 || !table)
		return nullptr;
	int index = handle & SLOT_MASK;
	if (index >= table->m_Slots.Count())
		return nullptr;
	const HandleTable::Slot &slot = table->m_Slots[index];
	return slot.m_Serial == ((handle >> SLOT_BITS) & SERIAL_MASK) ? slot.m_pGroup : nullptr;
}

BuildGroup::BuildGroup(EditablePanel *parentPanel, Panel *contextPanel)
	: m_pContextPanel(contextPanel), m_pParentPanel(parentPanel)
{
	m_Handle = TakeSlot(this);
}

BuildGroup::~BuildGroup()
{
	// Panels already deleted elsewhere resolve to null, and deleting null does nothing. Members
	// are not deleted here; the group only refers to them. The slot goes last, so the handle still
	// finds the group while the dialog and rulers are being deleted.
	delete m_EditorDialog.Resolve();
	for (PanelHandle &ruler : m_Rulers)
		delete ruler.Resolve();
	delete[] m_pLayoutFile;
	delete[] m_pPathId;
	for (char *name : m_LayoutFiles)
		delete[] name;
	ReleaseSlot(m_Handle);
}

void BuildGroup::AddMember(Panel *panel)
{
	// A panel is a member once (a control made from a file is attached both
	// as it joins its parent and by the loader).
	PanelHandle handle;
	handle.Assign(panel);
	for (const PanelHandle &member : m_Members)
	{
		if (member.CoreHandle() == handle.CoreHandle())
			return;
	}
	m_Members.AddToTail(handle);
}

void BuildGroup::DropDeadMembers()
{
	// Runs backwards because a removal shifts the later entries down.
	for (int i = m_Members.Count() - 1; i >= 0; --i)
	{
		if (!m_Members[i].Resolve())
			m_Members.Remove(i);
	}
}

// Answers the first live member in member order. A null name is taken as the empty string and so
// finds a member without a name.
Panel *BuildGroup::FindMember(const char *name)
{
	for (PanelHandle &member : m_Members)
	{
		Panel *panel = member.Resolve();
		if (panel && V_CompareNoCase(panel->PanelName(), name ? name : "") == 0)
			return panel;
	}
	return nullptr;
}

// Collects each file name once, without regard to case, keeping the first spelling.
void BuildGroup::RegisterLayoutFile(const char *fileName, const char *pathId)
{
	if (!fileName)
		return;
	for (const char *name : m_LayoutFiles)
	{
		if (V_CompareNoCase(name, fileName) == 0)
			return;
	}
	m_LayoutFiles.AddToTail(V_DuplicateN(fileName, -1));
}

void BuildGroup::DeleteDeletableMembers(int first)
{
	for (int i = m_Members.Count() - 1; i >= first; --i)
	{
		Panel *panel = m_Members[i].Resolve();
		if (panel && panel->IsLayoutDeletable())
		{
			// The handle goes first, while i still names this panel. Members that are deleted
			// along with it as its children are swept out by DropDeadMembers at the end.
			m_Members.Remove(i);
			delete panel;
		}
	}
	DropDeadMembers();
}

void BuildGroup::DeleteCreatedControls()
{
	DeleteDeletableMembers(0);
	// The active control may have been one of those just deleted.
	m_ActiveControl.Assign(m_pContextPanel);
	if (m_pContextPanel)
	{
		m_pContextPanel->RequestLayout(false, false);
		m_pContextPanel->Repaint();
	}
}

// Replaces the current layout. When the caller passes a record no file is read, but the name is
// still kept as the one SaveLayoutFile writes to. Without a file system the record stays empty:
// the created controls go and no section is applied.
void BuildGroup::LoadLayoutFile(const char *fileName, const char *pathId, KeyValues *record)
{
	if (!fileName)
		return;
	RegisterLayoutFile(fileName, pathId);
	KeyValues *owned = nullptr;
	if (!record)
	{
		owned = new KeyValues(fileName);
		IFileSystem *fileSystem = FileSystemService();
		if (fileSystem)
		{
			// A given path id is the only one tried. Without one, "SKIN" is tried first and then
			// the file is read with no path id.
			if (pathId)
				owned->ReadFromFile(fileSystem, fileName, pathId);
			else if (!owned->ReadFromFile(fileSystem, fileName, "SKIN"))
				owned->ReadFromFile(fileSystem, fileName, nullptr);
		}
		record = owned;
	}
	// The file name may be the name of the record being replaced: copy first.
	char *newName = V_DuplicateN(fileName, -1);
	delete[] m_pLayoutFile;
	m_pLayoutFile = newName;
	// Without a path id the earlier one stays and is used by the next save. The copy is made
	// before the delete because LoadFileAgain passes this very member.
	if (pathId)
	{
		char *newPath = V_DuplicateN(pathId, -1);
		delete[] m_pPathId;
		m_pPathId = newPath;
	}
	// Must come before ApplyLayout: sections are matched by name, so a control left from the old
	// layout would take a section meant for a new one.
	DeleteCreatedControls();
	ApplyLayout(record);
	if (m_pParentPanel)
	{
		m_pParentPanel->RequestLayout(false, false);
		m_pParentPanel->Repaint();
	}
	// Only the record made here is destroyed; one passed in stays the caller's.
	if (owned)
		owned->Destroy();
}

namespace
{
// A member name as the name compare sees it: ASCII letters upper-cased,
// at most 99,999 characters.
std::string NameKey(const char *name)
{
	// Gives the hash map the same idea of equal names as the case-insensitive compare in
	// FindMember: "okButton" and "OKButton" both become "OKBUTTON". Bytes outside a to z are left
	// as they are.
	std::string key(name ? name : "", 0, name ? std::min<size_t>(strlen(name), 99999) : 0);
	for (char &c : key)
	{
		if (c >= 'a' && c <= 'z')
			c = static_cast<char>(c - 'a' + 'A');
	}
	return key;
}
} // namespace

// The members by name for one ApplyLayout: each name's first live member
// in member order, found without resolving every member per section. It is
// made again whenever the member list or a member's name may have changed
// behind it.
struct BuildGroup::MemberIndex
{
	struct Entry
	{
		Panel *m_pPanel;
		std::string m_Key;
	};
	std::vector<Entry> m_Entries; // in member order
	std::unordered_map<std::string, int> m_First;

	void Build(CUtlVector<PanelHandle> &members)
	{
		m_Entries.clear();
		m_First.clear();
		// Room for the members and the controls a file usually adds.
		m_Entries.reserve(static_cast<size_t>(members.Count()) * 2 + 16);
		m_First.reserve(static_cast<size_t>(members.Count()) * 2 + 16);
		// The index moves on only past a live member; after a removal the next one has moved into
		// the same place.
		for (int i = 0; i < members.Count();)
		{
			Panel *panel = members[i].Resolve();
			if (!panel)
			{
				members.Remove(i);
				continue;
			}
			Add(panel);
			++i;
		}
	}
	void Add(Panel *panel)
	{
		m_Entries.push_back({panel, NameKey(panel->PanelName())});
		// An existing key is left alone by emplace, so of two members with one name the first is
		// found, as in FindMember.
		m_First.emplace(m_Entries.back().m_Key, static_cast<int>(m_Entries.size()) - 1);
	}
	// The entry of a name, or -1.
	int Find(const std::string &key) const
	{
		const auto found = m_First.find(key);
		return found == m_First.end() ? -1 : found->second;
	}
};

Panel *BuildGroup::FindSectionMember(MemberIndex &index, const std::string &key)
{
	const int entry = index.Find(key);
	if (entry < 0)
		return nullptr;
	// This raw pointer may be out of date. It is only compared until the member's handle resolves
	// to the same panel, so a deleted panel is never touched.
	Panel *panel = index.m_Entries[static_cast<size_t>(entry)].m_pPanel;
	// The member must still be there: when it is gone, the list is read again.
	if (m_Members[entry].Resolve() == panel)
		return panel;
	index.Build(m_Members);
	const int again = index.Find(key);
	return again < 0 ? nullptr : index.m_Entries[static_cast<size_t>(again)].m_pPanel;
}

void BuildGroup::ApplyLayout(KeyValues *record)
{
	if (!record)
		return;
	MemberIndex index;
	index.Build(m_Members);
	for (KeyValues *section = record->FirstChild(); section; section = section->NextSibling())
	{
		// A plain value at the top level is no control. A section with no keys but also no value
		// still counts, and gets its control.
		if (!section->FirstChild() && section->GetValueType() != KeyValues::TYPE_NONE)
			continue;
		// Taken before the settings are applied, since those may rename the control; the
		// comparison after the section then shows it.
		const std::string key = NameKey(section->GetKeyNameText());
		Panel *panel = FindSectionMember(index, key);
		const int membersBefore = m_Members.Count();
		if (panel)
			panel->ApplyControlSettings(section);
		else
			panel = CreateControlFromRecord(section, 0, 0);
		// A control made for the section joins the index; anything else that
		// changed the members, or a section that renamed its control, reads
		// the list again.
		const bool added = panel && m_Members.Count() == membersBefore + 1 &&
						   m_Members[membersBefore].EnginePanel() == panel->GetEnginePanel();
		// Appending is right only when the index matched the list before this section; otherwise
		// the new entry would stand at the wrong position and a full Build is needed.
		if (added && static_cast<int>(index.m_Entries.size()) == membersBefore)
			index.Add(panel);
		else if (m_Members.Count() != static_cast<int>(index.m_Entries.size()) ||
				 (panel && NameKey(panel->PanelName()) != key))
			index.Build(m_Members);
	}
}

Panel *BuildGroup::CreateControlFromRecord(KeyValues *section, int x, int y)
{
	if (!m_pContextPanel || !section)
		return nullptr;
	// The context panel makes the control: it answers the request by class name and hands the new
	// panel back under "PanelPtr". No answer or a null pointer means no control, and the section
	// is passed over.
	KeyValues *request = new KeyValues("ControlFactory", "ControlName", section->ReadString("ControlName", ""));
	Panel *control = nullptr;
	if (m_pContextPanel->AnswerInfoRequest(request))
		control = static_cast<Panel *>(request->ReadPointer("PanelPtr"));
	request->Destroy();
	if (!control)
		return nullptr;
	control->AttachToParent(m_pParentPanel);
	control->AttachBuildGroup(this);
	// Only a starting place: the section's settings are applied afterwards and override it when
	// they hold a position.
	control->MoveTo(x, y);
	control->SetPanelName(section->GetKeyNameText());
	control->ApplyControlSettings(section);
	control->AddActionTarget(m_pParentPanel);
	// This mark is what lets DeleteDeletableMembers remove the control at the next load; without
	// it controls would pile up from one layout to the next.
	control->SetLayoutDeletable(true);
	control->SetDeleteWithParent(true);
	return control;
}

// Editing.

namespace
{
bool ShiftDown(IInput *input)
{
	return input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT);
}
bool CtrlDown(IInput *input)
{
	return input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL);
}
bool AltDown(IInput *input)
{
	return input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT);
}
} // namespace

// Takes over the message: it is posted to the dialog, or destroyed when there is none. Callers
// must not use it afterwards.
void BuildGroup::PostToDialog(KeyValues *message)
{
	Panel *dialog = m_EditorDialog.Resolve();
	if (!dialog)
	{
		message->Destroy();
		return;
	}
	CoreService()->PostMessage(dialog->GetEnginePanel(), message, 0, 0.0f);
}

// Remembers the control and tells the dialog, if one is open, so that both agree on what is being
// edited.
void BuildGroup::SetActiveControl(Panel *panel)
{
	m_ActiveControl.Assign(panel);
	KeyValues *message = new KeyValues("SetActiveControl");
	message->WritePointer("PanelPtr", panel);
	PostToDialog(message);
}

void BuildGroup::SetEditing(bool state)
{
	if (state == m_bEditing)
		return;
	m_bEditing = state;
	// Starts from no active control; when editing begins, OpenEditorDialog makes the parent panel
	// active.
	m_ActiveControl.Assign(nullptr);
	if (state)
	{
		OpenEditorDialog();
		return;
	}
	if (Panel *dialog = m_EditorDialog.Resolve())
		dialog->HandleCommand("Close");
	if (m_pParentPanel)
		m_pParentPanel->RequestFocusHere(0);
}

// Uses the dialog again when it still exists, hidden or not, and otherwise has one made. Without a
// context panel to ask, nothing opens.
void BuildGroup::OpenEditorDialog()
{
	Panel *dialog = m_EditorDialog.Resolve();
	if (!dialog)
		dialog = CreateEditorDialog();
	if (!dialog)
		return;
	m_EditorDialog.Assign(dialog);
	dialog->SetVisibleState(true);
	SetActiveControl(m_pParentPanel);
}

Panel *BuildGroup::CreateEditorDialog()
{
	if (!m_pContextPanel)
		return nullptr;
	KeyValues *request = new KeyValues("BuildDialog");
	request->WritePointer("BuildGroupPtr", this);
	Panel *dialog = nullptr;
	if (m_pContextPanel->AnswerInfoRequest(request))
		dialog = static_cast<Panel *>(request->ReadPointer("PanelPtr"));
	request->Destroy();
	if (dialog)
	{
		m_EditorDialog.Assign(dialog);
		// An app-modal panel would keep input away from the new dialog.
		InputService()->ReleaseAppModalSurface();
	}
	return dialog;
}

// True means this group has no editor dialog, so the event is not its own; it goes to the group of
// the panel's parent if that is another one. There is one hop at most: the receiving group is the
// parent's own group, so it finds itself and calls no further.
bool BuildGroup::HandedOn(Panel *panel, const std::function<void(BuildGroup &)> &call)
{
	if (m_EditorDialog.Resolve())
		return false;
	EditablePanel *parent = panel ? dynamic_cast<EditablePanel *>(panel->ParentPanel()) : nullptr;
	BuildGroup *group = parent ? parent->BuildGroupOf() : nullptr;
	if (group && group != this)
		call(*group);
	return true;
}

// Lets a key change a drag while the mouse rests: pressing or releasing Shift or Ctrl during a
// right-button resize takes effect at once, because the step is worked out again from the current
// cursor.
void BuildGroup::RepeatDragStep(Panel *panel)
{
	if (!m_bDragging || !panel || panel == m_pContextPanel)
		return;
	int cx = 0, cy = 0;
	InputService()->GetCursorPos(cx, cy);
	HandleCursorMoved(cx, cy, panel);
}

bool BuildGroup::HandleMousePressed(int code, Panel *panel)
{
	if (HandedOn(panel, [&](BuildGroup &group) { group.HandleMousePressed(code, panel); }))
		return false;
	if (!panel)
		return false;
	if (panel == m_EditorDialog.Resolve())
	{
		PostToDialog(new KeyValues("HideNewControlMenu"));
		return true;
	}
	if (!panel->PanelName()[0])
		return true;
	IInput *input = InputService();
	// Without Shift a press starts a new selection; with Shift the pressed panel joins the one
	// there is.
	if (!ShiftDown(input))
		m_Selection.RemoveAll();
	// On the context panel the right button opens the menu for new controls, so that panel is not
	// resized by dragging.
	if (code == MOUSE_RIGHT && panel == m_pContextPanel)
	{
		PostToDialog(new KeyValues("ShowNewControlMenu"));
		return true;
	}
	if (m_bRulersShown && IsRuler(panel))
		return true;

	m_bDragging = true;
	m_DragButton = code;
	PostToDialog(new KeyValues("HideNewControlMenu"));
	input->GetCursorPos(m_DragStartCursorX, m_DragStartCursorY);
	// With the capture, cursor moves keep arriving after the cursor has left the panel;
	// HandleMouseReleased gives it back.
	input->SetMouseCapture(panel->GetEnginePanel());
	m_OffsetsX.RemoveAll();
	m_OffsetsY.RemoveAll();
	bool selected = false;
	// A panel already in the selection must not be added twice, or it would be moved twice at each
	// step.
	for (const PanelHandle &handle : m_Selection)
		selected = selected || handle.Resolve() == panel;
	if (!selected)
	{
		PanelHandle handle;
		handle.Assign(panel);
		m_Selection.AddToTail(handle);
	}
	panel->GetPlacement(m_DragStartX, m_DragStartY, m_DragStartWide, m_DragStartTall);
	// Offsets are measured from the pressed panel and run parallel to m_Selection. With the
	// pressed panel at x 100 and another at 130, the other's offset is 30; a cursor move of 7
	// takes it to 137, before snapping. A dead handle still gets an entry so that the indexes keep
	// matching.
	for (const PanelHandle &handle : m_Selection)
	{
		int x = 0, y = 0;
		if (Panel *control = handle.Resolve())
			control->GetPlace(x, y);
		m_OffsetsX.AddToTail(x - m_DragStartX);
		m_OffsetsY.AddToTail(y - m_DragStartY);
	}
	if (panel != m_ActiveControl.Resolve())
		SetActiveControl(panel);
	// Sent before anything has moved, so the state to go back to is the one at the press.
	PostToDialog(new KeyValues("StoreUndo"));
	panel->RequestFocusHere(0);
	return true;
}

bool BuildGroup::HandleMouseDoublePressed(int code, Panel *panel)
{
	return HandleMousePressed(code, panel);
}

bool BuildGroup::HandleMouseReleased(int code, Panel *panel)
{
	if (HandedOn(panel, [&](BuildGroup &group) { group.HandleMouseReleased(code, panel); }))
		return false;
	m_bDragging = false;
	InputService()->SetMouseCapture(0);
	return true;
}

bool BuildGroup::HandleCursorMoved(int x, int y, Panel *panel)
{
	if (HandedOn(panel, [&](BuildGroup &group) { group.HandleCursorMoved(x, y, panel); }))
		return false;
	if (!m_bDragging || !panel)
		return true;
	IInput *input = InputService();
	int cx = 0, cy = 0;
	// Read with the same call that gave the start position, so the differences below are in one
	// coordinate space.
	input->GetCursorPos(cx, cy);
	// The right button resizes the pressed panel, the left moves the whole selection. Shift keeps
	// the width and Ctrl the height: from 100 by 40 with the cursor 30 right and 10 down, Shift
	// gives 100 by 50 before snapping.
	if (m_DragButton == MOUSE_RIGHT)
	{
		int wide = std::max(1, m_DragStartWide + cx - m_DragStartCursorX);
		int tall = std::max(1, m_DragStartTall + cy - m_DragStartCursorY);
		if (ShiftDown(input))
			wide = m_DragStartWide;
		if (CtrlDown(input))
			tall = m_DragStartTall;
		panel->Resize(wide, tall);
		SnapToGrid(panel);
	}
	else
	{
		for (int i = 0; i < m_Selection.Count() && i < m_OffsetsX.Count(); ++i)
		{
			Panel *control = m_Selection[i].Resolve();
			if (!control)
				continue;
			// Worked out from the start of the drag, not from the last step; otherwise the
			// rounding in SnapToGrid would swallow small moves again and again.
			control->MoveTo(m_OffsetsX[i] + m_DragStartX + cx - m_DragStartCursorX,
				m_OffsetsY[i] + m_DragStartY + cy - m_DragStartCursorY);
			SnapToGrid(control);
		}
	}
	if (m_EditorDialog.Resolve())
	{
		KeyValues *update = new KeyValues("UpdateControlData");
		update->WritePointer("panel", m_ActiveControl.Resolve());
		PostToDialog(update);
		PostToDialog(new KeyValues("EnableSaveButton"));
	}
	panel->Repaint();
	if (EnginePanel parent = panel->ParentHandle())
	{
		KeyValues *repaint = new KeyValues("Repaint");
		// SendMessage, unlike the posting calls, leaves the message with the sender, so it is
		// destroyed here.
		PanelService()->SendMessage(parent, repaint, panel->GetEnginePanel());
		repaint->Destroy();
	}
	return true;
}

bool BuildGroup::HandleKeyCodeTyped(int code, Panel *panel)
{
	if (HandedOn(panel, [&](BuildGroup &group) { group.HandleKeyCodeTyped(code, panel); }))
		return false;
	if (!panel)
		return true;
	IInput *input = InputService();
	const bool shift = ShiftDown(input), ctrl = CtrlDown(input), alt = AltDown(input);
	// Ctrl+Shift+Alt+B on a control that is itself editable starts build mode in that control, and
	// the key has no other effect.
	if (ctrl && shift && alt && code == KEY_B)
	{
		if (EditablePanel *editable = dynamic_cast<EditablePanel *>(panel))
		{
			editable->EnterBuildMode();
			return true;
		}
	}
	int dx = 0, dy = 0;
	switch (code)
	{
	case KEY_DELETE:
		PostToDialog(new KeyValues("DeletePanel"));
		break;
	case KEY_UP:
		dy = -m_GridY;
		break;
	case KEY_DOWN:
		dy = m_GridY;
		break;
	case KEY_LEFT:
		dx = -m_GridX;
		break;
	case KEY_RIGHT:
		dx = m_GridX;
		break;
	default:
		break;
	}
	if (ctrl)
	{
		if (code == KEY_C)
			PostToDialog(new KeyValues("Copy"));
		else if (code == KEY_V)
			PostToDialog(new KeyValues("Paste"));
		else if (code == KEY_Z)
			PostToDialog(new KeyValues("Undo"));
	}
	// An arrow key works in grid steps: alone it moves the panel by one, with Shift it changes the
	// size, so Shift+Up makes it one step shorter. The panel is snapped afterwards, so one that
	// was off the grid may move less or more than a full step.
	if (dx || dy)
	{
		int x = 0, y = 0, wide = 0, tall = 0;
		panel->GetPlacement(x, y, wide, tall);
		if (shift)
			panel->Resize(wide + dx, tall + dy);
		else
			panel->MoveTo(x + dx, y + dy);
		SnapToGrid(panel);
		panel->Repaint();
		if (EnginePanel parent = panel->ParentHandle())
			panel->PostMessageToHandle(parent, new KeyValues("Repaint"));
		if (m_EditorDialog.Resolve())
		{
			KeyValues *message = new KeyValues("SetActiveControl");
			message->WritePointer("PanelPtr", panel);
			PostToDialog(message);
			PostToDialog(new KeyValues("PanelMoved"));
		}
	}
	RepeatDragStep(panel);
	return true;
}

bool BuildGroup::HandleKeyCodeReleased(int code, Panel *panel)
{
	if (HandedOn(panel, [&](BuildGroup &group) { group.HandleKeyCodeReleased(code, panel); }))
		return false;
	RepeatDragStep(panel);
	return true;
}

bool BuildGroup::HandleKeyTyped(int character, Panel *panel)
{
	if (HandedOn(panel, [&](BuildGroup &group) { group.HandleKeyTyped(character, panel); }))
		return false;
	return true;
}

CursorCode BuildGroup::CursorFor(Panel *panel)
{
	if (!panel)
		return m_Cursors[3];
	int x = 0, y = 0;
	InputService()->GetCursorPos(x, y);
	panel->ScreenToLocal(x, y);
	// Only the two leftmost pixels are special, split by height. On a panel 20 high, y up to 3
	// gives the first cursor, 4 to 15 the third and from 16 the second.
	if (x < 2)
	{
		if (y < 4)
			return m_Cursors[0];
		if (y < panel->Height() - 4)
			return m_Cursors[2];
		return m_Cursors[1];
	}
	return m_Cursors[3];
}

void BuildGroup::SnapToGrid(Panel *panel)
{
	if (!panel)
		return;
	int x = 0, y = 0, w = 0, h = 0;
	panel->GetPlacement(x, y, w, h);
	// Integer division drops the remainder. The right and bottom edges are snapped too, measured
	// from the snapped corner: with a grid of 4, x 10 and width 21 give x 8, a right edge of 29
	// cut to 28, and so a width of 20. The grid steps must not be zero.
	const int sx = m_GridX * (x / m_GridX);
	const int sy = m_GridY * (y / m_GridY);
	panel->MoveTo(sx, sy);
	panel->Resize(m_GridX * ((sx + w) / m_GridX) - sx, m_GridY * ((sy + h) / m_GridY) - sy);
}

bool BuildGroup::IsRuler(Panel *panel)
{
	for (const PanelHandle &ruler : m_Rulers)
	{
		if (panel && ruler.Resolve() == panel)
			return true;
	}
	return false;
}

// Null for an index outside 0 to 3 or a label that is gone. The cast holds because ToggleRulers
// fills these handles with Labels.
Label *BuildGroup::Ruler(int index)
{
	return index >= 0 && index < 4 ? static_cast<Label *>(m_Rulers[index].Resolve()) : nullptr;
}

void BuildGroup::ToggleRulers()
{
	m_bRulersShown = !m_bRulersShown;
	// The labels are made the first time and then only shown or hidden; the first handle stands
	// for all four.
	if (!m_Rulers[0].Resolve() && m_pContextPanel)
	{
		for (PanelHandle &ruler : m_Rulers)
			ruler.Assign(new Label(m_pContextPanel, nullptr, ""));
	}
	ShowRulerNumbers(m_bRulersShown);
	if (m_pContextPanel)
		m_pContextPanel->Repaint();
}

void BuildGroup::ShowRulerNumbers(bool state)
{
	for (PanelHandle &ruler : m_Rulers)
	{
		if (Panel *label = ruler.Resolve())
			label->SetVisibleState(state);
	}
}

void BuildGroup::HandleSchemeApplied(IScheme *scheme)
{
	DrawRulers();
}

void BuildGroup::DrawRulers()
{
	if (!m_bRulersShown || !m_pContextPanel)
		return;
	Panel *active = m_ActiveControl.Resolve();
	// With nothing selected, or only the panel itself, there is no distance to show.
	if (!active || active == m_pContextPanel)
	{
		ShowRulerNumbers(false);
		return;
	}
	ShowRulerNumbers(true);
	int wide = 0, tall = 0;
	m_pContextPanel->GetExtent(wide, tall);
	int cx = 0, cy = 0, cw = 0, ch = 0;
	active->GetPlacement(cx, cy, cw, ch);
	ISurface *surface = SurfaceService();
	surface->BeginPaint(m_pContextPanel->GetEnginePanel(), false);
	surface->DrawSetColor(255, 255, 255, 255);
	// Eight lines one pixel thick carry the control's four edges on to the borders of the panel;
	// the control's own area is left free.
	surface->DrawFilledRect(0, cy, cx, cy + 1);
	surface->DrawFilledRect(cx + cw, cy, wide, cy + 1);
	surface->DrawFilledRect(0, cy + ch - 1, cx, cy + ch);
	surface->DrawFilledRect(cx + cw, cy + ch - 1, wide, cy + ch);
	surface->DrawFilledRect(cx, 0, cx + 1, cy);
	surface->DrawFilledRect(cx + cw - 1, 0, cx + cw, cy);
	surface->DrawFilledRect(cx, cy + ch, cx + 1, tall);
	surface->DrawFilledRect(cx + cw - 1, cy + ch, cx + cw, tall);
	surface->EndPaint(m_pContextPanel->GetEnginePanel());

	// Distances to the left, top, right and bottom borders. In a panel of 200 by 100, a control at
	// 50, 20 sized 60 by 30 gives 50, 20, 90 and 50.
	const int values[4] = {cx, cy, wide - (cx + cw), tall - (cy + ch)};
	Label *labels[4];
	for (int i = 0; i < 4; ++i)
	{
		labels[i] = static_cast<Label *>(m_Rulers[i].Resolve());
		if (!labels[i])
			return;
		char text[20];
		V_FormatToBuffer(text, sizeof(text), "%d", values[i]);
		labels[i]->AssignText(text);
		labels[i]->SizeToContent();
	}
	// Each label is centred along its gap. The sizes used here are those of the new text, so
	// SizeToContent has to run first.
	labels[0]->MoveTo(cx / 2 - labels[0]->Width() / 2, cy - labels[0]->Height() + 3);
	labels[1]->MoveTo(cx - labels[1]->Width() + 3, cy / 2 - labels[1]->Height() / 2);
	labels[2]->MoveTo(cx + cw + (wide - cx - cw) / 2 - labels[2]->Width() / 2, cy + ch - 3);
	labels[3]->MoveTo(cx + cw, cy + ch + (tall - cy - ch) / 2 - labels[3]->Height() / 2);
}

void BuildGroup::WriteLayout(KeyValues *record)
{
	if (!record)
		return;
	Panel *dialog = m_EditorDialog.Resolve();
	Panel *tooltip = Tooltip::SharedPanel();
	for (PanelHandle &member : m_Members)
	{
		Panel *panel = member.Resolve();
		if (!panel || !panel->PanelName()[0] || IsRuler(panel) || V_CompareNoCase(panel->PanelName(), "BuildDialog") == 0)
			continue;
		// The editor's own window and the shared tooltip are children of
		// the panels they serve, never controls of the layout.
		if (panel == dialog || panel == tooltip)
			continue;
		// The panel's name becomes the section's key, by which ApplyLayout finds the control
		// again. A panel without a name could not be matched, which is why it is skipped above.
		panel->WriteControlSettings(record->LookupKey(panel->PanelName(), true));
	}
}

// Writes to the file and path id of the last load, so after SwitchLayoutFile it saves to the new
// file. False when no file was ever loaded or the write fails; only the failed write shows a
// message.
bool BuildGroup::SaveLayoutFile()
{
	if (!m_pLayoutFile)
		return false;
	KeyValues *record = new KeyValues(m_pLayoutFile);
	WriteLayout(record);
	const bool saved = record->SaveToFile(FileSystemService(), m_pLayoutFile, m_pPathId);
	if (!saved)
	{
		MessageBox *box = new MessageBox("BuildMode - Error saving file",
			"Error: Could not save changes.  File is most likely read only.", nullptr);
		box->ShowModalOver(nullptr);
	}
	record->Destroy();
	return saved;
}

void BuildGroup::DeleteSelection()
{
	for (int i = m_Selection.Count() - 1; i >= 0; --i)
	{
		Panel *panel = m_Selection[i].Resolve();
		if (!panel)
		{
			m_Selection.Remove(i);
			continue;
		}
		// Controls the layout did not create are kept, and they stay selected.
		if (panel->IsLayoutDeletable())
		{
			m_Selection.Remove(i);
			delete panel;
		}
	}
	DropDeadMembers();
	m_ActiveControl.Assign(m_pContextPanel);
	if (m_pContextPanel)
	{
		m_pContextPanel->RequestLayout(false, false);
		m_pContextPanel->Repaint();
	}
}

void BuildGroup::LoadFileAgain(const char *fileName)
{
	// The name may be this group's own copy, which the load replaces.
	char *name = V_DuplicateN(fileName, -1);
	if (m_pParentPanel)
		m_pParentPanel->LoadLayoutFile(name, m_pPathId, nullptr);
	else
		LoadLayoutFile(name, m_pPathId, nullptr);
	delete[] name;
}

void BuildGroup::ReloadLayoutFile()
{
	// Queued, not deleted: the dialog's own command may be what runs this.
	if (Panel *dialog = m_EditorDialog.Resolve())
	{
		dialog->SetVisibleState(false);
		dialog->QueueForDeletion();
	}
	// The old dialog still exists until its queued deletion runs. Forgetting it here makes
	// OpenEditorDialog build a new one instead of showing the one about to go.
	m_EditorDialog.Assign(nullptr);
	// The first member is the editable panel itself.
	DeleteDeletableMembers(1);
	if (m_pLayoutFile)
		LoadFileAgain(m_pLayoutFile);
	m_Selection.RemoveAll();
	OpenEditorDialog();
}

void BuildGroup::SwitchLayoutFile(const char *fileName)
{
	m_Selection.RemoveAll();
	m_ActiveControl.Assign(m_pParentPanel);
	if (fileName)
		LoadFileAgain(fileName);
	KeyValues *message = new KeyValues("SetActiveControl");
	// Resolved only now because a load can change the active control: DeleteCreatedControls sets
	// it to the context panel.
	message->WritePointer("PanelPtr", m_ActiveControl.Resolve());
	PostToDialog(message);
}

// The editor's way to add a control. The parent panel makes it from the class name, and as there
// is no section to name it or set it up, it gets a generated name and keeps its defaults. The
// marks set at the end match those of controls from a file, so a reload removes it too.
Panel *BuildGroup::CreateControlByClass(const char *className, int x, int y)
{
	if (!m_pParentPanel)
		return nullptr;
	Panel *control = m_pParentPanel->MakeControlByClassName(className);
	if (!control)
		return nullptr;
	control->AttachToParent(m_pParentPanel);
	control->AttachBuildGroup(this);
	control->MoveTo(x, y);
	char name[255];
	MakeUniqueName(name, sizeof(name), control);
	control->SetPanelName(name);
	control->AddActionTarget(m_pParentPanel);
	control->SetLayoutDeletable(true);
	control->SetDeleteWithParent(true);
	return control;
}

void BuildGroup::MakeUniqueName(char *buffer, int size, Panel *panel)
{
	if (!buffer || size <= 0)
		return;
	// The class name is cut to 24 characters before the number is added. With Button1 and Button3
	// taken, a new Button becomes Button2.
	char base[25];
	V_CopyString(base, panel ? panel->ClassNameOf() : "", sizeof(base));
	// At most one more number than there are members is ever needed.
	for (int n = 1; n <= m_Members.Count() + 1; ++n)
	{
		V_FormatToBuffer(buffer, size, "%s%d", base, n);
		if (!FindMember(buffer))
			return;
	}
}

KeyValues *BuildGroup::ParentDialogVariables()
{
	return m_pParentPanel ? m_pParentPanel->DialogVariables() : nullptr;
}
} // namespace vgui
