/*
 * Turns slot keys, next and previous steps and attack buttons into a weapon choice, and draws the
 * selection menu for it. The console commands at the end find the element by name and call the
 * base class, which handles blocking, confirming and cancelling and leaves searching, highlighting
 * and drawing to the panel class. Searches run over the local player's weapon slots and order
 * weapons by bucket, then position. The highlight is held as an entity handle until a confirm
 * passes the weapon to input. User activity stamps a time, from which ThinkSelection fades and
 * closes the menu.
 */
#include "client/hud/hudweaponselection.h"

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudhistoryresource.h"
#include "client/hud/hudmenu.h"
#include "client/hud/weaponiconset.h"
#include "client/input/input.h"
#include "client/menus/baseviewport.h"
#include "client/menus/panelsystem.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "engine/iengineclient.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/player/usercmd.h"
#include "panels/animationcontroller.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/isurface.h"
#include "game_shared/player/weaponinfo.h"
#include "tier1/convar.h"
#include <strings.h>

DECLARE_HUDELEMENT(CHudWeaponSelection);

CBaseHudWeaponSelection *g_pWeaponSelection = nullptr;

// With 0, slot keys and steps only highlight and a confirm must follow. With any other value slot
// keys switch at once, and above 0 steps confirm themselves. In addition, 2 leaves the attack bits
// in place when they confirm, and 3 gives slots 1 to 4 other jobs.
ConVar hud_fastswitch("hud_fastswitch", "0", FCVAR_ARCHIVE | 0x1000000);

namespace
{
// Bucket queries cover buckets 0-5 and positions 0-19; the order keys run
// strictly between (-1, -1) and (6, 20).
constexpr int kBuckets = 6;
constexpr int kPositions = 20;

float RealTimeNow()
{
	return gpGlobals ? gpGlobals->m_flRealTime : 0.0f;
}

void ClientCommand(const char *text)
{
	if (engine)
		engine->ClientCmd(text);
}

void PlayerSound(C_BasePlayer *player, const char *sound)
{
	if (player)
		player->EmitSound(sound);
}

// The player must not be null; both callers test that first.
bool IsFrozenOrDead(C_BasePlayer *player)
{
	return (player->m_fFlags & FL_FROZEN) != 0 || player->pl.deadflag == 1;
}

// Order keys, bucket first.
bool KeyBelow(int bucketA, int positionA, int bucketB, int positionB)
{
	// A strict order: (1, 19) is below (2, 0), and equal keys are not below each other. The
	// searches rely on that to step past the weapon they start from.
	return bucketA < bucketB || (bucketA == bucketB && positionA < positionB);
}

bool SelectableForHud(C_BaseCombatWeapon *weapon)
{
	return hud_fastswitch.GetInt() == 2 ? weapon->IsShownInSelection() : weapon->IsSelectable();
}

CBaseHudWeaponSelection *SelectionElement()
{
	// The cast is unchecked, so the name must belong to an element of this class. A failed lookup
	// stays null, which callers test for.
	return static_cast<CBaseHudWeaponSelection *>(gHUD.FindHudElement("CHudWeaponSelection"));
}
} // namespace

// ---------------------------------------------------------------------------
// CBaseHudWeaponSelection

CBaseHudWeaponSelection::CBaseHudWeaponSelection(const char *elementName) : CHudElement(elementName)
{
	SetHideFlags(0x431);
	g_pWeaponSelection = this;
}

CBaseHudWeaponSelection::~CBaseHudWeaponSelection()
{
	// Another element may have taken over the pointer since, and it must not be cleared under that
	// one.
	if (g_pWeaponSelection == this)
		g_pWeaponSelection = nullptr;
}

void CBaseHudWeaponSelection::MarkActivity()
{
	// Restarts the clock that CHudWeaponSelection::ThinkSelection measures its fade and close
	// times from.
	m_flLastActivity = RealTimeNow();
}

void CBaseHudWeaponSelection::InitElement()
{
	ResetElement();
	g_WeaponIcons.Prepare();
	MarkActivity();
}

void CBaseHudWeaponSelection::InitForVideoMode()
{
	g_WeaponIcons.LoadAllWeaponIcons();
	ResetElement();
}

void CBaseHudWeaponSelection::ResetElement()
{
	g_WeaponIcons.Clear();
	// Clears the flag directly rather than through CloseSelectionMenu, so a reset plays no closing
	// sequence.
	m_bMenuShown = false;
	MarkActivity();
}

