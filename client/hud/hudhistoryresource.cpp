/*
 * Records pickups and refused ammunition in a list of timed slots. Messages and callers enter
 * through the typed Add and MsgFunc methods, which filter out duplicates and empty entries; what
 * remains goes through AddIconToHistory, which picks the slot, fills it and sets its expiry.
 * m_iCurrentHistorySlot is the index the next entry will use, and AddAmmoToHistory moves it back
 * on purpose to overwrite a refusal.
 */
#include "client/hud/hudhistoryresource.h"

#include "client/core/clientmode.h"
#include "client/hud/hud.h"
#include "client/hud/hudshared.h"
#include "client/hud/hudtexture.h"
#include "client/player/basecombatweapon.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/player/weaponinfo.h"
#include "panels/animationcontroller.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"

DECLARE_HUDELEMENT(CHudHistoryResource);

// Seconds an entry shows; read when an entry is written or renewed, so a change does not affect
// entries already timed.
ConVar hud_drawhistory_time("hud_drawhistory_time", "5", 0);

namespace
{
bool DeclareHistoryClass()
{
	using H = CHudHistoryResource;
	vgui::ChainPanelMessageMap("CHudHistoryResource", "Panel", &H::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudHistoryResource", "Panel", &H::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"history_gap", "m_flHistoryGap", "proportional_float", "42", &vgui::PanelAnimVarMember<&H::m_flHistoryGap>},
		{"icon_inset", "m_flIconInset", "proportional_float", "28", &vgui::PanelAnimVarMember<&H::m_flIconInset>},
		{"text_inset", "m_flTextInset", "proportional_float", "26", &vgui::PanelAnimVarMember<&H::m_flTextInset>},
		{"NumberFont", "m_hNumberFont", "vgui::HFont", "HudNumbersSmall", &vgui::PanelAnimVarMember<&H::m_hNumberFont>},
		{"TextFont", "m_hTextFont", "vgui::HFont", "Default", &vgui::PanelAnimVarMember<&H::m_hTextFont>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudHistoryResource", entry);
	return true;
}

CHudHistoryResource *HistoryElement()
{
	return dynamic_cast<CHudHistoryResource *>(gHUD.FindHudElement("CHudHistoryResource"));
}
} // namespace

CHudHistoryResource::CHudHistoryResource(const char *elementName)
	: CHudElement(elementName), vgui::Panel(nullptr, "HudHistoryResource")
{
	static bool s_Declared = DeclareHistoryClass();
	(void)s_Declared;
	if (vgui::Panel *viewport = HudViewportPanel())
		AttachToParent(viewport);
	m_bNeedsDraw = false;
	SetHideFlags(0x40);
}

vgui::PanelMessageMap *CHudHistoryResource::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudHistoryResource");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudHistoryResource::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudHistoryResource");
	return s_pMap;
}

void CHudHistoryResource::InitElement()
{
	// Hooked once for the library: the hooks find whichever element exists.
	static bool s_Hooked = false;
	// Both names should be registered before the first call that finds a registry, since one
	// missing then is not hooked by later calls.
	if (!s_Hooked && g_pUserMessageRegistry)
	{
		if (g_pUserMessageRegistry->FindUserMessageIndex("ItemPickup") >= 0)
			g_pUserMessageRegistry->HookMessage("ItemPickup", &CHudHistoryResource::HandleItemPickupMessage);
		if (g_pUserMessageRegistry->FindUserMessageIndex("AmmoDenied") >= 0)
			g_pUserMessageRegistry->HookMessage("AmmoDenied", &CHudHistoryResource::HandleAmmoDeniedMessage);
		s_Hooked = true;
	}
	ResetElement();
}

void CHudHistoryResource::ResetElement()
{
	m_History.RemoveAll();
	m_iCurrentHistorySlot = 0;
}

bool CHudHistoryResource::WantsToDraw()
{
	// The current slot is above 0 once an entry has been added, as AddIconToHistory moves past the
	// slot it takes.
	return (m_iCurrentHistorySlot > 0 || m_bNeedsDraw) && CHudElement::WantsToDraw();
}

void CHudHistoryResource::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
}

