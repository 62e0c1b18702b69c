/*
 * Turns mouse, keyboard and message input into presses of a clickable label, and sends an action
 * message to its targets for each press. The armed, selected and forced flags are combined into
 * one depressed flag, and layout turns the flags into a border and colours; this is why the
 * setters here ask for a layout. Key presses go through the mouse handlers with a flag that marks
 * the key as held. Scheme values supply the look, while settings records load and store the
 * command, default state and selection.
 */
#include "panels/button.h"
#include "panels/settingkey.h"

#include "panels/controls.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"
#include "tier1/utlsymbolpool.h"

namespace vgui
{
namespace
{
// The sound file names of every button: one case-sensitive pool for the
// process.
CUtlSymbolPool &SoundPool()
{
	// Being local to the function, the pool is built on first use, so it exists whichever button
	// asks first.
	static CUtlSymbolPool s_Pool(0, 32, false);
	return s_Pool;
}
} // namespace

Button::Button(Panel *parent, const char *name, const char *text, Panel *target, const char *command)
	: Label(parent, name, text)
{
	Construct(target, command);
}

Button::Button(Panel *parent, const char *name, const wchar *text, Panel *target, const char *command)
	: Label(parent, name, text)
{
	Construct(target, command);
}

// Shared by both constructors, which differ in the text type they pass to the label.
void Button::Construct(Panel *target, const char *command)
{
	// The initialiser of this static runs once per process, at the first construction, so the
	// message entries are added a single time and later buttons skip the block. Chaining to
	// "Label" ties the two classes' maps together.
	static bool s_Registered = [] {
		ChainPanelMessageMap("Button", "Label", &Button::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("Button");
		AddPanelMessageEntry(map, "PressButton", &Button::PressButton, 0);
		AddPanelMessageEntry(map, "Hotkey", &Button::Hotkey, 0);
		AddPanelMessageEntry(map, "SetAsDefaultButton", &Button::SetAsDefaultButton, 1, DATATYPE_INT, "state");
		AddPanelMessageEntry(
			map, "SetAsCurrentDefaultButton", &Button::SetAsCurrentDefaultButton, 1, DATATYPE_INT, "state");
		AddPanelMessageEntry(map, "SetState", &Button::SetState, 1, DATATYPE_INT, "state");
		DeclarePanelAnimClass("Button", "Label", &Button::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	m_StateFlags = 0;
	m_NormalText = m_NormalBackground = m_ArmedText = m_ArmedBackground = Color(0, 0, 0, 0);
	m_DepressedText = m_DepressedBackground = m_FocusRectColor = Color(0, 0, 0, 0);
	m_StateFlags = CAPTURE_ON_PRESS | FOCUS_BORDER_SWITCHING;
	// -1 stands for "no sound"; PlayPooledSound returns at once on it.
	m_ArmedSound = m_DepressedSound = m_ReleasedSound = -1;
	m_ClickableMask = 0;
	m_pActionMessage = nullptr;
	m_pNormalBorder = m_pDepressedBorder = m_pKeyFocusBorder = nullptr;
	m_bSelectionSaved = false;
	SetTextInset(6, 0);
	SetMouseButtonClickable(MOUSE_LEFT, true);
	SetActivationMode(ACTIVATE_ONPRESSEDANDRELEASED);
	SetPaintBackgroundFlag(true);
	// Both are needed: without a target or a command the button starts with no action message, and
	// SendActionMessage then does nothing until one is set.
	if (target && command)
	{
		AddActionTarget(target);
		SetActionCommand(command);
	}
}

Button::~Button()
{
	// The action message is owned by the button; the border pointers are not, and are left alone
	// here.
	if (m_pActionMessage)
		m_pActionMessage->Destroy();
}

PanelMessageMap *Button::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("Button");
	return s_pMap;
}

PanelAnimVarMap *Button::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("Button");
	return s_pMap;
}

// A null file gives -1, which silences that sound. Otherwise the result is the name's pool index,
// which PlayPooledSound casts back to look the name up.
short Button::PoolSound(const char *file)
{
	if (!file)
		return -1;
	return static_cast<short>(SoundPool().AddString(file));
}

void Button::PlayPooledSound(short sound)
{
	if (sound == -1)
		return;
	if (ISurface *surface = SurfaceService())
		surface->PlaySound(SoundPool().GetString(static_cast<UtlSymId_t>(sound)));
}

void Button::SetArmedState(bool state)
{
	// Returning on an unchanged state also keeps the armed sound from playing again while the
	// button stays armed.
	if (IsArmedState() == state)
		return;
	SetStateFlag(ARMED, state);
	UpdateDepressedState();
	RequestLayout(false, false);
	if (state)
		PlayPooledSound(m_ArmedSound);
}

void Button::SetForcedDepressed(bool state)
{
	if (((m_StateFlags & FORCE_DEPRESSED) != 0) != state)
		SetStateFlag(FORCE_DEPRESSED, state);
	UpdateDepressedState();
	RequestLayout(false, false);
}

// Must run after a change to any flag it reads. Disabled wins over everything, then the forced
// flag; otherwise the button looks pressed while both armed and selected. So dragging off a held
// button disarms it and raises it, though it stays selected.
void Button::UpdateDepressedState()
{
	bool depressed;
	if (!IsEnabledState())
		depressed = false;
	else if (m_StateFlags & FORCE_DEPRESSED)
		depressed = true;
	else
		depressed = IsArmedState() && IsSelectedState();
	SetStateFlag(DEPRESSED, depressed);
}

void Button::SetSelectedState(bool state)
{
	if (IsSelectedState() == state)
		return;
	SetStateFlag(SELECTED, state);
	UpdateDepressedState();
	RequestLayout(false, false);
}

void Button::SetState(int state)
{
	SetSelectedState(state != 0);
	Repaint();
}

// The button is still selected while the action message goes out, and is deselected afterwards, so
// a press leaves no lasting selection.
void Button::PressButton()
{
	SetSelectedState(true);
	SendActionMessage();
	PlayPooledSound(m_ReleasedSound);
	SetSelectedState(false);
}

void Button::SetMouseButtonClickable(MouseCode code, bool state)
{
	// Each button code maps to one bit of a 32-bit mask, and IsMouseButtonClickable must use the
	// same formula. Code 8 gives 9 % 32 = bit 9; code 40 gives 41 % 32 = 9 too, so codes 32 apart
	// share a bit.
	const uint32 bit = 1u << ((static_cast<uint32>(code) + 1) % 32);
	m_ClickableMask = state ? (m_ClickableMask | bit) : (m_ClickableMask & ~bit);
}

bool Button::IsMouseButtonClickable(MouseCode code)
{
	return (m_ClickableMask & (1u << ((static_cast<uint32>(code) + 1) % 32))) != 0;
}

void Button::SendActionMessage()
{
	if (!m_pActionMessage)
		return;
	// The name test ignores case, so it matches the "Command" record that SetActionCommand builds.
	// For a "url " command the four prefix characters are skipped and the rest is opened; the
	// targets still get the message as well.
	if (V_CompareNoCase(m_pActionMessage->GetKeyNameText(), "command") == 0)
	{
		const char *command = m_pActionMessage->ReadString("command", "");
		// The address is handed to the desktop only; nothing is run here.
		if (V_CompareNoCaseN(command, "url ", 4) == 0 && strstr(command, "://"))
		{
			if (ISystem *system = SystemService())
				system->ShellExecute("open", command + 4);
		}
	}
	// Targets get a copy, because the stored message is kept for the next press.
	SignalActionTargets(m_pActionMessage->Duplicate());
}

// Both default setters share one flag and differ in the message name. The parent is told when the
// flag turns on, not when it turns off, and a repeated call with the same state posts nothing.
void Button::ChangeDefaultState(int state, const char *message)
{
	const bool on = state != 0;
	if (IsDefaultButtonState() == on)
		return;
	SetStateFlag(DEFAULT_BUTTON, on);
	if (on)
	{
		if (EnginePanel parent = ParentHandle())
		{
			KeyValues *set = new KeyValues(message);
			set->WritePointer("button", this);
			CoreService()->PostMessage(parent, set, GetEnginePanel(), 0.0f);
		}
	}
	RequestLayout(false, false);
	Repaint();
}

void Button::SetAsDefaultButton(int state)
{
	ChangeDefaultState(state, "DefaultButtonSet");
}

void Button::SetAsCurrentDefaultButton(int state)
{
	ChangeDefaultState(state, "CurrentDefaultButtonSet");
}

void Button::SetFocusBordersEnabled(bool state)
{
	if (((m_StateFlags & FOCUS_BORDER_SWITCHING) != 0) == state)
		return;
	SetStateFlag(FOCUS_BORDER_SWITCHING, state);
	RequestLayout(false, false);
}

namespace
{
// Stores a colour pair and asks for a layout when either changed.
void StorePair(Panel *panel, Color &text, Color &background, Color newText, Color newBackground)
{
	if (text == newText && background == newBackground)
		return;
	text = newText;
	background = newBackground;
	panel->RequestLayout(false, false);
}
} // namespace

void Button::SetNormalColors(Color text, Color background)
{
	StorePair(this, m_NormalText, m_NormalBackground, text, background);
}

void Button::SetArmedColors(Color text, Color background)
{
	StorePair(this, m_ArmedText, m_ArmedBackground, text, background);
}

void Button::SetDepressedColors(Color text, Color background)
{
	StorePair(this, m_DepressedText, m_DepressedBackground, text, background);
}

Color Button::CurrentTextColor()
{
	// Tested before armed, since a button held down by the mouse is normally armed too.
	if (IsDepressedState())
		return m_DepressedText;
	return IsArmedState() ? m_ArmedText : m_NormalText;
}

Color Button::CurrentBackgroundColor()
{
	if (IsDepressedState())
		return m_DepressedBackground;
	return IsArmedState() ? m_ArmedBackground : m_NormalBackground;
}

void Button::SetNormalBorder(IBorder *border)
{
	m_pNormalBorder = border;
	RequestLayout(false, false);
}

void Button::SetDepressedBorder(IBorder *border)
{
	m_pDepressedBorder = border;
	RequestLayout(false, false);
}

void Button::SetKeyFocusBorder(IBorder *border)
{
	m_pKeyFocusBorder = border;
	RequestLayout(false, false);
}

// Takes ownership of the message and destroys the previous one. Null leaves the button without an
// action.
void Button::SetActionMessage(KeyValues *message)
{
	// Passing the message already held must return here, or it would be destroyed and then kept as
	// a dangling pointer.
	if (m_pActionMessage == message)
		return;
	if (m_pActionMessage)
		m_pActionMessage->Destroy();
	m_pActionMessage = message;
}

void Button::SetActionCommand(const char *command)
{
	SetActionMessage(new KeyValues("Command", "command", command ? command : ""));
}

IBorder *Button::ChooseBorder(bool depressed, bool armed, bool selected, bool keyFocus)
{
	(void)armed;
	(void)selected;
	// Order decides: depressed beats focus, and focus beats normal. With border switching on, an
	// enabled default button gets the focus border even without key focus.
	if (depressed)
		return m_pDepressedBorder;
	if (m_StateFlags & FOCUS_BORDER_SWITCHING)
	{
		if (keyFocus || (IsEnabledState() && IsDefaultButtonState()))
			return m_pKeyFocusBorder;
	}
	return m_pNormalBorder;
}

void Button::DoLayout()
{
	// The state flags become visible here, so a flag changed without a layout request would leave
	// the old border and colours in place.
	SetBorderObject(ChooseBorder(IsDepressedState(), IsArmedState(), IsSelectedState(), HasKeyFocus()));
	SetForegroundColor(CurrentTextColor());
	SetBackgroundColor(CurrentBackgroundColor());
	Label::DoLayout();
}

void Button::PaintContents()
{
	Label::PaintContents();
	// A 64 by 24 button gets a rectangle from (3, 3) to (60, 22).
	if (HasKeyFocus() && IsEnabledState() && IsFocusBoxShown())
		PaintFocusRectangle(3, 3, Width() - 4, Height() - 2);
}

// Four strips one unit thick; x1 and y1 are the outer limits, so with y1 = 22 the bottom strip
// covers 21 to 22.
void Button::PaintFocusRectangle(int x0, int y0, int x1, int y1)
{
	SurfaceService()->DrawSetColor(m_FocusRectColor);
	PaintDashedLine(x0, y0, x1, y0 + 1, 1, 1);
	PaintDashedLine(x0, y0, x0 + 1, y1, 1, 1);
	PaintDashedLine(x0, y1 - 1, x1, y1, 1, 1);
	PaintDashedLine(x1 - 1, y0, x1, y1, 1, 1);
}

// Adds 8 units each way around the content: 50 by 13 becomes 58 by 21.
void Button::SizeToContent()
{
	int wide, tall;
	ContentSize(wide, tall);
	Resize(wide + 8, tall + 8);
}

void Button::ApplyScheme(IScheme *scheme)
{
	Label::ApplyScheme(scheme);
	if (scheme)
	{
		m_pNormalBorder = scheme->GetBorder("ButtonBorder");
		m_pDepressedBorder = scheme->GetBorder("ButtonDepressedBorder");
		m_pKeyFocusBorder = scheme->GetBorder("ButtonKeyFocusBorder");
	}
	// The normal colours are read first because they are the fallbacks for the armed and depressed
	// ones below.
	m_NormalText = SchemeColor("Button.TextColor", Color(255, 255, 255, 255), scheme);
	m_NormalBackground = SchemeColor("Button.BgColor", Color(0, 0, 0, 255), scheme);
	m_ArmedText = SchemeColor("Button.ArmedTextColor", m_NormalText, scheme);
	m_ArmedBackground = SchemeColor("Button.ArmedBgColor", m_NormalBackground, scheme);
	m_DepressedText = SchemeColor("Button.DepressedTextColor", m_NormalText, scheme);
	m_DepressedBackground = SchemeColor("Button.DepressedBgColor", m_NormalBackground, scheme);
	m_FocusRectColor = SchemeColor("Button.FocusBorderColor", Color(0, 0, 0, 255), scheme);
	RequestLayout(false, false);
}

namespace
{
const SettingKey kCommand("command"), kDefault("default"), kSelected("selected");
} // namespace

void Button::ApplyControlSettings(KeyValues *record)
{
	Label::ApplyControlSettings(record);
	if (!record)
		return;
	// A missing or empty command keeps the action message the button already has.
	const char *command = kCommand.ReadString(record, "");
	if (*command)
		SetActionCommand(command);
	// Zero or a missing key leaves the default state as it is; it does not clear it.
	if (kDefault.ReadInt(record, 0) != 0 && CanBeDefaultButton())
		SetAsDefaultButton(1);
	// -1 marks a missing key. A value that was present is remembered in m_bSelectionSaved, so
	// WriteControlSettings writes "selected" back just for buttons whose settings had it.
	const int selected = kSelected.ReadInt(record, -1);
	if (selected != -1)
	{
		SetSelectedState(selected != 0);
		m_bSelectionSaved = true;
	}
}

void Button::WriteControlSettings(KeyValues *record)
{
	Label::WriteControlSettings(record);
	if (!record)
		return;
	if (m_pActionMessage)
		record->WriteString("command", m_pActionMessage->ReadString("command", ""));
	record->WriteInt("default", IsDefaultButtonState() ? 1 : 0);
	if (m_bSelectionSaved)
		record->WriteInt("selected", IsSelectedState() ? 1 : 0);
}

// Extends the label's description, from which the layout editor builds its fields. The text lives
// in one static buffer that each call rewrites, so callers must not modify or free it.
const char *Button::SettingsDescription()
{
	static char s_Description[1024];
	V_FormatToBuffer(s_Description, sizeof(s_Description), "%s, string command, int default",
		Label::SettingsDescription());
	return s_Description;
}

// Answers are written into the request itself, and true tells the caller it was handled; other
// names go on to the label.
bool Button::AnswerInfoRequest(KeyValues *request)
{
	if (request)
	{
		const char *name = request->GetKeyNameText();
		if (V_CompareNoCase(name, "CanBeDefaultButton") == 0)
		{
			request->WriteInt("result", CanBeDefaultButton() ? 1 : 0);
			return true;
		}
		if (V_CompareNoCase(name, "GetState") == 0)
		{
			request->WriteInt("state", IsSelectedState() ? 1 : 0);
			return true;
		}
		if (V_CompareNoCase(name, "GetCommand") == 0)
		{
			request->WriteString("command", m_pActionMessage ? m_pActionMessage->ReadString("command", "") : "");
			return true;
		}
	}
	return Label::AnswerInfoRequest(request);
}

void Button::HandleSetFocus()
{
	// The border depends on key focus, so gaining or losing it needs a new layout.
	RequestLayout(false, false);
	Label::HandleSetFocus();
}

void Button::HandleKillFocus()
{
	RequestLayout(false, false);
	Label::HandleKillFocus();
}

void Button::HandleCursorEntered()
{
	if (IsEnabledState())
		SetArmedState(true);
}

void Button::HandleCursorExited()
{
	// While a key holds the button down, the cursor leaving must not disarm it and raise it.
	if (!(m_StateFlags & KEY_HELD))
		SetArmedState(false);
}

void Button::HandleMousePressed(MouseCode code)
{
	if (!IsEnabledState() || !IsMouseButtonClickable(code))
		return;
	// This mode acts on the press itself, with no depressed sound and no capture;
	// HandleMouseReleased then ignores the release.
	if (m_ActivationMode == ACTIVATE_ONPRESSED)
	{
		RequestFocusHere(0);
		PressButton();
		return;
	}
	PlayPooledSound(m_DepressedSound);
	if (CapturesMouseOnPress() && m_ActivationMode == ACTIVATE_ONPRESSEDANDRELEASED)
	{
		RequestFocusHere(0);
		SetSelectedState(true);
		Repaint();
		// With the capture, the release reaches this button even when the cursor has moved off it,
		// so the selection can be cleared.
		InputService()->SetMouseCapture(GetEnginePanel());
	}
}

void Button::HandleMouseReleased(MouseCode code)
{
	// Capture is given up before the early returns below, so none of them can leave the mouse
	// captured.
	if (CapturesMouseOnPress())
		InputService()->SetMouseCapture(0);
	if (m_ActivationMode == ACTIVATE_ONPRESSED || !IsMouseButtonClickable(code))
		return;
	// An unselected button did not see the press begin, so a release that started elsewhere is
	// ignored.
	if (m_ActivationMode == ACTIVATE_ONPRESSEDANDRELEASED && !IsSelectedState())
		return;
	// The cursor must still be over the button for the action to fire; a held key stands in for
	// that test. Otherwise the press is cancelled in the branch below.
	if (IsEnabledState() && (InputService()->GetMouseOver() == GetEnginePanel() || (m_StateFlags & KEY_HELD)))
	{
		PressButton();
		Repaint();
	}
	else
	{
		SetSelectedState(false);
		Repaint();
	}
}

void Button::HandleKeyCodePressed(KeyCode code)
{
	if (code == KEY_ENTER || code == KEY_SPACE)
	{
		// Arming first makes the selection set by HandleMousePressed show as depressed, even with
		// the cursor elsewhere.
		SetArmedState(true);
		SetStateFlag(KEY_HELD, true);
		HandleMousePressed(MOUSE_LEFT);
		// The press was not the mouse's: it holds no capture.
		if (CapturesMouseOnPress())
			InputService()->SetMouseCapture(0);
		return;
	}
	// Another key ends the hold, so a later release of Enter or Space no longer presses the
	// button.
	SetStateFlag(KEY_HELD, false);
	Label::HandleKeyCodePressed(code);
}

void Button::HandleKeyCodeReleased(KeyCode code)
{
	if ((m_StateFlags & KEY_HELD) && (code == KEY_ENTER || code == KEY_SPACE))
	{
		SetArmedState(true);
		// KEY_HELD must still be set during this call, as it replaces the cursor test there; it is
		// cleared afterwards.
		HandleMouseReleased(MOUSE_LEFT);
	}
	else
		Label::HandleKeyCodeReleased(code);
	SetStateFlag(KEY_HELD, false);
	SetArmedState(false);
}
} // namespace vgui