void CBaseHudWeaponSelection::ProcessInputHook()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	const bool passAttack = hud_fastswitch.GetInt() == 2;
	// While the player has a VGUI screen, the primary attack can only cancel the selection; the
	// return keeps the confirm below from being reached.
	if (ResolveClientHandle(player->m_pCurrentVguiScreen))
	{
		if (gHUD.m_iKeyBits & IN_ATTACK)
		{
			if (!passAttack)
			{
				// The press is removed from the HUD's key bits and also marked at input, so that a
				// click spent on the menu is not taken as an attack as well.
				gHUD.m_iKeyBits &= ~IN_ATTACK;
				if (input)
					input->MarkButtonsForClearing(IN_ATTACK);
			}
			ClientCommand("cancelselect\n");
		}
		return;
	}
	// The secondary attack confirms just like the primary, so both bits are removed together.
	if ((gHUD.m_iKeyBits & (IN_ATTACK | IN_ATTACK2)) && CanConfirm())
	{
		if (!passAttack)
		{
			gHUD.m_iKeyBits &= ~(IN_ATTACK | IN_ATTACK2);
			if (input)
			{
				input->MarkButtonsForClearing(IN_ATTACK);
				input->MarkButtonsForClearing(IN_ATTACK2);
			}
		}
		ConfirmSelection();
	}
}

bool CBaseHudWeaponSelection::WantsToDraw()
{
	return CHudElement::WantsToDraw();
}

void CBaseHudWeaponSelection::ThinkSelection()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (player && IsFrozenOrDead(player) && IsMenuShown())
		AbortSelection();
}

void CBaseHudWeaponSelection::AbortSelection()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	// This is the virtual test: in CHudWeaponSelection it is true only while the menu is shown.
	// When selection is blocked, that test closes an open menu itself and returns false, so the
	// "escape" branch runs.
	if (WantsToDraw())
	{
		CloseSelectionMenu();
		m_hHighlighted.Term();
		PlayerSound(player, "Player.WeaponSelectionClose");
	}
	else
	{
		ClientCommand("escape");
	}
}

void CBaseHudWeaponSelection::ReturnToLastWeapon()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (player && input)
		input->SelectWeaponForCommand(player->GetLastWeapon());
}

// Asks whether a weapon is shown, not whether it can be selected, so a bucket of unselectable but
// shown weapons still counts as filled when PaintContents picks its box. With positions 3, 1 and 1
// in slots 0, 1 and 2, slot 2 is returned.
C_BaseCombatWeapon *CBaseHudWeaponSelection::LowestInBucket(int bucket)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return nullptr;
	C_BaseCombatWeapon *lowest = nullptr;
	int lowestPosition = kPositions;
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon *weapon = player->WeaponAt(i);
		if (!weapon || weapon->GetBucket() != bucket || !weapon->IsShownInSelection())
			continue;
		// <=: on equal positions the later slot wins.
		if (weapon->GetBucketPosition() <= lowestPosition)
		{
			lowest = weapon;
			lowestPosition = weapon->GetBucketPosition();
		}
	}
	return lowest;
}

// The start position is included, unlike in NextInOrder. With weapons at 0, 2 and 4, a start of 1
// gives the one at 2, and a start of 5 gives null. PickBucket then asks again from 0 to wrap
// round.
C_BaseCombatWeapon *CBaseHudWeaponSelection::NextSelectableFrom(int bucket, int position)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player || position >= kPositions || bucket >= kBuckets)
		return nullptr;
	C_BaseCombatWeapon *next = nullptr;
	int nextPosition = kPositions;
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon *weapon = player->WeaponAt(i);
		if (!weapon || weapon->GetBucket() != bucket || !SelectableForHud(weapon))
			continue;
		const int at = weapon->GetBucketPosition();
		// <=: on equal positions the later slot wins.
		if (at >= position && at <= nextPosition)
		{
			next = weapon;
			nextPosition = at;
		}
	}
	return next;
}

void CBaseHudWeaponSelection::CommitHighlighted()
{
	if (input)
		input->SelectWeaponForCommand(HighlightedWeapon());
}

