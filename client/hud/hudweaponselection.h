// The weapon selection: number keys open a bucket's column and step down
// it, "invnext"/"invprev" walk every carried weapon in (bucket, position)
// order, and the attack buttons confirm the highlighted weapon. A confirmed
// weapon is written into the next user command; the server switches.
#pragma once

#include "client/hud/hudelement.h"
#include "engine/basehandle.h"
#include "panels/panel.h"
#include "tier1/color.h"

class C_BaseCombatWeapon;
class C_BasePlayer;

class CBaseHudWeaponSelection : public CHudElement
{
public:
	explicit CBaseHudWeaponSelection(const char *elementName);
	~CBaseHudWeaponSelection() override;

	void InitElement() override;
	void InitForVideoMode() override;
	void ResetElement() override;
	// The attack buttons: confirm while the menu is shown.
	void ProcessInputHook() override;
	bool WantsToDraw() override;

	virtual void ThinkSelection();
	virtual void ShowSelectionMenu() { m_bMenuShown = true; }
	virtual void CloseSelectionMenu() { m_bMenuShown = false; }
	virtual void AbortSelection();
	virtual void StepForward() = 0;
	virtual void StepBackward() = 0;
	virtual void ReturnToLastWeapon();
	virtual C_BaseCombatWeapon *WeaponAtPosition(int bucket, int position) = 0;
	virtual void PickBucket(int slot) = 0;
	virtual C_BaseCombatWeapon *LowestInBucket(int bucket);
	virtual C_BaseCombatWeapon *NextSelectableFrom(int bucket, int position);
	virtual void CommitHighlighted();
	virtual void ConfirmSelection();
	virtual C_BaseCombatWeapon *HighlightedWeapon() = 0;
	// Hands the weapon to the pickup history when the HUD has one.
	virtual void NotifyWeaponPickup(C_BaseCombatWeapon *weapon);
	virtual bool IsMenuShown() { return m_bMenuShown; }
	virtual void HandleSlotKey(int slot);
	virtual bool IsChoiceMenuOpen();
	virtual bool IsSelectionBlocked();
	virtual void DrawHook(int, int, int, int, int, int, int) {}
	virtual bool QueryHook(int, int, int) { return false; }
	// 0 consumes the key ("cancelselect" while the menu is shown), 1 passes it.
	virtual int FilterKey(int down, int keyNumber, const char *binding);
	virtual bool CanConfirm() { return IsMenuShown(); }

	float LastActivity() const { return m_flLastActivity; }
	const CBaseHandle &Highlighted() const { return m_hHighlighted; }
	// Any selection activity: the fade restarts from now.
	void MarkActivity();

protected:
	float m_flLastActivity = 0.0f;
	bool m_bMenuShown = false;
	CBaseHandle m_hHighlighted;
};

// The library's selection element, for the weapon's pickup notice.
extern CBaseHudWeaponSelection *g_pWeaponSelection;

class CHudWeaponSelection : public CBaseHudWeaponSelection, public vgui::Panel
{
public:
	explicit CHudWeaponSelection(const char *elementName);
	const char *ElementClassName() override { return "CHudWeaponSelection"; }
	static const char *StaticClassName() { return "CHudWeaponSelection"; }

	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;
	// No backdrop; the panel spans the screen's width from its layout y to
	// the bottom.
	void ApplyScheme(vgui::IScheme *scheme) override;
	void HandleThink() override { ThinkSelection(); }
	// Buckets 0-3: the open bucket's column of weapon boxes with icons and
	// the highlighted weapon's name, a small box for each other bucket.
	void PaintContents() override;

	void HandleLevelStart() override {}
	bool WantsToDraw() override;
	void ThinkSelection() override;
	void ShowSelectionMenu() override;
	void CloseSelectionMenu() override;
	void StepForward() override;
	void StepBackward() override;
	C_BaseCombatWeapon *WeaponAtPosition(int bucket, int position) override;
	void PickBucket(int slot) override;
	C_BaseCombatWeapon *HighlightedWeapon() override;
	virtual void SetHighlightedWeapon(C_BaseCombatWeapon *weapon);

	// The selectable weapon with the smallest (bucket, position) above the
	// given key and below (6, 20); on equal keys the earlier inventory slot.
	C_BaseCombatWeapon *NextInOrder(int bucket, int position);
	// The selectable weapon with the greatest key below the given one and
	// above (-1, -1); on equal keys the earlier inventory slot.
	C_BaseCombatWeapon *PreviousInOrder(int bucket, int position);
	// Fast switch: the next selectable weapon in the bucket after the active
	// one, written straight into the next command.
	void QuickSwitchInBucket(int bucket);

	bool IsFading() const { return m_bFading; }

	// Layout variables (animatable; the layout file sets them).
	vgui::FontId m_hNumberFont = 0;
	vgui::FontId m_hTextFont = 0;
	float m_flSmallBoxSize = 32.0f;
	float m_flLargeBoxWide = 108.0f;
	float m_flLargeBoxTall = 72.0f;
	float m_flBoxGap = 12.0f;
	float m_flSelectionNumberXPos = 4.0f;
	float m_flSelectionNumberYPos = 4.0f;
	float m_flTextYPos = 54.0f;
	float m_flAlphaOverride = 255.0f;
	float m_flSelectionAlphaOverride = 255.0f;
	Color m_TextColor = Color(0, 0, 0, 0);
	Color m_NumberColor = Color(0, 0, 0, 0);
	Color m_EmptyBoxColor = Color(0, 0, 0, 0);
	Color m_BoxColor = Color(0, 0, 0, 0);
	Color m_SelectedBoxColor = Color(0, 0, 0, 0);
	float m_flWeaponPickupGrowTime = 0.1f;
	float m_flTextScan = 1.0f;

private:
	// A box in the colour at alpha / 255, with the digit unless it is below 0.
	void DrawSlotBox(int x, int y, int wide, int tall, Color colour, float alpha, int digit);
	// The highlighted weapon's name, centred in its box.
	void DrawWeaponName(C_BaseCombatWeapon *weapon, int x, int y, int wide);
	void PlaySequence(const char *name);
	// StepForward and StepBackward: the next or previous weapon in order
	// from the highlighted (menu shown) or active weapon, wrapping around.
	void StepInOrder(bool forward);

	bool m_bFading = false;
};
