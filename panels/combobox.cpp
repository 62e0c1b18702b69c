#include "panels/combobox.h"

#include <cstring>
#include <cwctype>

#include "panels/controls.h"
#include "panels/menu.h"
#include "panels/menuitem.h"
#include "tier1/keyvalues.h"

namespace vgui
{
// Drop-down button.

ComboBoxButton::ComboBoxButton(ComboBox *parent, const char *name, const char *text) : Button(parent, name, text)
{
	SetActivationMode(ACTIVATE_ONPRESSED);
	m_DisabledBgColor = Color(0, 0, 0, 0);
}

void ComboBoxButton::ApplyScheme(IScheme *scheme)
{
	Button::ApplyScheme(scheme);
	if (scheme)
		SetLabelFont(scheme->GetFont("Marlett", IsProportionalLayout()));
	SetAlignment(a_west);
	SetTextInset(3, 0);
	const Color background = SchemeColorOrWhite("ComboBoxButton.BgColor", scheme);
	const Color armedArrow = SchemeColorOrWhite("ComboBoxButton.ArmedArrowColor", scheme);
	SetNormalColors(SchemeColorOrWhite("ComboBoxButton.ArrowColor", scheme), background);
	SetArmedColors(armedArrow, background);
	SetDepressedColors(armedArrow, background);
	m_DisabledBgColor = SchemeColorOrWhite("ComboBoxButton.DisabledBgColor", scheme);
}

void ComboBoxButton::HandleCursorExited()
{
	// The combo box decides whether the arrow disarms (not while its list
	// is open).
	SendToParentNow(new KeyValues("CursorExited"));
}

Color ComboBoxButton::CurrentBackgroundColor()
{
	return IsEnabledState() ? Button::CurrentBackgroundColor() : m_DisabledBgColor;
}

// Combo box.

ComboBox::ComboBox(Panel *parent, const char *name, int visibleLines, bool editable) : TextEntry(parent, name)
{
	static bool s_Registered = [] {
		ChainPanelMessageMap("ComboBox", "TextEntry", &ComboBox::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("ComboBox");
		AddPanelMessageEntry(map, "ActivateItem", &ComboBox::ActivateItem, 1, DATATYPE_INT, "itemID");
		AddPanelMessageEntry(map, "MenuClose", &ComboBox::HandleMenuClose, 0);
		AddPanelMessageEntry(map, "MenuItemSelected", &ComboBox::HandleItemSelected, 0);
		AddPanelMessageEntry(map, "SetText", &ComboBox::HandleSetText, 1, DATATYPE_CONSTWCHARPTR, "text");
		DeclarePanelAnimClass("ComboBox", "TextEntry", &ComboBox::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	m_pDropDown = new vgui::Menu(this, nullptr);
	m_pDropDown->AddActionTarget(this);
	m_pDropDown->SetVisibleLineLimit(visibleLines);
	m_pButton = new ComboBoxButton(this, nullptr, "u");
	m_pButton->SetActionCommand("ButtonClicked");
	m_pButton->AddActionTarget(this);
	SetEditable(editable);
	SetHorizontalScrolling(false);
}

PanelMessageMap *ComboBox::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("ComboBox");
	return s_pMap;
}

PanelAnimVarMap *ComboBox::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("ComboBox");
	return s_pMap;
}

// Choices.

void ComboBox::SetVisibleLineCount(int lines)
{
	m_pDropDown->SetVisibleLineLimit(lines);
}

int ComboBox::AddItem(const char *text, const KeyValues *userData)
{
	return m_pDropDown->AddTextMessageItem(
		text, new KeyValues("SetText", "text", text ? text : ""), this, const_cast<KeyValues *>(userData));
}

int ComboBox::AddItemWide(const wchar *text, const KeyValues *userData)
{
	char narrow[128];
	narrow[0] = 0;
	LocalizeService()->ConvertUnicodeToANSI(text ? text : u"", narrow, sizeof(narrow));
	return m_pDropDown->AddTextMessageItem(
		narrow, new KeyValues("SetText", "text", text ? text : u""), this, const_cast<KeyValues *>(userData));
}

int ComboBox::ItemCount()
{
	return m_pDropDown->ItemCount();
}

bool ComboBox::UpdateItem(int itemID, const char *text, const KeyValues *userData)
{
	if (!m_pDropDown->IsValidItemId(itemID))
		return false;
	m_pDropDown->UpdateItem(
		itemID, text, new KeyValues("SetText", "text", text ? text : ""), const_cast<KeyValues *>(userData));
	RequestLayout(false, false);
	return true;
}

bool ComboBox::UpdateItemWide(int itemID, const wchar *text, const KeyValues *userData)
{
	if (!m_pDropDown->IsValidItemId(itemID))
		return false;
	m_pDropDown->UpdateItemWide(
		itemID, text, new KeyValues("SetText", "text", text ? text : u""), const_cast<KeyValues *>(userData));
	RequestLayout(false, false);
	return true;
}

void ComboBox::RemoveItem(int itemID)
{
	if (m_pDropDown->IsValidItemId(itemID))
		m_pDropDown->DeleteItem(itemID);
}

bool ComboBox::IsValidItemId(int itemID)
{
	return m_pDropDown->IsValidItemId(itemID);
}

void ComboBox::EnableItem(int itemID, bool state)
{
	m_pDropDown->EnableItem(itemID, state);
}

void ComboBox::EnableItemsNamed(const char *name, bool state)
{
	m_pDropDown->EnableItemsNamed(name, state);
}

void ComboBox::ActivateItem(int itemID)
{
	m_pDropDown->ActivateItem(itemID);
}

void ComboBox::ActivateItemAtRow(int row)
{
	m_pDropDown->ActivateItemAtRow(row);
}

int ComboBox::ActiveItem()
{
	return m_pDropDown->ActiveItem();
}

KeyValues *ComboBox::ActiveItemUserData()
{
	return m_pDropDown->ItemUserData(m_pDropDown->ActiveItem());
}

KeyValues *ComboBox::ItemUserData(int itemID)
{
	return m_pDropDown->ItemUserData(itemID);
}

void ComboBox::ItemText(int itemID, wchar *buffer, int bufferBytes)
{
	m_pDropDown->ItemText(itemID, buffer, bufferBytes);
}

void ComboBox::ItemTextNarrow(int itemID, char *buffer, int bufferBytes)
{
	m_pDropDown->ItemTextNarrow(itemID, buffer, bufferBytes);
}

int ComboBox::RowOfText(const char *text)
{
	for (int row = 0; row < m_pDropDown->DisplayCount(); ++row)
	{
		char choice[255];
		m_pDropDown->ItemTextNarrow(m_pDropDown->ItemIdAtRow(row), choice, sizeof(choice));
		if (strcmp(choice, text) == 0)
			return row;
	}
	return -1;
}

int ComboBox::RowOfItem(int itemID)
{
	for (int row = 0; row < m_pDropDown->DisplayCount(); ++row)
	{
		if (m_pDropDown->ItemIdAtRow(row) == itemID)
			return row;
	}
	return -1;
}

// The menu.

void ComboBox::SetMenu(vgui::Menu *menu)
{
	if (m_pDropDown)
		m_pDropDown->QueueForDeletion();
	m_pDropDown = menu;
	if (menu)
		menu->AttachToParent(this);
}

void ComboBox::ShowDropButton(bool state)
{
	m_pButton->SetVisibleState(state);
}

bool ComboBox::IsMenuOpen()
{
	return m_pDropDown && m_pDropDown->IsVisibleState();
}

void ComboBox::PlaceMenu()
{
	if (!m_pDropDown)
		return;
	m_pDropDown->PlaceNextTo(this, m_OpenDirection, m_OpenOffsetY, false);
	m_pDropDown->SetFixedWidth(Width());
	m_pDropDown->RecalculateWidthAndLayout();
}

void ComboBox::ShowMenu()
{
	if (!m_pDropDown)
		return;
	m_pDropDown->SetVisibleState(false);
	ToggleMenu();
}

void ComboBox::HideMenu()
{
	if (!m_pDropDown)
		return;
	m_pDropDown->SetVisibleState(false);
	Repaint();
	HandleMenuHidden(m_pDropDown);
}

void ComboBox::ToggleMenu()
{
	if (!m_pDropDown)
		return;
	if (m_pDropDown->IsVisibleState())
	{
		HideMenu();
		return;
	}
	if (!m_pDropDown->IsEnabledState())
		return;
	m_pDropDown->RequestLayout(true, false);
	char text[255];
	CopyText(text, sizeof(text));
	const int row = RowOfText(text);
	if (row != -1)
		m_pDropDown->HighlightAndReveal(m_pDropDown->ItemIdAtRow(row));
	PlaceMenu();
	BringToFront();
	HandleMenuShown(m_pDropDown);
	m_pDropDown->SetVisibleState(true);
	m_pDropDown->RequestFocusHere(0);
	SelectNoText();
	m_pButton->SetArmedState(true);
	Repaint();
}

void ComboBox::HandleMenuClose()
{
	HideMenu();
	if (HasKeyFocus())
	{
		SelectAllText(false);
		return;
	}
	if (m_bSelectionMade)
	{
		m_bSelectionMade = false;
		RequestFocusHere(0);
		return;
	}
	if (IsMouseInside())
	{
		SelectAllText(false);
		HandleCursorEntered();
		RequestFocusHere(0);
		return;
	}
	m_pButton->SetArmedState(false);
}

void ComboBox::HandleItemSelected()
{
	m_bSelectionMade = true;
	// The choice's own "SetText" sets the text; copying the active choice
	// is for derived boxes that turn the flag on.
	if (m_bCopySelection && m_pDropDown && m_pDropDown->IsValidItemId(m_pDropDown->ActiveItem()))
	{
		wchar text[256];
		m_pDropDown->ItemText(m_pDropDown->ActiveItem(), text, sizeof(text));
		HandleSetText(text);
	}
	Repaint();
}

void ComboBox::HandleSetText(const wchar *text)
{
	if (!text)
		text = u"";
	const wchar *shown = text;
	if (text[0] == u'#')
	{
		char token[255];
		token[0] = 0;
		LocalizeService()->ConvertUnicodeToANSI(text + 1, token, sizeof(token));
		if (const wchar *localised = LocalizeService()->Find(token))
			shown = localised;
	}
	wchar current[127];
	CopyWideText(current, sizeof(current));
	int i = 0;
	while (shown[i] && shown[i] == current[i])
		++i;
	if (shown[i] != current[i])
	{
		AssignWideText(shown);
		KeyValues *changed = new KeyValues("TextChanged");
		changed->WriteWideString("text", shown);
		SignalActionTargets(changed);
		Repaint();
	}
	HideMenu();
}

// Input.

void ComboBox::HandleCommand(const char *command)
{
	if (command && strcmp(command, "ButtonClicked") == 0)
	{
		ToggleMenu();
		return;
	}
	TextEntry::HandleCommand(command);
}

void ComboBox::HandleMousePressed(MouseCode code)
{
	if (!m_pDropDown || !IsEnabledState())
		return;
	if (!IsMouseInside())
	{
		HideMenu();
		return;
	}
	if (IsEditable())
	{
		TextEntry::HandleMousePressed(code);
		HideMenu();
		return;
	}
	RequestFocusHere(0);
	ToggleMenu();
}

void ComboBox::HandleMouseDoublePressed(MouseCode code)
{
	if (IsEditable())
		TextEntry::HandleMouseDoublePressed(code);
	else
		HandleMousePressed(code);
}

void ComboBox::HandleCursorEntered()
{
	m_pButton->Button::HandleCursorEntered();
	TextEntry::HandleCursorEntered();
}

void ComboBox::HandleCursorExited()
{
	if (!IsMenuOpen())
		m_pButton->SetArmedState(false);
	TextEntry::HandleCursorExited();
}

void ComboBox::ChooseRow(int row)
{
	const int itemID = m_pDropDown->ItemIdAtRow(row);
	wchar choice[256];
	m_pDropDown->ItemText(itemID, choice, sizeof(choice));
	HandleSetText(choice);
	SelectAllText(false);
	ActivateItem(itemID);
}

void ComboBox::HandleKeyCodeTyped(KeyCode code)
{
	if (code == KEY_UP)
		MoveSelection(-1);
	else if (code == KEY_DOWN)
		MoveSelection(1);
	else
		TextEntry::HandleKeyCodeTyped(code);
}

void ComboBox::MoveSelection(int step)
{
	char text[254];
	CopyText(text, sizeof(text));
	int row = RowOfText(text);
	if (row == -1)
		return;
	row += step;
	const int last = m_pDropDown->DisplayCount() - 1;
	if (row > last)
		row = last;
	if (row < 0)
		row = 0;
	ChooseRow(row);
}

void ComboBox::HandleKeyTyped(wchar character)
{
	const int rows = m_pDropDown ? m_pDropDown->DisplayCount() : 0;
	if (IsEditable() || rows == 0)
	{
		TextEntry::HandleKeyTyped(character);
		return;
	}
	int start = RowOfItem(m_pDropDown->ActiveItem());
	if (start < 0)
		start = 0;
	const wint_t wanted = std::towlower(static_cast<wint_t>(character));
	int row = start + 1 >= rows ? 0 : start + 1;
	for (; row != start; row = row + 1 >= rows ? 0 : row + 1)
	{
		wchar first[2];
		m_pDropDown->ItemText(m_pDropDown->ItemIdAtRow(row), first, sizeof(first));
		if (first[0] && std::towlower(static_cast<wint_t>(first[0])) == wanted)
			break;
	}
	ChooseRow(row);
}

void ComboBox::HandleSetFocus()
{
	TextEntry::HandleSetFocus();
	MoveTextEnd();
	SelectAllText(false);
}

void ComboBox::HandleKillFocus()
{
	SelectNoText();
}

// Layout and looks.

void ComboBox::DoLayout()
{
	int wide, tall;
	PaintAreaSize(wide, tall);
	TextEntry::DoLayout();
	int side = SurfaceService()->GetFontTall(m_pButton->LabelFont());
	if (tall < side)
		side = tall;
	m_pButton->PlaceAndResize(wide - side - 4, (tall - side - 1) / 2, side, side);
	// The text cursor (3) while editable, else the arrow.
	SetCursorShape(IsEditable() ? 3 : CURSOR_ARROW);
	m_pButton->SetEnabledState(IsEnabledState());
	PlaceMenu();
}

void ComboBox::HandleSizeChanged(int newWide, int newTall)
{
	TextEntry::HandleSizeChanged(newWide, newTall);
	RequestLayout(true, false);
	SetDrawWidth(newWide - m_pButton->Width());
}

void ComboBox::SetEntryFont(FontId font)
{
	TextEntry::SetEntryFont(font);
	if (m_pDropDown)
		m_pDropDown->SetItemFont(font);
}

void ComboBox::ApplyScheme(IScheme *scheme)
{
	TextEntry::ApplyScheme(scheme);
	if (scheme)
		SetBorderObject(scheme->GetBorder("ComboBoxBorder"));
}
} // namespace vgui