// Only a selectable weapon ends the selection. For one that is not, the deny sound plays while the
// highlight and the menu stay, so the player can move on to another.
void CBaseHudWeaponSelection::ConfirmSelection()
{
	C_BaseCombatWeapon *highlighted = HighlightedWeapon();
	if (!highlighted)
	{
		ClientCommand("cancelselect\n");
		return;
	}
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	if (highlighted->IsSelectable())
	{
		// CommitHighlighted reads the highlight, so it has to run before the handle is cleared.
		// The command sent afterwards leads to AbortSelection, which closes the menu if it is
		// still shown.
		CommitHighlighted();
		m_hHighlighted.Term();
		ClientCommand("cancelselect\n");
		PlayerSound(player, "Player.WeaponSelected");
	}
	else
	{
		PlayerSound(player, "Player.DenyWeaponSelection");
	}
}

void CBaseHudWeaponSelection::NotifyWeaponPickup(C_BaseCombatWeapon *weapon)
{
	if (auto *history = dynamic_cast<CHudHistoryResource *>(gHUD.FindHudElement("CHudHistoryResource")))
		history->AddWeaponToHistory(weapon);
}

void CBaseHudWeaponSelection::HandleSlotKey(int slot)
{
	// An open choice menu takes the number.
	if (IsChoiceMenuOpen())
	{
		// The result needs no null test: IsChoiceMenuOpen is true only when this same lookup has
		// found the menu.
		static_cast<CHudMenu *>(gHUD.FindHudElement("CHudMenu"))->ChooseItem(slot);
		return;
	}
	// Calls the base test by name. The virtual one is false while the menu is closed, so the key
	// press meant to open the menu would be dropped.
	if (CHudElement::WantsToDraw())
	{
		MarkActivity();
		PickBucket(slot);
	}
}

bool CBaseHudWeaponSelection::IsChoiceMenuOpen()
{
	auto *menu = static_cast<CHudMenu *>(gHUD.FindHudElement("CHudMenu"));
	return menu && menu->IsTakingInput();
}

// A frozen or dead player and an open choice menu both block. Without a local player only the
// choice menu counts.
bool CBaseHudWeaponSelection::IsSelectionBlocked()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (player && IsFrozenOrDead(player))
		return true;
	return IsChoiceMenuOpen();
}

// Returns 0 when the key was used up by closing the menu and 1 for any other key. The binding may
// be null, and its letter case does not matter.
int CBaseHudWeaponSelection::FilterKey(int down, int keyNumber, const char *binding)
{
	(void)down;
	(void)keyNumber;
	if (IsMenuShown() && binding && !strcasecmp(binding, "cancelselect"))
	{
		CloseSelectionMenu();
		return 0;
	}
	return 1;
}

// ---------------------------------------------------------------------------
// CHudWeaponSelection

