/*
 * Builds and runs a container whose children are looked up by name, placed from their pins and fed
 * with shared text variables. Layout work goes to the build group and tab order, default buttons
 * and hotkeys to the navigation group, while this class connects both to the panel system's
 * callbacks. Changes to a child's text or state are posted as messages, whereas queries are
 * answered on the spot through a temporary KeyValues record. Default-button news travels up the
 * parent chain by posted messages, so the pointers in it are checked against the live tree before
 * use. Loading a layout comes before reading the user configuration, since the configuration is
 * handed to children that must already exist.
 */
#include "panels/editablepanel.h"

#include <algorithm>
#include <cstdint>

#include "panels/buildfactory.h"
#include "panels/buildgroup.h"
#include "panels/buildmodedialog.h"
#include "panels/controls.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
// One axis of a child's placement from its pin: pinned to the far edge
// (right or bottom) the far side follows the panel's extent, otherwise the
// near side stays at the pin offset; with auto-resize the other side sits
// at the resize offset (from the near edge, or from the far edge).
// Worked in 64 bits and held to the int range: sizes come from layout files.
void PlaceAlongAxis(bool pinFar, bool resize, int extent, int size, int pin, int offset, int &start, int &end)
{
	auto clamp = [](int64 value) {
		return static_cast<int>(value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : value));
	};
	if (pinFar)
	{
		// With extent 640, pin -10 and size 100 the far side is 630 and the near side 530. With
		// auto-resize and offset 20 the near side is 20 instead, so the child spans 610 and its
		// old size no longer matters.
		const int64 far = static_cast<int64>(extent) + pin;
		end = clamp(far);
		start = resize ? offset : clamp(far - size);
	}
	else
	{
		// With extent 640, pin 20 and size 100 the child spans 20 to 120. With auto-resize and
		// offset -10 the end becomes 630, so it grows and shrinks with the panel.
		start = pin;
		end = clamp(resize ? static_cast<int64>(extent) + offset : static_cast<int64>(pin) + size);
	}
}
} // namespace

EditablePanel::EditablePanel(Panel *parent, const char *name) : Panel(parent, name), m_NavGroup(this)
{
	Construct();
}

EditablePanel::EditablePanel(Panel *parent, const char *name, SchemeId scheme)
	: Panel(parent, name, scheme), m_NavGroup(this)
{
	Construct();
}

// Shared by both constructors, which differ only in the scheme passed to the base class.
void EditablePanel::Construct()
{
	// The lambda runs once per process, on the first editable panel made. Message names registered
	// here must match those posted further down, and the "button" key must match the one written
	// into those messages.
	static bool s_Registered = [] {
		ChainPanelMessageMap("EditablePanel", "Panel", &EditablePanel::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("EditablePanel");
		AddPanelMessageEntry(map, "DefaultButtonSet", &EditablePanel::HandleDefaultButtonSet, 1, DATATYPE_PTR, "button");
		AddPanelMessageEntry(
			map, "CurrentDefaultButtonSet", &EditablePanel::HandleCurrentDefaultButtonSet, 1, DATATYPE_PTR, "button");
		AddPanelMessageEntry(map, "FindDefaultButton", &EditablePanel::HandleFindDefaultButton, 0);
		DeclareKeyBindingClass("EditablePanel", "Panel", &EditablePanel::StaticClassName);
		return DeclarePanelAnimClass("EditablePanel", "Panel", &EditablePanel::StaticClassName);
	}();
	(void)s_Registered;
	m_pBuildGroup = new BuildGroup(this, this);
	m_pDialogVariables = nullptr;
	m_pConfigName = nullptr;
	m_DialogId = 0;
	AttachBuildGroup(m_pBuildGroup);
}

EditablePanel::~EditablePanel()
{
	delete[] m_pConfigName;
	delete m_pBuildGroup;
	// Cleared because the base class destructor still has children to detach, and the null marks
	// the group as gone.
	m_pBuildGroup = nullptr;
	if (m_pDialogVariables)
		m_pDialogVariables->Destroy();
}

PanelMessageMap *EditablePanel::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("EditablePanel");
	return s_pMap;
}

PanelAnimVarMap *EditablePanel::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("EditablePanel");
	return s_pMap;
}

