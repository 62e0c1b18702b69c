#include "panels/menubutton.h"

#include "panels/controls.h"
#include "panels/menu.h"
#include "tier1/keyvalues.h"

namespace vgui
{
MenuButton::MenuButton(Panel *parent, const char *name, const char *text) : Button(parent, name, text)
{
	static bool s_Registered = [] {
		ChainPanelMessageMap("MenuButton", "Button", &MenuButton::StaticClassName);
		AddPanelMessageEntry(FindOrAddPanelMessageMap("MenuButton"), "MenuClose", &MenuButton::HandleMenuClose, 0);
		DeclarePanelAnimClass("MenuButton", "Button", &MenuButton::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	SetActivationMode(ACTIVATE_ONPRESSED);
	SetCaptureMouseOnPress(false);
}

MenuButton::~MenuButton()
{
	delete m_pArrowImage;
}

PanelMessageMap *MenuButton::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("MenuButton");
	return s_pMap;
}

PanelAnimVarMap *MenuButton::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("MenuButton");
	return s_pMap;
}

void MenuButton::SetMenu(Menu *menu)
{
	m_pMenu = menu;
	if (!menu)
		return;
	menu->SetVisibleState(false);
	menu->AddActionTarget(this);
	menu->AttachToParent(this);
}

void MenuButton::HideMenu()
{
	if (!m_pMenu)
		return;
	m_pMenu->SetVisibleState(false);
	SetForcedDepressed(false);
	Repaint();
	HandleMenuHidden(m_pMenu);
}

void MenuButton::HandleMenuClose()
{
	HideMenu();
	SignalActionTargets(new KeyValues("MenuClose"));
}

int MenuButton::ArrowZoneStart()
{
	int wide = 0, tall = 0;
	if (m_pArrowImage)
		m_pArrowImage->ContentSize(wide, tall);
	return Width() - wide - 2;
}

void MenuButton::PressButton()
{
	if (IsDropArrowStyle() && m_pArrowImage)
	{
		int x, y;
		InputService()->GetCursorPos(x, y);
		ScreenToLocal(x, y);
		if (x <= ArrowZoneStart() || DropMenuItemCount() == 0)
		{
			Button::PressButton();
			return;
		}
	}
	if (!m_pMenu)
		return;
	if (m_pMenu->IsVisibleState())
	{
		HideMenu();
		return;
	}
	if (!m_pMenu->IsEnabledState())
		return;
	m_pMenu->RequestLayout(true, false);
	m_pMenu->PlaceNextTo(this, m_OpenDirection, m_OpenOffsetY, false);
	BringToFront();
	HandleMenuShown(m_pMenu);
	SetForcedDepressed(true);
	m_pMenu->SetVisibleState(true);
	m_pMenu->RequestFocusHere(0);
}

void MenuButton::HandleKeyCodeTyped(KeyCode code)
{
	IInput *input = InputService();
	const bool modified = input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT) ||
						  input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL) ||
						  input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT);
	if (code == KEY_ENTER && !modified && !IsDropArrowStyle())
		PressButton();
	Button::HandleKeyCodeTyped(code);
}

void MenuButton::HandleKillFocus()
{
	if (m_pMenu && !m_pMenu->HasKeyFocus())
		HideMenu();
	Button::HandleKillFocus();
}

void MenuButton::HandleCursorEntered()
{
	Button::HandleCursorEntered();
	if (EnginePanel parent = ParentHandle())
	{
		CoreService()->PostMessage(parent,
			new KeyValues("CursorEnteredMenuButton", "VPanel", static_cast<int>(GetEnginePanel())), 0, 0.0f);
	}
}

void MenuButton::HandleCursorMoved(int x, int y)
{
	if (!IsDropArrowStyle())
		return;
	(void)y;
	if (x > ArrowZoneStart() && DropMenuItemCount() != 0)
	{
		SetActivationMode(ACTIVATE_ONPRESSED);
		SetCaptureMouseOnPress(false);
	}
	else
	{
		SetActivationMode(ACTIVATE_ONPRESSEDANDRELEASED);
		SetCaptureMouseOnPress(true);
	}
}

void MenuButton::SetDropArrowStyle(bool state)
{
	if (state == IsDropArrowStyle())
		return;
	if (state)
	{
		m_StyleFlags |= 1;
		m_pArrowImage = new TextImage("u");
		ISchemeManager *schemes = SchemeService();
		if (IScheme *scheme = schemes ? schemes->GetIScheme(SchemeHandle()) : nullptr)
			m_pArrowImage->SetFontHandle(scheme->GetFont("Marlett", IsProportionalLayout()));
		m_ArrowImageIndex = AddImage(m_pArrowImage, 0);
	}
	else
	{
		m_StyleFlags &= static_cast<unsigned char>(~1);
		ResetImages();
		delete m_pArrowImage;
		m_pArrowImage = nullptr;
		m_ArrowImageIndex = -1;
	}
}

void MenuButton::ApplyScheme(IScheme *scheme)
{
	Button::ApplyScheme(scheme);
	if (m_pArrowImage)
	{
		if (scheme)
			m_pArrowImage->SetFontHandle(scheme->GetFont("Marlett", IsProportionalLayout()));
		SetImageAt(1, m_pArrowImage, 0);
		m_ArrowImageIndex = 1;
	}
}

void MenuButton::DoLayout()
{
	Button::DoLayout();
	if (!m_pArrowImage)
		return;
	m_pArrowImage->SizeToContent();
	int wide, tall;
	m_pArrowImage->CurrentSize(wide, tall);
	SetImageBounds(m_ArrowImageIndex, Width() - wide - 2, wide);
}

void MenuButton::PaintContents()
{
	if (m_pArrowImage)
		m_pArrowImage->SetImageColor(IsEnabledState() ? CurrentTextColor() : DisabledColor1());
	Button::PaintContents();
	if (!m_pArrowImage)
		return;
	int wide, tall;
	m_pArrowImage->CurrentSize(wide, tall);
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(IsEnabledState() ? CurrentTextColor() : DisabledColor1());
	surface->DrawFilledRect(Width() - wide - 2, 3, Width() - wide - 1, Height() - 3);
}
} // namespace vgui