namespace
{
bool DeclareSelectionClass()
{
	using S = CHudWeaponSelection;
	vgui::ChainPanelMessageMap("CHudWeaponSelection", "Panel", &S::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudWeaponSelection", "Panel", &S::StaticClassName);
	// Each row holds the name used in layout data, the member's name, its type, its default and
	// the accessor that reaches it. Proportional values scale with the screen, so the sizes seen
	// while painting can differ from the defaults here.
	const vgui::PanelAnimVarEntry entries[] = {
		{"NumberFont", "m_hNumberFont", "vgui::HFont", "HudSelectionNumbers",
			&vgui::PanelAnimVarMember<&S::m_hNumberFont>},
		{"TextFont", "m_hTextFont", "vgui::HFont", "HudSelectionText", &vgui::PanelAnimVarMember<&S::m_hTextFont>},
		{"SmallBoxSize", "m_flSmallBoxSize", "proportional_float", "32", &vgui::PanelAnimVarMember<&S::m_flSmallBoxSize>},
		{"LargeBoxWide", "m_flLargeBoxWide", "proportional_float", "108", &vgui::PanelAnimVarMember<&S::m_flLargeBoxWide>},
		{"LargeBoxTall", "m_flLargeBoxTall", "proportional_float", "72", &vgui::PanelAnimVarMember<&S::m_flLargeBoxTall>},
		{"BoxGap", "m_flBoxGap", "proportional_float", "12", &vgui::PanelAnimVarMember<&S::m_flBoxGap>},
		{"SelectionNumberXPos", "m_flSelectionNumberXPos", "proportional_float", "4",
			&vgui::PanelAnimVarMember<&S::m_flSelectionNumberXPos>},
		{"SelectionNumberYPos", "m_flSelectionNumberYPos", "proportional_float", "4",
			&vgui::PanelAnimVarMember<&S::m_flSelectionNumberYPos>},
		{"TextYPos", "m_flTextYPos", "proportional_float", "54", &vgui::PanelAnimVarMember<&S::m_flTextYPos>},
		{"Alpha", "m_flAlphaOverride", "float", "255", &vgui::PanelAnimVarMember<&S::m_flAlphaOverride>},
		{"SelectionAlpha", "m_flSelectionAlphaOverride", "float", "255",
			&vgui::PanelAnimVarMember<&S::m_flSelectionAlphaOverride>},
		{"TextColor", "m_TextColor", "Color", "SelectionTextFg", &vgui::PanelAnimVarMember<&S::m_TextColor>},
		{"NumberColor", "m_NumberColor", "Color", "SelectionNumberFg", &vgui::PanelAnimVarMember<&S::m_NumberColor>},
		{"EmptyBoxColor", "m_EmptyBoxColor", "Color", "SelectionEmptyBoxBg", &vgui::PanelAnimVarMember<&S::m_EmptyBoxColor>},
		{"BoxColor", "m_BoxColor", "Color", "SelectionBoxBg", &vgui::PanelAnimVarMember<&S::m_BoxColor>},
		// Spelled so in the layout vocabulary.
		{"SelectedBoxClor", "m_SelectedBoxColor", "Color", "SelectionSelectedBoxBg",
			&vgui::PanelAnimVarMember<&S::m_SelectedBoxColor>},
		{"SelectionGrowTime", "m_flWeaponPickupGrowTime", "float", "0.1",
			&vgui::PanelAnimVarMember<&S::m_flWeaponPickupGrowTime>},
		{"TextScan", "m_flTextScan", "float", "1.0", &vgui::PanelAnimVarMember<&S::m_flTextScan>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudWeaponSelection", entry);
	return true;
}

vgui::Panel *SelectionViewportPanel()
{
	return ActiveClientMode ? ActiveClientMode->GetViewportPanel() : nullptr;
}
} // namespace

CHudWeaponSelection::CHudWeaponSelection(const char *elementName)
	: CBaseHudWeaponSelection(elementName), vgui::Panel(SelectionViewportPanel(), "HudWeaponSelection")
{
	static bool s_Declared = DeclareSelectionClass();
	(void)s_Declared;
}

vgui::PanelMessageMap *CHudWeaponSelection::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudWeaponSelection");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudWeaponSelection::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudWeaponSelection");
	return s_pMap;
}

void CHudWeaponSelection::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
	int x, y;
	GetPlace(x, y);
	int width, height;
	GetHudSize(width, height);
	// Keeps only the y the panel already has: it is moved to the left edge, given the full HUD
	// width and stretched to the bottom. With y = 16 on a HUD 480 tall, the height becomes 464.
	// PaintContents centres its columns in this width.
	PlaceAndResize(0, y, width, height - y);
}

// Alpha runs from 0 to 255, while the box texture takes a fraction: 255 becomes 1.0 and 51 becomes
// 0.2. A negative digit asks for the box alone.
void CHudWeaponSelection::DrawSlotBox(int x, int y, int wide, int tall, Color colour, float alpha, int digit)
{
	DrawBoxTextureCorners(x, y, wide, tall, colour, alpha / 255.0f, false);
	vgui::ISurface *surface = vgui::SurfaceService();
	if (digit < 0 || !surface)
		return;
	surface->DrawSetTextColor(Color(155, 155, 155, static_cast<int>(alpha)));
	surface->DrawSetTextFont(m_hNumberFont);
	surface->DrawSetTextPos(x + static_cast<int>(m_flSelectionNumberXPos), y + static_cast<int>(m_flSelectionNumberYPos));
	// Draws a single character, so digit has to be within 0 to 9. PaintContents passes bucket + 1,
	// which is 1 to 4.
	surface->DrawUnicodeChar(static_cast<wchar>('0' + digit));
}