KeyBindingClassMap *EditablePanel::ClassKeyBindingMap()
{
	static KeyBindingClassMap *s_pMap = FindOrAddPanelKeyBindingMap("EditablePanel");
	return s_pMap;
}

void EditablePanel::HandleChildAdded(EnginePanel child)
{
	Panel::HandleChildAdded(child);
	// Only while the group lives: the destructor detaches children after it is gone.
	IClientPanel *client = PanelService()->GetClientPanel(child, ModuleName());
	// A child without a client panel under this module's name is skipped: it joins no build group
	// and reports no actions here.
	if (client && m_pBuildGroup)
	{
		Panel *panel = client->AsPanel();
		panel->AttachBuildGroup(m_pBuildGroup);
		panel->AddActionTarget(this);
	}
}

// Recomputes each child from its stored pin and resize offsets rather than from the change in
// size, so repeated resizing builds up no drift. The current width and height count only on an
// axis that does not auto-resize.
void EditablePanel::HandleSizeChanged(int newWide, int newTall)
{
	Panel::HandleSizeChanged(newWide, newTall);
	RequestLayout(false, false);
	for (int i = 0; i < ChildCount(); ++i)
	{
		Panel *child = ChildAt(i);
		if (!child)
			continue;
		int x, y, w, h;
		child->GetPlacement(x, y, w, h);
		int px, py, ox, oy;
		child->PinOffset(px, py);
		child->ResizeOffset(ox, oy);
		// Corners 1 and 3 pin to the right edge, 2 and 3 to the bottom; corner 0 keeps to the top
		// left. The resize mode reads the same way: 1 is horizontal, 2 vertical, 3 both.
		const int corner = child->PinCorner();
		const int resize = child->AutoResizeMode();
		const bool resizeH = resize == 1 || resize == 3;
		const bool resizeV = resize == 2 || resize == 3;
		int right, bottom;
		PlaceAlongAxis(corner == 1 || corner == 3, resizeH, newWide, w, px, ox, x, right);
		PlaceAlongAxis(corner == 2 || corner == 3, resizeV, newTall, h, py, oy, y, bottom);
		// A panel smaller than its offsets would turn a child inside out: width 50, pin 20 and
		// resize offset -80 put the right side at -30, left of 20. The child then gets width zero
		// at its near side.
		if (right < x)
			right = x;
		if (bottom < y)
			bottom = y;
		// Both sides fit an int but their difference may not, for example a right side near the
		// int maximum with a negative x. Hence the 64-bit subtraction and the cap.
		child->PlaceAndResize(x, y, static_cast<int>(std::min<int64>(static_cast<int64>(right) - x, INT32_MAX)),
			static_cast<int>(std::min<int64>(static_cast<int64>(bottom) - y, INT32_MAX)));
		child->RequestLayout(false, false);
	}
	Repaint();
}

bool EditablePanel::AnswerInfoRequest(KeyValues *request)
{
	// Answered with true even when no group was passed; the requester then finds a null "PanelPtr"
	// and must test it.
	if (request && V_CompareNoCase(request->GetKeyNameText(), "BuildDialog") == 0)
	{
		BuildGroup *group = static_cast<BuildGroup *>(request->ReadPointer("BuildGroupPtr"));
		request->WritePointer("PanelPtr", group ? new BuildModeDialog(group) : nullptr);
		return true;
	}
	if (request && V_CompareNoCase(request->GetKeyNameText(), "ControlFactory") == 0)
	{
		// An unregistered class name is not answered here but falls through to the base class, so
		// "PanelPtr" is left unwritten by this branch.
		if (Panel *control = MakeControlByClassName(request->ReadString("ControlName", "")))
		{
			request->WritePointer("PanelPtr", control);
			return true;
		}
	}
	return Panel::AnswerInfoRequest(request);
}

void EditablePanel::ApplyControlSettings(KeyValues *record)
{
	// The panel's own settings are applied first, then the same record goes to the build group for
	// the controls.
	Panel::ApplyControlSettings(record);
	m_pBuildGroup->ApplyLayout(record);
}

