/*
 * Turns a hint token into two columns of labels and moves the panel by an animated offset. The
 * static hook finds the element and hands it the message; MsgFunc_HintText has SetHintText build
 * the labels, then starts the show or hide animation. SetHintText also resizes the panel and
 * stores its new y in m_iBaseY. HandleThink places the panel from that base plus m_iYOffset, so
 * code that moves the panel for good must update the base as well.
 */
#include "client/hud/hudhintdisplay.h"

#include <cstring>

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudshared.h"
#include "engine/iengineclient.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "game_shared/core/usermessages.h"
#include "panels/animationcontroller.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/label.h"
#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/strtools.h"

DECLARE_HUDELEMENT(CHudHintDisplay);

namespace
{
bool DeclareHintDisplayClass()
{
	using H = CHudHintDisplay;
	vgui::ChainPanelMessageMap("CHudHintDisplay", "Panel", &H::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudHintDisplay", "Panel", &H::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"text_xpos", "m_iTextX", "proportional_float", "8", &vgui::PanelAnimVarMember<&H::m_iTextX>},
		{"text_ypos", "m_iTextY", "proportional_float", "8", &vgui::PanelAnimVarMember<&H::m_iTextY>},
		{"text_xgap", "m_iTextGapX", "proportional_float", "8", &vgui::PanelAnimVarMember<&H::m_iTextGapX>},
		{"text_ygap", "m_iTextGapY", "proportional_float", "8", &vgui::PanelAnimVarMember<&H::m_iTextGapY>},
		{"YOffset", "m_iYOffset", "proportional_float", "0", &vgui::PanelAnimVarMember<&H::m_iYOffset>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudHintDisplay", entry);
	return true;
}

void PlayHintSequence(const char *name)
{
	if (vgui::AnimationController *animator = ActiveClientMode ? ActiveClientMode->GetViewportAnimator() : nullptr)
		animator->PlaySequence(name);
}
} // namespace

CHudHintDisplay::CHudHintDisplay(const char *elementName)
	: vgui::Panel(nullptr, "HudHintDisplay"), CHudElement(elementName)
{
	// A function static, so the message map and animation variables are declared once, however
	// many elements are built.
	static bool s_Declared = DeclareHintDisplayClass();
	(void)s_Declared;
	if (vgui::Panel *viewport = HudViewportPanel())
		AttachToParent(viewport);
	SetVisibleState(false);
	SetOpacity(0.0f);
	SetHideFlags(0);
}

vgui::PanelMessageMap *CHudHintDisplay::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudHintDisplay");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudHintDisplay::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudHintDisplay");
	return s_pMap;
}

void CHudHintDisplay::InitElement()
{
	// Hooked once for the library: the hook finds whichever element exists.
	static bool s_Hooked = false;
	if (!s_Hooked && g_pUserMessageRegistry && g_pUserMessageRegistry->FindUserMessageIndex("HintText") >= 0)
	{
		g_pUserMessageRegistry->HookMessage("HintText", &CHudHintDisplay::HandleHintTextMessage);
		s_Hooked = true;
	}
}

void CHudHintDisplay::ResetElement()
{
	// A null token only clears the labels, and without labels WantsToDraw refuses to draw.
	SetHintText(nullptr);
	SetOpacity(0.0f);
}

bool CHudHintDisplay::WantsToDraw()
{
	return m_Labels.Count() > 0 && CHudElement::WantsToDraw();
}

void CHudHintDisplay::ApplyScheme(vgui::IScheme *scheme)
{
	TakeFonts(scheme);
	vgui::Panel::ApplyScheme(scheme);
}

void CHudHintDisplay::TakeFonts(vgui::IScheme *scheme)
{
	// Without a scheme the fonts stay as they are, and a handle still at 0 makes the next
	// SetHintText try again.
	if (!scheme)
		return;
	m_hSmallFont = scheme->GetFont("HudHintTextSmall", true);
	m_hLargeFont = scheme->GetFont("HudHintTextLarge", true);
}