void CHudWeaponSelection::DrawWeaponName(C_BaseCombatWeapon *weapon, int x, int y, int wide)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	// The localised print name, else the print name as 8-bit text; at most
	// 127 characters.
	wchar text[128];
	int length = 0;
	const char *printName = weapon->GetPrintName();
	vgui::ILocalize *localize = vgui::LocalizeService();
	const wchar *localised = localize && printName ? localize->Find(printName) : nullptr;
	if (localised)
	{
		for (; length < 127 && localised[length]; ++length)
			text[length] = localised[length];
	}
	else if (printName)
	{
		// Going through unsigned char keeps bytes above 127 in the range 128 to 255; a signed char
		// would be widened with its sign and give a different character.
		for (; length < 127 && printName[length]; ++length)
			text[length] = static_cast<unsigned char>(printName[length]);
	}
	// Both loops stop at 127, so the end mark always fits in the 128 elements.
	text[length] = 0;

	// Line widths: a line feed ends a line, carriage returns count nothing.
	int firstWidth = 0, lastWidth = 0;
	bool secondLine = false;
	for (int i = 0; i < length; ++i)
	{
		if (text[i] == '\n')
		{
			// Later characters now count for lastWidth, which restarts at each line feed and so
			// ends as the width of the text after the last one.
			secondLine = true;
			lastWidth = 0;
			continue;
		}
		if (text[i] == '\r')
			continue;
		const int width = surface->GetCharacterWidth(m_hTextFont, text[i]);
		(secondLine ? lastWidth : firstWidth) += width;
	}
	// The share of characters to draw, cut to a whole number: 10 characters at 0.35 give 3. From 1
	// up all are drawn, at 0 or below none. The widths above cover the whole text, so the name
	// does not shift sideways while it is being revealed.
	const int scanned = m_flTextScan > 0.0f ? (m_flTextScan >= 1.0f ? length : static_cast<int>(length * m_flTextScan)) : 0;
	surface->DrawSetTextColor(Color(155, 155, 155, 255));
	surface->DrawSetTextFont(m_hTextFont);
	surface->DrawSetTextPos(x + (wide - firstWidth) / 2, y + static_cast<int>(m_flTextYPos));
	for (int i = 0; i < scanned; ++i)
	{
		if (text[i] == '\n')
		{
			// The line after a feed lies 1.1 font heights lower: a text offset of 54 and a font 10
			// tall give 65.
			const int lineY = y + static_cast<int>(m_flTextYPos + 1.1f * surface->GetFontTall(m_hTextFont));
			surface->DrawSetTextPos(x + (wide - lastWidth) / 2, lineY);
			continue;
		}
		if (text[i] == '\r')
			continue;
		surface->DrawUnicodeChar(text[i]);
	}
}

void CHudWeaponSelection::PaintContents()
{
	C_BaseCombatWeapon *highlighted = HighlightedWeapon();
	// WantsToDraw can close the menu as a side effect. A highlight whose weapon no longer resolves
	// paints nothing, even while the menu is shown.
	if (!WantsToDraw() || !C_BasePlayer::LocalPlayer() || !highlighted)
		return;
	const int open = highlighted->GetBucket();
	const int smallBox = static_cast<int>(m_flSmallBoxSize);
	const int gap = static_cast<int>(m_flBoxGap);
	const int largeW = static_cast<int>(m_flLargeBoxWide);
	const int largeH = static_cast<int>(m_flLargeBoxTall);
	int panelX, panelY, panelWide, panelTall;
	GetPlacement(panelX, panelY, panelWide, panelTall);
	// Three small columns with their gaps and one large column: (32 + 12) * 3 + 108 = 240. In a
	// panel 640 wide the row then starts at 200.
	const int totalW = (smallBox + gap) * 3 + largeW;
	int x = (panelWide - totalW) / 2;
	for (int bucket = 0; bucket < 4; ++bucket)
	{
		if (bucket == open)
		{
			int y = 0;
			bool first = true;
			for (int position = 0; position < kPositions; ++position)
			{
				// This lookup does not ask whether the weapon is selectable, so weapons that
				// cannot be chosen also get a box; they are told apart below by colour.
				C_BaseCombatWeapon *weapon = WeaponAtPosition(bucket, position);
				if (!weapon)
					continue;
				// Only the topmost box carries the number. It is bucket + 1, which matches the
				// slot key, since PickBucket subtracts 1 again.
				DrawSlotBox(x, y, largeW, largeH, m_SelectedBoxColor, m_flSelectionAlphaOverride, first ? bucket + 1 : -1);
				first = false;
				const CHudTexture *selected = weapon->GetIconSelected();
				if (selected)
				{
					Color colour(155, 155, 155, 255);
					// Both icons use the offsets of the selected icon, so they share one origin.
					// An icon 64 wide in a box of 108 starts 22 in.
					const int xo = (largeW - selected->Width()) / 2;
					const int yo = (largeH - selected->Height()) / 2;
					// An unselectable weapon is tested first, so it turns red even when
					// highlighted and does not get the selected icon underneath. The highlighted
					// one draws both icons with the animated alpha, and the others draw the plain
					// icon in grey.
					if (!weapon->IsSelectable())
					{
						colour = Color(255, 0, 0, colour.a());
					}
					else if (weapon == highlighted)
					{
						colour = Color(colour.r(), colour.g(), colour.b(), static_cast<int>(m_flSelectionAlphaOverride));
						selected->DrawAt(x + xo, y + yo, colour);
					}
					if (const CHudTexture *icon = weapon->GetIcon())
						icon->DrawAt(x + xo, y + yo, colour);
				}
				if (weapon == highlighted)
					DrawWeaponName(weapon, x, y, largeW);
				// Reached only for occupied positions, so weapons at positions 0 and 4 are stacked
				// with no hole between them.
				y += largeH + gap;
			}
			x += largeW;
		}
		else
		{
			if (LowestInBucket(bucket))
				DrawSlotBox(x, 0, smallBox, smallBox, m_BoxColor, m_flAlphaOverride, bucket + 1);
			else
				DrawBoxTextureCorners(x, 0, smallBox, smallBox, m_EmptyBoxColor, m_flAlphaOverride / 255.0f, false);
			x += smallBox;
		}
		x += gap;
	}
}