void EditablePanel::LoadLayoutFile(const char *fileName, const char *pathId, KeyValues *record)
{
	// Variables go out after the load so that controls the file has just created receive them too.
	m_pBuildGroup->LoadLayoutFile(fileName, pathId, record);
	SendDialogVariables();
	RequestLayout(false, false);
}

void EditablePanel::LoadLayoutFileAndUserConfig(const char *fileName, int dialogId)
{
	// The layout's file name doubles as the configuration name, so two dialogs that share a layout
	// need different dialog ids to keep their records apart.
	LoadLayoutFile(fileName, nullptr, nullptr);
	ReadUserConfig(fileName, dialogId);
}

void EditablePanel::EnterBuildMode()
{
	m_pBuildGroup->SetEditing(true);
}

void EditablePanel::AddControlSettingsFile(const char *fileName, const char *pathId)
{
	m_pBuildGroup->RegisterLayoutFile(fileName, pathId);
}

Panel *EditablePanel::MakeControlByClassName(const char *className)
{
	return CBuildFactoryHelper::CreateByName(className);
}

void EditablePanel::SetChildText(const char *childName, const char *text)
{
	Panel *child = FindChildNamed(childName, false);
	if (!child || !text)
		return;
	// A leading '#' marks a localisation token. When it has no translation nothing is posted, and
	// the child keeps the text it had. An empty string is not a token and is posted like other
	// text.
	if (*text == '#')
	{
		ILocalize *localize = LocalizeService();
		const wchar *found = localize ? localize->Find(text) : nullptr;
		if (found)
			PostMessageToPanel(child, new KeyValues("SetText", "text", found));
		return;
	}
	PostMessageToPanel(child, new KeyValues("SetText", "text", text));
}

void EditablePanel::SetChildState(const char *childName, int state)
{
	if (Panel *child = FindChildNamed(childName, false))
		PostMessageToPanel(child, new KeyValues("SetState", "state", state));
}

int EditablePanel::ChildState(const char *childName, int defaultState)
{
	Panel *child = FindChildNamed(childName, false);
	if (!child)
		return defaultState;
	// Asked directly, so the answer is ready on return. The default covers three cases: no such
	// child, a child that does not answer, and an answer without a "state" key. A change just
	// posted by SetChildState may not show yet.
	KeyValues *request = new KeyValues("GetState");
	int state = child->AnswerInfoRequest(request) ? request->ReadInt("state", defaultState) : defaultState;
	request->Destroy();
	return state;
}

void EditablePanel::ChildTextToBuffer(const char *childName, char *buffer, int bufferSize, const char *defaultText)
{
	if (!buffer || bufferSize <= 0)
		return;
	const char *fallback = defaultText ? defaultText : "";
	Panel *child = FindChildNamed(childName, false);
	KeyValues *request = new KeyValues("GetText");
	const char *text = child && child->AnswerInfoRequest(request) ? request->ReadString("text", fallback) : fallback;
	// Must come before the request is destroyed, because the text may point into that record.
	V_CopyString(buffer, text, bufferSize);
	request->Destroy();
}

const char *EditablePanel::ChildText(const char *childName, const char *defaultText)
{
	// One buffer for every editable panel; the text is cut to 510 characters.
	static char s_Buffer[512];
	ChildTextToBuffer(childName, s_Buffer, 511, defaultText);
	return s_Buffer;
}

void EditablePanel::SetChildEnabled(const char *childName, bool state)
{
	if (Panel *child = FindChildNamed(childName, false))
		child->SetEnabledState(state);
}

void EditablePanel::SetChildVisible(const char *childName, bool state)
{
	if (Panel *child = FindChildNamed(childName, false))
		child->SetVisibleState(state);
}

KeyValues *EditablePanel::DialogVariables()
{
	// Made on first use; until then SendDialogVariables has nothing to send and returns at once.
	if (!m_pDialogVariables)
		m_pDialogVariables = new KeyValues("DialogVariables");
	return m_pDialogVariables;
}

void EditablePanel::PutDialogVariableFloat(const char *name, float value)
{
	// Each setter sends the whole record again, not just the changed value, so setting ten
	// variables means ten rounds of messages.
	DialogVariables()->WriteFloat(name, value);
	SendDialogVariables();
}

