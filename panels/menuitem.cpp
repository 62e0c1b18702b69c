#include "panels/menuitem.h"

#include <cstdlib>
#include <cstring>

#include "panels/controls.h"
#include "panels/menu.h"
#include "tier1/keyvalues.h"

namespace vgui
{
namespace
{
constexpr int kCheckOffset = 6;
constexpr int kKeyTextGap = 5;
} // namespace

MenuItemCheckImage::MenuItemCheckImage(MenuItem *item) : TextImage("g"), m_pItem(item)
{
	SetImageSize(20, 13);
}

void MenuItemCheckImage::PaintImage()
{
	SetTextFont(FontHandle());
	// The box in the item's background, then the mark when checked.
	SetTextColorValue(m_pItem->BackgroundColor());
	PrintCharAt(0, 0, 'g');
	if (!m_pItem->IsChecked())
		return;
	if (m_pItem->IsEnabledState())
	{
		SetTextColorValue(m_pItem->CurrentTextColor());
		PrintCharAt(0, 2, 'a');
		return;
	}
	SetTextColorValue(m_pItem->DisabledColor1());
	PrintCharAt(1, 3, 'a');
	SurfaceService()->DrawFlushText();
	SetTextColorValue(m_pItem->DisabledColor2());
	PrintCharAt(0, 2, 'a');
}

MenuItem::MenuItem(Menu *menu, const char *name, const char *text, Menu *subMenu, bool checkable)
	: Button(menu, name, text)
{
	Construct(subMenu, checkable);
}

MenuItem::MenuItem(Menu *menu, const char *name, const wchar *text, Menu *subMenu, bool checkable)
	: Button(menu, name, text)
{
	Construct(subMenu, checkable);
}

void MenuItem::Construct(Menu *subMenu, bool checkable)
{
	static bool s_Registered = [] {
		ChainPanelMessageMap("MenuItem", "Button", &MenuItem::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("MenuItem");
		AddPanelMessageEntry(map, "MenuClose", &MenuItem::HandleKillFocus, 0);
		AddPanelMessageEntry(map, "ArmItem", &MenuItem::ArmItem, 0);
		AddPanelMessageEntry(map, "DisarmItem", &MenuItem::DisarmItem, 0);
		AddPanelMessageEntry(map, "KeyModeSet", &MenuItem::HandleKeyModeSet, 0);
		DeclarePanelAnimClass("MenuItem", "Button", &MenuItem::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	m_pSubMenu = subMenu;
	m_bCheckable = checkable;
	SetActivationMode(ACTIVATE_ONRELEASED);
	InitImages();
}

MenuItem::~MenuItem()
{
	delete m_pSubMenu;
	delete m_pArrowImage;
	delete m_pCheckImage;
	delete m_pKeyTextImage;
	if (m_pUserData)
		m_pUserData->Destroy();
}

PanelMessageMap *MenuItem::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("MenuItem");
	return s_pMap;
}

PanelAnimVarMap *MenuItem::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("MenuItem");
	return s_pMap;
}

Menu *MenuItem::OwnerMenu()
{
	return dynamic_cast<Menu *>(ParentPanel());
}

void MenuItem::InitImages()
{
	m_pArrowImage = nullptr;
	m_pCheckImage = nullptr;
	if (m_pSubMenu)
	{
		m_pSubMenu->AttachToParent(this);
		m_pArrowImage = new TextImage(" 4");
		// The sub-menu's "MenuClose" reaches this item and, through it, the
		// item's own menu.
		m_pSubMenu->AddActionTarget(this);
	}
	else if (m_bCheckable)
	{
		SetTextImageIndex(1);
		m_pCheckImage = new MenuItemCheckImage(this);
		SetImageAt(0, m_pCheckImage, kCheckOffset);
		SetChecked(false);
	}
	SetFocusBordersEnabled(false);
	SetCaptureMouseOnPress(false);
	SetAlignment(a_west);
}

void MenuItem::ArmItem()
{
	Menu *menu = OwnerMenu();
	if (menu)
		menu->CloseOtherSubMenus(this);
	SetArmedState(true);
	if (menu)
		menu->RecalculateWidthAndLayout();
	Repaint();
}

void MenuItem::DisarmItem()
{
	if (!m_pSubMenu)
		Button::HandleCursorExited();
	if (Menu *menu = OwnerMenu())
		menu->RecalculateWidthAndLayout();
	Repaint();
}

void MenuItem::HandleKeyModeSet()
{
	if (Panel *menu = ParentPanel())
		PostMessageToPanel(menu, new KeyValues("KeyModeSet"));
}

void MenuItem::OpenSubMenu()
{
	if (!m_pSubMenu)
		return;
	m_pSubMenu->RequestLayout(true, false);
	m_pSubMenu->SetVisibleState(true);
	SetArmedState(true);
}

void MenuItem::CloseSubMenu()
{
	if (!m_pSubMenu)
		return;
	if (m_pSubMenu->IsVisibleState())
		m_pSubMenu->SetVisibleState(false);
	SetArmedState(false);
}

void MenuItem::SetChecked(bool state)
{
	if (!m_bCheckable)
		return;
	m_bChecked = state;
	Repaint();
}

KeyValues *MenuItem::UserData()
{
	if (m_pSubMenu)
		return m_pSubMenu->ItemUserData(m_pSubMenu->ActiveItem());
	return m_pUserData;
}

void MenuItem::SetUserData(const KeyValues *userData)
{
	if (m_pUserData)
		m_pUserData->Destroy();
	m_pUserData = userData ? userData->Duplicate() : nullptr;
}

void MenuItem::SetKeyText(const char *text)
{
	if (!text)
	{
		delete m_pKeyTextImage;
		m_pKeyTextImage = nullptr;
		return;
	}
	if (m_pKeyTextImage)
	{
		char current[256];
		m_pKeyTextImage->CopyText(current, sizeof(current));
		if (strcmp(current, text) == 0)
			return;
		m_pKeyTextImage->AssignText(text);
	}
	else
		m_pKeyTextImage = new TextImage(text);
	RequestLayout(false, true);
}

void MenuItem::CheckImageWidth(int &wide, int &tall)
{
	wide = tall = 0;
	if (!m_pCheckImage)
		return;
	m_pCheckImage->SizeToContent();
	m_pCheckImage->CurrentSize(wide, tall);
	wide += kCheckOffset;
}

void MenuItem::ArrowImageSize(int &wide, int &tall)
{
	wide = tall = 0;
	if (m_pArrowImage)
		m_pArrowImage->CurrentSize(wide, tall);
}

void MenuItem::ApplyScheme(IScheme *scheme)
{
	Button::ApplyScheme(scheme);
	SetNormalColors(SchemeColor("Menu.TextColor", ForegroundColor(), scheme),
		SchemeColor("Menu.BgColor", BackgroundColor(), scheme));
	const Color armedText = SchemeColor("Menu.ArmedTextColor", ForegroundColor(), scheme);
	const Color armedBackground = SchemeColor("Menu.ArmedBgColor", BackgroundColor(), scheme);
	SetArmedColors(armedText, armedBackground);
	SetDepressedColors(armedText, armedBackground);
	const char *inset = scheme ? scheme->GetResourceString("Menu.TextInset") : nullptr;
	SetTextInset(inset ? atoi(inset) : 0, 0);
	if (m_pArrowImage)
	{
		if (scheme)
			m_pArrowImage->SetFontHandle(scheme->GetFont("Marlett", IsProportionalLayout()));
		m_pArrowImage->SizeToContent();
		if (!m_bArrowAdded)
		{
			AddImage(m_pArrowImage, 0);
			m_bArrowAdded = true;
		}
	}
	else if (m_pCheckImage)
	{
		if (scheme)
			m_pCheckImage->SetFontHandle(scheme->GetFont("Marlett", IsProportionalLayout()));
		SetImageAt(0, m_pCheckImage, kCheckOffset);
		m_pCheckImage->SizeToContent();
	}
	if (m_pKeyTextImage)
	{
		if (scheme)
			m_pKeyTextImage->SetFontHandle(scheme->GetFont("Default", IsProportionalLayout()));
		m_pKeyTextImage->SizeToContent();
	}
	if (Menu *menu = OwnerMenu())
		menu->RecalculateWidthAndLayout();
}

void MenuItem::DoLayout()
{
	Button::DoLayout();
	if (m_pArrowImage)
		m_pArrowImage->SetImageColor(CurrentTextColor());
}

void MenuItem::ContentSize(int &wide, int &tall)
{
	Label::ContentSize(wide, tall);
	if (!m_pKeyTextImage)
		return;
	int keyWide, keyTall;
	m_pKeyTextImage->ContentSize(keyWide, keyTall);
	wide += keyWide + kKeyTextGap;
	if (keyTall > tall)
		tall = keyTall;
}

void MenuItem::PaintContents()
{
	Button::PaintContents();
	if (!m_pKeyTextImage)
		return;
	int keyWide, keyTall;
	m_pKeyTextImage->CurrentSize(keyWide, keyTall);
	const int y = (Height() - keyTall) / 2;
	if (IsEnabledState())
	{
		m_pKeyTextImage->SetPosition(Width() - keyWide - kKeyTextGap, y);
		m_pKeyTextImage->SetImageColor(CurrentTextColor());
		m_pKeyTextImage->PaintImage();
		return;
	}
	m_pKeyTextImage->SetPosition(Width() - keyWide - kKeyTextGap + 1, y + 1);
	m_pKeyTextImage->SetImageColor(DisabledColor1());
	m_pKeyTextImage->PaintImage();
	SurfaceService()->DrawFlushText();
	m_pKeyTextImage->SetPosition(Width() - keyWide - kKeyTextGap, y);
	m_pKeyTextImage->SetImageColor(DisabledColor2());
	m_pKeyTextImage->PaintImage();
}

void MenuItem::SendActionMessage()
{
	if (m_pSubMenu)
	{
		// A cascading item fires nothing; from the keyboard it opens its menu
		// (the mouse opens it on hover, through the menu).
		Menu *menu = OwnerMenu();
		if (menu && menu->IsKeyboardMode())
		{
			m_pSubMenu->RequestLayout(true, false);
			m_pSubMenu->SetVisibleState(true);
			ArmItem();
		}
		return;
	}
	if (Panel *menu = ParentPanel())
	{
		KeyValues *selected = new KeyValues("MenuItemSelected");
		selected->WritePointer("panel", this);
		PostMessageToPanel(menu, selected);
	}
	Button::SendActionMessage();
	if (m_bCheckable)
		SetChecked(!m_bChecked);
}

void MenuItem::HandleKillFocus()
{
	if (Menu *menu = OwnerMenu())
		menu->HandleKillFocus();
}

namespace
{
// Posts a cursor message about the item to its menu, with no sender.
void PostCursorMessage(Panel *item, const char *message)
{
	EnginePanel menu = item->ParentHandle();
	if (!menu)
		return;
	CoreService()->PostMessage(
		menu, new KeyValues(message, "VPanel", static_cast<int>(item->GetEnginePanel())), 0, 0.0f);
}
} // namespace

void MenuItem::HandleCursorEntered()
{
	PostCursorMessage(this, "CursorEnteredMenuItem");
}

void MenuItem::HandleCursorExited()
{
	PostCursorMessage(this, "CursorExitedMenuItem");
}

void MenuItem::HandleCursorMoved(int x, int y)
{
	Menu *menu = OwnerMenu();
	if (menu && menu->IsKeyboardMode())
		PostCursorMessage(this, "CursorEnteredMenuItem");
	SendToParentNow(new KeyValues("OnCursorMoved", "x", x, "y", y));
}

void MenuItem::HandleKeyCodeReleased(KeyCode code)
{
	Menu *menu = OwnerMenu();
	if (m_pSubMenu && menu && menu->IsKeyboardMode())
		return;
	Button::HandleKeyCodeReleased(code);
}
} // namespace vgui