void CHudHintDisplay::ApplyControlSettings(KeyValues *record)
{
	vgui::Panel::ApplyControlSettings(record);
	// The layout's y is where the hint sits until a hint lays it out again.
	int x = 0;
	GetPlace(x, m_iBaseY);
}

void CHudHintDisplay::HandleThink()
{
	for (vgui::Label *label : m_Labels)
		label->SetForegroundColor(ForegroundColor());
	// Only x is taken from the current place. The y is worked out afresh from the base, so the
	// offset does not add up: base 300 with offset 20 gives 320 on each think.
	int x = 0, y = 0;
	GetPlace(x, y);
	MoveTo(x, m_iBaseY + static_cast<int>(m_iYOffset));
}

void CHudHintDisplay::HandleHintTextMessage(CBitReader &message)
{
	if (auto *element = dynamic_cast<CHudHintDisplay *>(gHUD.FindHudElement("CHudHintDisplay")))
		element->MsgFunc_HintText(message);
}

void CHudHintDisplay::MsgFunc_HintText(CBitReader &message)
{
	// Any other count leaves the rest of the message unread and the present hint in place.
	if (message.ReadByte() != 1)
	{
		DevMsg("CHudHintDisplay::MsgFunc_HintText: string count != 1.\n");
		return;
	}
	char token[2048];
	message.ReadText(token, sizeof(token));
	if (SetHintText(token))
	{
		SetVisibleState(true);
		PlayHintSequence("HintMessageShow");
	}
	else
		PlayHintSequence("HintMessageHide");
}

