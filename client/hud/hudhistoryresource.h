// CHudHistoryResource ("HudHistoryResource", hide bits 0x40): what the
// local player just picked up (ammunition, weapons, items) and the
// ammunition pickups refused because the player was full, each entry in a
// slot with the client time until which it shows ("hud_drawhistory_time"
// seconds, half of it for a refusal). The slots fill one after another and
// start again at slot 0 when the next would not fit the panel's height
// ("history_gap" apart); starting a run at slot 0 plays the HUD animation
// "HintMessageLower". The element paints nothing of its own.
//
// Entries come from the "ItemPickup" message (an item name; only names of
// HUD icons count), the "AmmoDenied" message (a 16-bit ammunition type),
// the local player (ammunition gained) and the weapon selection (a new
// weapon, unless its script says no pickup history).
#pragma once

#include "client/hud/hudelement.h"
#include "engine/basehandle.h"
#include "panels/panel.h"
#include "tier1/utlvector.h"

class CBitReader;
class CHudTexture;
class C_BaseCombatWeapon;

class CHudHistoryResource : public CHudElement, public vgui::Panel
{
public:
	enum
	{
		HISTSLOT_EMPTY = 0,
		HISTSLOT_AMMO = 1,
		HISTSLOT_WEAP = 2,
		HISTSLOT_ITEM = 3,
		HISTSLOT_AMMODENIED = 4,
	};
	struct HistoryItem
	{
		int type = HISTSLOT_EMPTY;
		float displayTime = 0.0f;
		int count = 0;
		int id = 0;
		CBaseHandle weapon;
		CHudTexture *icon = nullptr;
	};

	static constexpr int MAX_SLOTS = 256;

	explicit CHudHistoryResource(const char *elementName);

	const char *ElementClassName() override { return "CHudHistoryResource"; }
	static const char *StaticClassName() { return "CHudHistoryResource"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override;
	void ResetElement() override;
	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override {}

	void AddWeaponToHistory(C_BaseCombatWeapon *weapon);
	void AddAmmoToHistory(int type, int id, int count);
	void AddItemToHistory(int type, const char *itemName, int count);
	void AddIconToHistory(int type, int id, C_BaseCombatWeapon *weapon, int count, CHudTexture *icon);
	void MsgFunc_ItemPickup(CBitReader &message);
	void MsgFunc_AmmoDenied(CBitReader &message);

	const CUtlVector<HistoryItem> &History() const { return m_History; }
	int CurrentSlot() const { return m_iCurrentHistorySlot; }
	bool NeedsDraw() const { return m_bNeedsDraw; }

	float m_flHistoryGap = 42.0f;
	float m_flIconInset = 28.0f;
	float m_flTextInset = 26.0f;
	vgui::FontId m_hNumberFont = 0;
	vgui::FontId m_hTextFont = 0;

private:
	static void HandleItemPickupMessage(CBitReader &message);
	static void HandleAmmoDeniedMessage(CBitReader &message);

	CUtlVector<HistoryItem> m_History;
	int m_iCurrentHistorySlot = 0;
	bool m_bNeedsDraw = false;
};