void CHudWeaponSelection::PlaySequence(const char *name)
{
	if (!ActiveClientMode)
		return;
	if (vgui::AnimationController *animator = ActiveClientMode->GetViewportAnimator())
		animator->PlaySequence(name);
}

// More than a query: when there is no player or selection is blocked, it closes an open menu
// before it answers false. Expect the closing sequence to start from any call to it.
bool CHudWeaponSelection::WantsToDraw()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player || IsSelectionBlocked())
	{
		if (IsMenuShown())
			CloseSelectionMenu();
		return false;
	}
	return CBaseHudWeaponSelection::WantsToDraw() && m_bMenuShown;
}

// Replaces the base version without calling it; for a frozen or dead player the menu is closed by
// WantsToDraw instead. Starting the fade and closing are separate branches, so they never fall in
// the same think.
void CHudWeaponSelection::ThinkSelection()
{
	// After activity at 10.0, the fade starts in the first think past 15.0 and the menu closes in
	// a later one past 16.5. Activity at 15.8 brings elapsed back under 5, and the opening
	// sequence undoes the fade.
	const float elapsed = RealTimeNow() - m_flLastActivity;
	if (elapsed > 5.0f)
	{
		if (!m_bFading)
		{
			PlaySequence("FadeOutWeaponSelectionMenu");
			m_bFading = true;
		}
		else if (elapsed > 6.5f)
		{
			CloseSelectionMenu();
		}
	}
	else if (m_bFading)
	{
		PlaySequence("OpenWeaponSelectionMenu");
		m_bFading = false;
	}
}

void CHudWeaponSelection::ShowSelectionMenu()
{
	CBaseHudWeaponSelection::ShowSelectionMenu();
	PlaySequence("OpenWeaponSelectionMenu");
}

void CHudWeaponSelection::CloseSelectionMenu()
{
	CBaseHudWeaponSelection::CloseSelectionMenu();
	PlaySequence("CloseWeaponSelectionMenu");
	// If the flag stayed set, the first think after reopening would take the menu for a fading one
	// and play the opening sequence again.
	m_bFading = false;
}

C_BaseCombatWeapon *CHudWeaponSelection::HighlightedWeapon()
{
	// The handle is resolved on each call, so a weapon entity that has since been removed gives
	// null instead of a stale pointer.
	return static_cast<C_BaseCombatWeapon *>(ResolveClientHandle(m_hHighlighted));
}

void CHudWeaponSelection::SetHighlightedWeapon(C_BaseCombatWeapon *weapon)
{
	if (weapon)
		m_hHighlighted = weapon->GetRefEHandle();
	else
		m_hHighlighted.Term();
}

// Finds the lowest key strictly above the given one, across buckets. With keys (0, 2), (1, 0) and
// (1, 3), starting at (1, 0) gives (1, 3), and starting at (1, 3) gives null. The caller does the
// wrapping.
C_BaseCombatWeapon *CHudWeaponSelection::NextInOrder(int bucket, int position)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return nullptr;
	C_BaseCombatWeapon *next = nullptr;
	int nextBucket = kBuckets, nextPosition = kPositions;
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon *weapon = player->WeaponAt(i);
		if (!weapon || !weapon->IsSelectable())
			continue;
		const int b = weapon->GetBucket(), p = weapon->GetBucketPosition();
		// Strictly below the best so far: on equal keys the earlier slot stays.
		if (KeyBelow(bucket, position, b, p) && KeyBelow(b, p, nextBucket, nextPosition))
		{
			next = weapon;
			nextBucket = b;
			nextPosition = p;
		}
	}
	return next;
}