bool CHudHintDisplay::SetHintText(const char *token)
{
	// The labels are queued for deletion, not deleted here, and the list is emptied at once so
	// that HandleThink does not touch them again.
	for (vgui::Label *label : m_Labels)
		label->QueueForDeletion();
	m_Labels.RemoveAll();
	if (!token)
		return false;
	vgui::ILocalize *localize = vgui::LocalizeService();
	// A token without a translation counts as no hint; the old labels are gone by then.
	const wchar *text = localize ? localize->Find(token) : nullptr;
	if (!text || !text[0])
		return false;
	// A hidden panel has not had its scheme yet (the first hint comes while
	// it hides): the labels need its fonts now.
	if (!m_hSmallFont || !m_hLargeFont)
	{
		vgui::ISchemeManager *schemes = vgui::SchemeService();
		TakeFonts(schemes ? schemes->GetIScheme(SchemeHandle()) : nullptr);
	}

	// "Press %+jump% to jump" gives three pieces: "Press ", "+jump" as a key, and " to jump".
	for (const wchar *p = text; *p;)
	{
		// A piece that starts at a percent sign names a command up to the
		// next one (both signs dropped); any other piece runs to the next
		// percent sign or the end.
		const bool isKey = *p == u'%';
		if (isKey)
			++p;
		wchar piece[MAX_PIECE_LENGTH + 1];
		int length = 0;
		// Characters past MAX_PIECE_LENGTH are dropped but still stepped over, so p reaches the
		// percent sign or the end whatever the length.
		while (*p && *p != u'%')
		{
			if (length < MAX_PIECE_LENGTH)
				piece[length++] = *p;
			++p;
		}
		piece[length] = 0;
		// The closing sign is consumed here; left in place, it would open another key piece on the
		// next pass.
		if (isKey && *p == u'%')
			++p;

		vgui::Label *label = new vgui::Label(this, nullptr, piece);
		label->PrepareForUse();
		if (!isKey)
		{
			label->SetLabelFont(m_hSmallFont);
			label->SetForegroundColor(ForegroundColor());
		}
		else
		{
			label->SetLabelFont(m_hLargeFont);
			char command[64];
			V_WideToUtf8Bounded(piece, command, sizeof(command));
			// "+jump" is looked up as "jump".
			const char *binding = command[0] == '+' ? command + 1 : command;
			const char *key = engine ? engine->Key_LookupBinding(binding) : nullptr;
			char keyToken[64];
			// A key named "space" becomes the token "#SPACE". If that has no translation, the
			// label shows the same text without its "#".
			V_FormatToBuffer(keyToken, sizeof(keyToken), "#%s", key ? key : "< not bound >");
			V_ToUpper(keyToken);
			const wchar *translated = localize->Find(keyToken);
			if (translated && translated[0])
			{
				label->AssignWideText(translated);
				label->SetForegroundColor(Color(255, 255, 255, 255));
			}
			else
			{
				label->AssignText(keyToken + 1);
				label->SetForegroundColor(ForegroundColor());
			}
		}
		label->SetPaintBackgroundFlag(false);
		label->SetPaintBorderFlag(false);
		// The size must be taken after the text and font are set, because the column pass below
		// reads it.
		label->SizeToContent();
		label->SetAlignment(vgui::Label::a_west);
		m_Labels.AddToTail(label);
	}

	// Two columns: even pieces in the first, odd ones in the second.
	int widest[2] = {0, 0};
	int tallest[2] = {0, 0};
	for (int i = 0; i < m_Labels.Count(); ++i)
	{
		int wide = 0, tall = 0;
		m_Labels[i]->GetExtent(wide, tall);
		const int column = i % 2;
		if (wide > widest[column])
			widest[column] = wide;
		if (tall > tallest[column])
			tallest[column] = tall;
	}
	const int rowHeight = tallest[0] > tallest[1] ? tallest[0] : tallest[1];
	const int x0 = static_cast<int>(m_iTextX);
	const int x1 = static_cast<int>(static_cast<float>(widest[0]) + m_iTextGapX + m_iTextX);
	// Half the height difference centres the shorter column on the taller one. With tallest 10 and
	// 20 and a text y of 8, d is -5: y becomes 13 for the first column, and the second sits at 13
	// - 5 = 8. With 20 and 10, d is 5 and the two sit at 8 and 13.
	const int d = (tallest[0] - tallest[1]) / 2;
	int y = static_cast<int>(m_iTextY);
	if (d < 0)
		y -= d;
	for (int i = 0; i < m_Labels.Count(); ++i)
	{
		if (i % 2 == 0)
			m_Labels[i]->MoveTo(x0, y);
		else
		{
			m_Labels[i]->MoveTo(x1, y + d);
			y = static_cast<int>(static_cast<float>(y + rowHeight) + m_iTextGapY);
		}
	}

	// A last piece of the first column without a partner still needs its
	// row: the panel clips its children, and the hint's end would not show.
	if (m_Labels.Count() % 2 == 1)
		y = static_cast<int>(static_cast<float>(y + rowHeight) + m_iTextGapY);

	// From the laid-out y: the panel's own y carries the animated offset.
	int x = 0, y0 = 0, oldWide = 0, oldTall = 0;
	GetPlacement(x, y0, oldWide, oldTall);
	const int oldY = m_iBaseY;
	// With widest pieces of 40 and 60 and all insets and gaps 8, x1 is 56 and the panel is 56 + 60
	// + 8 = 124 wide.
	const int wide = static_cast<int>(static_cast<float>(x1 + widest[1]) + m_iTextX);
	const int tall = y;
	int newY = oldY;
	// Moves x by the change in width so that the right edge stays: x 500 and width 100 growing to
	// 124 gives x 476, still ending at 600. The y below does the same for the bottom edge.
	if (IsXFromRight())
		x += oldWide - wide;
	if (IsYFromBottom())
		newY += oldTall - tall;
	PlaceAndResize(x, newY, wide, tall);
	// Without this the next think would put the panel back at its former y.
	m_iBaseY = newY;
	return true;
}