void CHudHistoryResource::AddIconToHistory(int type, int id, C_BaseCombatWeapon *weapon, int count, CHudTexture *icon)
{
	m_bNeedsDraw = true;
	// A layout without a gap would never start over: the slots stop at
	// MAX_SLOTS all the same.
	if (static_cast<float>(Height()) < static_cast<float>(m_iCurrentHistorySlot) * m_flHistoryGap ||
		m_iCurrentHistorySlot >= MAX_SLOTS)
		m_iCurrentHistorySlot = 0;
	// In a panel 200 tall with a gap of 42, slot 4 fits (168) and slot 5 does not (210), so the
	// sixth entry returns to slot 0.
	if (m_iCurrentHistorySlot == 0)
	{
		if (vgui::AnimationController *animator = ActiveClientMode ? ActiveClientMode->GetViewportAnimator() : nullptr)
			animator->PlaySequence("HintMessageLower");
	}
	// Grows the list until the index is valid. After a return to slot 0 the list keeps its length,
	// and older entries stay until they are overwritten.
	while (m_History.Count() <= m_iCurrentHistorySlot)
		m_History.AddToTail(HistoryItem());
	HistoryItem &slot = m_History[m_iCurrentHistorySlot++];
	// A refusal takes only a slot whose time is 0, as in a newly added one; otherwise it is
	// dropped. The current slot has already moved on by then.
	if (type == HISTSLOT_AMMODENIED && slot.displayTime != 0.0f)
		return;
	slot.id = id;
	slot.icon = icon;
	slot.type = type;
	// A handle is kept in place of the pointer because the weapon may be removed while its entry
	// remains. Entries without a weapon get an empty handle.
	slot.weapon = weapon ? weapon->GetRefEHandle() : CBaseHandle();
	slot.count = count;
	const float now = HudCurTime();
	// With the default of 5 a pickup shows for 5 seconds and a refusal for 2.5.
	slot.displayTime = type == HISTSLOT_AMMODENIED ? now + hud_drawhistory_time.GetFloat() / 2.0f
												   : now + hud_drawhistory_time.GetFloat();
}

void CHudHistoryResource::AddWeaponToHistory(C_BaseCombatWeapon *weapon)
{
	if (!weapon)
		return;
	// An exhaustible weapon (one used up, such as a grenade) gets no entry.
	const FileWeaponInfo_t *info = WeaponInfoFromHandle(weapon->WeaponScriptHandle());
	if (info && (info->iFlags & ITEM_FLAG_EXHAUSTIBLE))
		return;
	const int index = weapon->GetEntityIndex();
	// An entry that already carries this entity index ends the call, so reporting a weapon twice
	// does not use a second slot.
	for (const HistoryItem &item : m_History)
	{
		if (item.id == index)
			return;
	}
	AddIconToHistory(HISTSLOT_WEAP, index, weapon, 0, nullptr);
}

void CHudHistoryResource::AddAmmoToHistory(int type, int id, int count)
{
	// Only plain ammunition is dropped at count 0; other types pass with any count.
	if (type == HISTSLOT_AMMO && count == 0)
		return;
	if (type == HISTSLOT_AMMO)
	{
		// The pickup takes the slot of a refusal of the same ammunition.
		for (int i = 0; i < m_History.Count(); ++i)
		{
			if (m_History[i].type == HISTSLOT_AMMODENIED && m_History[i].id == id)
			{
				m_History[i].displayTime = 0.0f;
				// Makes AddIconToHistory write the pickup over the refusal. If that was slot 2,
				// the pickup goes there and the next entry follows in slot 3.
				m_iCurrentHistorySlot = i;
				break;
			}
		}
	}
	AddIconToHistory(type, id, nullptr, count, nullptr);
}

void CHudHistoryResource::AddItemToHistory(int type, const char *itemName, int count)
{
	if (type != HISTSLOT_ITEM || !itemName)
		return;
	// Names without a HUD icon are ignored. Items share the id 1 and are not compared with each
	// other, so picking up the same item again takes a new slot.
	if (CHudTexture *icon = gHUD.LookupIcon(itemName))
		AddIconToHistory(HISTSLOT_ITEM, 1, nullptr, count, icon);
}

void CHudHistoryResource::MsgFunc_ItemPickup(CBitReader &message)
{
	char name[1024];
	message.ReadText(name, sizeof(name));
	if (CHudTexture *icon = gHUD.LookupIcon(name))
		AddIconToHistory(HISTSLOT_ITEM, 1, nullptr, 0, icon);
}

void CHudHistoryResource::MsgFunc_AmmoDenied(CBitReader &message)
{
	const int ammo = message.ReadShort();
	// A pickup of the same ammunition in the list suppresses the refusal; its display time is not
	// looked at.
	for (const HistoryItem &item : m_History)
	{
		if (item.type == HISTSLOT_AMMO && item.id == ammo)
			return;
	}
	// A refusal already listed only has its time renewed, so repeated attempts at a full pickup do
	// not fill the slots.
	for (HistoryItem &item : m_History)
	{
		if (item.type == HISTSLOT_AMMODENIED && item.id == ammo)
		{
			item.displayTime = HudCurTime() + hud_drawhistory_time.GetFloat() / 2.0f;
			m_bNeedsDraw = true;
			return;
		}
	}
	AddIconToHistory(HISTSLOT_AMMODENIED, ammo, nullptr, 0, nullptr);
}

void CHudHistoryResource::HandleItemPickupMessage(CBitReader &message)
{
	if (CHudHistoryResource *element = HistoryElement())
		element->MsgFunc_ItemPickup(message);
}

void CHudHistoryResource::HandleAmmoDeniedMessage(CBitReader &message)
{
	if (CHudHistoryResource *element = HistoryElement())
		element->MsgFunc_AmmoDenied(message);
}