// The mirror of NextInOrder: it keeps the highest key strictly below the given one. With the same
// three keys, (1, 0) leads to (0, 2), and (0, 2) leads to null.
C_BaseCombatWeapon *CHudWeaponSelection::PreviousInOrder(int bucket, int position)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return nullptr;
	C_BaseCombatWeapon *previous = nullptr;
	int previousBucket = -1, previousPosition = -1;
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon *weapon = player->WeaponAt(i);
		if (!weapon || !weapon->IsSelectable())
			continue;
		const int b = weapon->GetBucket(), p = weapon->GetBucketPosition();
		if (KeyBelow(b, p, bucket, position) && KeyBelow(previousBucket, previousPosition, b, p))
		{
			previous = weapon;
			previousBucket = b;
			previousPosition = p;
		}
	}
	return previous;
}

C_BaseCombatWeapon *CHudWeaponSelection::WeaponAtPosition(int bucket, int position)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return nullptr;
	// If two weapons share a key, the one in the earlier slot is returned.
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon *weapon = player->WeaponAt(i);
		if (weapon && weapon->GetBucket() == bucket && weapon->GetBucketPosition() == position)
			return weapon;
	}
	return nullptr;
}

void CHudWeaponSelection::StepForward()
{
	StepInOrder(true);
}

void CHudWeaponSelection::StepBackward()
{
	StepInOrder(false);
}

void CHudWeaponSelection::StepInOrder(bool forward)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	// From the highlighted weapon while the menu is shown, else from the
	// active weapon, else from the end the walk starts at.
	int bucket = forward ? -1 : kBuckets, position = forward ? -1 : kPositions;
	// The starting end is kept for the wrap. It lies outside the valid keys, so a strict search
	// from it covers them all: stepping forward from the last weapon finds nothing, and the second
	// walk from (-1, -1) gives the first.
	const int wrapBucket = bucket, wrapPosition = position;
	if (IsMenuShown())
	{
		C_BaseCombatWeapon *highlighted = HighlightedWeapon();
		// A shown menu without a valid highlight has no place to step from, so the step is dropped
		// rather than started from the active weapon.
		if (!highlighted)
			return;
		bucket = highlighted->GetBucket();
		position = highlighted->GetBucketPosition();
	}
	else if (C_BaseCombatWeapon *active = player->ActiveWeapon())
	{
		bucket = active->GetBucket();
		position = active->GetBucketPosition();
	}
	auto walk = [&](int b, int p) { return forward ? NextInOrder(b, p) : PreviousInOrder(b, p); };
	// A sole selectable weapon is not found from its own key, but the wrapped walk returns it, so
	// the highlight stays where it is.
	C_BaseCombatWeapon *weapon = walk(bucket, position);
	if (!weapon)
		weapon = walk(wrapBucket, wrapPosition);
	if (!weapon)
		return;
	SetHighlightedWeapon(weapon);
	if (!IsMenuShown())
		ShowSelectionMenu();
	PlayerSound(player, "Player.WeaponSelectionMoveSlot");
}

void CHudWeaponSelection::PickBucket(int slot)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	const int bucket = slot - 1;
	// Slots 8 to 10 give buckets 7 to 9 and stop here, as does any player in an observer mode
	// other than 0.
	if (!player || bucket > 6 || player->GetObserverModeValue() != 0)
		return;
	if (hud_fastswitch.GetInt() != 0)
	{
		QuickSwitchInBucket(bucket);
		return;
	}
	// Pressing the same slot again moves on inside the bucket. With weapons at 0, 1 and 3 and the
	// highlight at 1, start is 2 and finds 3; the next press starts at 4, finds nothing and
	// returns to 0. A different bucket, or a closed menu, starts at 0.
	int start = 0;
	C_BaseCombatWeapon *highlighted = HighlightedWeapon();
	if (IsMenuShown() && highlighted && highlighted->GetBucket() == bucket)
		start = highlighted->GetBucketPosition() + 1;
	C_BaseCombatWeapon *weapon = NextSelectableFrom(bucket, start);
	if (!weapon)
		weapon = NextSelectableFrom(bucket, 0);
	if (weapon)
	{
		if (!IsMenuShown())
			ShowSelectionMenu();
		SetHighlightedWeapon(weapon);
	}
	// Outside the condition above, so the sound plays for a bucket with nothing to pick too.
	PlayerSound(player, "Player.WeaponSelectionMoveSlot");
}