void EditablePanel::PutDialogVariableInt(const char *name, int value)
{
	DialogVariables()->WriteInt(name, value);
	SendDialogVariables();
}

void EditablePanel::PutDialogVariableWide(const char *name, const wchar *text)
{
	DialogVariables()->WriteWideString(name, text);
	SendDialogVariables();
}

void EditablePanel::PutDialogVariableString(const char *name, const char *text)
{
	DialogVariables()->WriteString(name, text);
	SendDialogVariables();
}

void EditablePanel::SendDialogVariables()
{
	if (!m_pDialogVariables)
		return;
	IPanelService *panels = PanelService();
	// The same record goes to this panel and then to its direct children; deeper panels are not
	// reached from here. It remains owned by this panel, which destroys it in its destructor.
	panels->SendMessage(GetEnginePanel(), m_pDialogVariables, GetEnginePanel());
	// The child count is read again on each pass, so the loop stays in range if a message handler
	// adds or removes children.
	for (int i = 0; i < panels->GetChildCount(GetEnginePanel()); ++i)
		panels->SendMessage(panels->GetChild(GetEnginePanel(), i), m_pDialogVariables, GetEnginePanel());
}

void EditablePanel::ReadUserConfig(const char *configName, int dialogId)
{
	ISystem *system = SystemService();
	KeyValues *record = system && configName ? system->GetUserConfigFileData(configName, dialogId) : nullptr;
	// Copied before the old name is freed, since the caller may pass the stored name itself. The
	// name is kept even when no record was found, so a later store can still ask for it.
	char *copy = configName ? V_DuplicateN(configName, -1) : nullptr;
	delete[] m_pConfigName;
	m_pConfigName = copy;
	m_DialogId = dialogId;
	if (record)
		ApplyUserConfig(record);
}

void EditablePanel::StoreUserConfig()
{
	// Without an earlier ReadUserConfig that gave a name there is nothing to store under, so
	// closing such a panel writes nothing.
	if (!m_pConfigName)
		return;
	ISystem *system = SystemService();
	if (KeyValues *record = system ? system->GetUserConfigFileData(m_pConfigName, m_DialogId) : nullptr)
		WriteUserConfig(record);
}

void EditablePanel::ApplyUserConfig(KeyValues *record)
{
	for (int i = 0; record && i < ChildCount(); ++i)
	{
		Panel *child = ChildAt(i);
		// The child's name is its key in the record, so unnamed children are skipped and two
		// children with the same name would share one entry.
		if (child && child->HasUserConfig() && *child->PanelName())
			child->ApplyUserConfig(record->LookupKey(child->PanelName(), true));
	}
}

void EditablePanel::WriteUserConfig(KeyValues *record)
{
	for (int i = 0; record && i < ChildCount(); ++i)
	{
		Panel *child = ChildAt(i);
		if (child && child->HasUserConfig() && *child->PanelName())
			child->WriteUserConfig(record->LookupKey(child->PanelName(), true));
	}
}

Panel *EditablePanel::LiveDescendant(void *pointer)
{
	// Compared as pointers only: a panel deleted after the message was
	// posted is never read.
	CUtlVector<Panel *> pending;
	// The search is breadth first: the list grows while it is being scanned, and each visited
	// panel appends its children. At most 65536 panels are examined, so in a larger tree a live
	// panel further on is reported as not found.
	pending.AddToTail(this);
	for (int i = 0; i < pending.Count() && i < 65536; ++i)
	{
		Panel *panel = pending[i];
		if (panel == pointer)
			return panel;
		for (int child = 0; child < panel->ChildCount(); ++child)
		{
			if (Panel *found = panel->ChildAt(child))
				pending.AddToTail(found);
		}
	}
	return nullptr;
}

void EditablePanel::HandleDefaultButtonSet(void *button)
{
	// The button came through the message queue: it may be gone by now.
	if (button && !LiveDescendant(button))
		return;
	// A null button skips the check above and is passed on, leaving the group with no default
	// button.
	m_NavGroup.SetDefaultButton(static_cast<Panel *>(button));
}

void EditablePanel::HandleCurrentDefaultButtonSet(void *button)
{
	if (button && !LiveDescendant(button))
		return;
	Panel *panel = static_cast<Panel *>(button);
	m_NavGroup.SetCurrentDefaultButton(panel ? panel->GetEnginePanel() : 0, false);
	// Passing the message on lets an enclosing editable panel record the same button. The check
	// there succeeds because the button is also a descendant of that parent.
	if (EnginePanel parent = ParentHandle())
	{
		KeyValues *message = new KeyValues("CurrentDefaultButtonSet");
		message->WritePointer("button", button);
		PostMessageToHandle(parent, message);
	}
}

// The nearest panel with a default button answers. One without passes the question to its parent,
// and at the top, where there is no parent, it simply ends.
void EditablePanel::HandleFindDefaultButton()
{
	if (EnginePanel button = m_NavGroup.DefaultButton())
		m_NavGroup.SetCurrentDefaultButton(button, true);
	else if (EnginePanel parent = ParentHandle())
		PostMessageToHandle(parent, new KeyValues("FindDefaultButton"));
}

void EditablePanel::HandleKeyCodeTyped(KeyCode code)
{
	if (code == KEY_ENTER)
	{
		const EnginePanel button = m_NavGroup.CurrentDefaultButton();
		IPanelService *panels = PanelService();
		// A hidden or disabled button does not swallow Enter: the key goes on to the base class
		// like any other.
		if (button && panels->IsVisible(button) && panels->IsEnabled(button))
		{
			PostMessageToHandle(button, new KeyValues("Hotkey"));
			return;
		}
	}
	Panel::HandleKeyCodeTyped(code);
}

Panel *EditablePanel::FindHotkeyTarget(wchar character)
{
	// A hidden or disabled panel answers for its whole subtree, so hotkeys of the controls inside
	// it are not found through it.
	if (!IsVisibleState() || !IsEnabledState())
		return nullptr;
	return m_NavGroup.FindHotkeyTarget(character);
}

void EditablePanel::HandleRequestFocus(EnginePanel subFocus, EnginePanel defaultPanel)
{
	// Focus inside a popup is not recorded as this group's current focus, and the default panel
	// then passes through unchanged.
	if (!PanelService()->IsPopup(subFocus))
		defaultPanel = m_NavGroup.SetCurrentFocus(subFocus, defaultPanel);
	// Reports this panel, not the child, so each ancestor sees its own direct branch as the one
	// asking for focus.
	Panel::HandleRequestFocus(GetEnginePanel(), defaultPanel);
}

void EditablePanel::RequestFocusHere(int direction)
{
	if (direction == 1)
		FocusNextSibling(0);
	else if (direction == -1)
		FocusPreviousSibling(0);
	else
		Panel::RequestFocusHere(0);
}

bool EditablePanel::FocusPreviousSibling(EnginePanel panel)
{
	return m_NavGroup.FocusPrevious(panel);
}

bool EditablePanel::FocusNextSibling(EnginePanel panel)
{
	return m_NavGroup.FocusNext(panel);
}

EnginePanel EditablePanel::FocusedChild()
{
	Panel *focus = m_NavGroup.CurrentFocus();
	// The group's current focus can be this panel itself. Without this return the call below would
	// re-enter this same method without end.
	if (focus == this)
		return 0;
	if (focus && !PanelService()->IsPopup(focus->GetEnginePanel()))
	{
		// Descends as far as it can: the innermost focused panel is returned, and the child itself
		// only when it reports nothing deeper.
		if (EnginePanel inner = focus->FocusedChild())
			return inner;
		return focus->GetEnginePanel();
	}
	return Panel::FocusedChild();
}

void EditablePanel::HandleSetFocus()
{
	Panel *focus = m_NavGroup.CurrentFocus();
	// The comparison with this keeps the panel from passing the focus back to itself; in that case
	// the default panel is tried instead.
	if (focus && focus != this)
		focus->RequestFocusHere(0);
	else if (Panel *first = m_NavGroup.DefaultPanel())
	{
		first->RequestFocusHere(0);
		first->HandleSetFocus();
	}
	// Runs in every case, after the focus has been handed on or when there was no panel to take
	// it.
	Panel::HandleSetFocus();
}
} // namespace vgui