void CHudWeaponSelection::QuickSwitchInBucket(int bucket)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	C_BaseCombatWeapon *active = player->ActiveWeapon();
	// With the active weapon in another bucket, -1 lies just before position 0, so the search
	// begins with the bucket's first weapon.
	const int position = active && active->GetBucket() == bucket ? active->GetBucketPosition() : -1;
	// NextInOrder can run on into a later bucket. With positions 0 and 1 in bucket 2 and (2, 1)
	// active, it may return (3, 0); the retry from (2, -1) then gives (2, 0).
	C_BaseCombatWeapon *next = NextInOrder(bucket, position);
	if (!next || next->GetBucket() != bucket)
		next = NextInOrder(bucket, -1);
	// The bucket is tested again because the retry also runs on when this bucket has no selectable
	// weapon.
	if (next && next != active && next->GetBucket() == bucket)
	{
		if (input)
			input->SelectWeaponForCommand(next);
	}
	else if (next != active)
	{
		// Heard when the bucket has nothing to offer. If its only selectable weapon is already
		// active, next equals active and the key stays silent.
		PlayerSound(player, "Player.DenyWeaponSelection");
	}
}

// ---------------------------------------------------------------------------
// Console commands, each on the element named "CHudWeaponSelection"; without
// that element a command does nothing.

namespace
{
void SlotKey(int slot)
{
	if (CBaseHudWeaponSelection *selection = SelectionElement())
		selection->HandleSlotKey(slot);
}

void Step(bool forward)
{
	CBaseHudWeaponSelection *selection = SelectionElement();
	// The base test is called by name here too, since the virtual one would refuse a step while
	// the menu is still closed.
	if (!selection || !selection->CHudElement::WantsToDraw() || selection->IsSelectionBlocked())
		return;
	if (forward)
		selection->StepForward();
	else
		selection->StepBackward();
	// Confirms in the same call, so each step changes the weapon without waiting for an attack
	// button.
	if (hud_fastswitch.GetInt() > 0)
		selection->ConfirmSelection();
	selection->MarkActivity();
}

void LastWeapon()
{
	CBaseHudWeaponSelection *selection = SelectionElement();
	if (selection && selection->CHudElement::WantsToDraw() && !selection->IsSelectionBlocked())
		selection->ReturnToLastWeapon();
}

bool RemappedSlots()
{
	// In this mode slots 1 to 4 mean last weapon, next, the "phys_swap" command and previous. The
	// remaining slots keep their numbers.
	return hud_fastswitch.GetInt() == 3;
}

void Slot1()
{
	if (RemappedSlots())
		LastWeapon();
	else
		SlotKey(1);
}
void Slot2()
{
	if (RemappedSlots())
		Step(true);
	else
		SlotKey(2);
}
void Slot3()
{
	if (RemappedSlots())
		ClientCommand("phys_swap");
	else
		SlotKey(3);
}
void Slot4()
{
	if (RemappedSlots())
		Step(false);
	else
		SlotKey(4);
}
void Slot5() { SlotKey(5); }
void Slot6() { SlotKey(6); }
void Slot7() { SlotKey(7); }
void Slot8() { SlotKey(8); }
void Slot9() { SlotKey(9); }
void Slot0() { SlotKey(0); }
void Slot10() { SlotKey(10); }
void CancelSelect()
{
	if (CBaseHudWeaponSelection *selection = SelectionElement())
		selection->AbortSelection();
}
void InvNext() { Step(true); }
void InvPrev() { Step(false); }
} // namespace

ConCommand slot1("slot1", Slot1);
ConCommand slot2("slot2", Slot2);
ConCommand slot3("slot3", Slot3);
ConCommand slot4("slot4", Slot4);
ConCommand slot5("slot5", Slot5);
ConCommand slot6("slot6", Slot6);
ConCommand slot7("slot7", Slot7);
ConCommand slot8("slot8", Slot8);
ConCommand slot9("slot9", Slot9);
ConCommand slot0("slot0", Slot0);
ConCommand slot10("slot10", Slot10);
// ConfirmSelection and ProcessInputHook send this name as text and FilterKey compares bindings
// with it, so all of them must change together.
ConCommand cancelselect("cancelselect", CancelSelect);
ConCommand invnext("invnext", InvNext);
ConCommand invprev("invprev", InvPrev);
ConCommand lastinv("lastinv", LastWeapon);
