// vgui_screen and vgui_screen_team (CVGuiScreen): a flat rectangle in the
// world on which the clients draw a named panel. The server places the
// rectangle ("width", "height"), keeps its flags (0x1 active, 0x2 only for
// teammates, 0x4 on the view model) and the overlay material, and sends it
// as "DT_VGuiScreen". Inputs "SetActive" and "SetInactive".
//
// The panel itself is the clients' business: the server keeps its name in
// the level's "VguiScreen" string table ("panelname"; saved as the name).
//
// zyr_vguiscreen (CZYRVGuiScreen): the game's screen, this class under its
// own classname.
#pragma once

#include "game_shared/entity/vguiscreenflags.h"
#include "server/core/entity/baseentity.h"
#include "server/core/net/sendtable.h"

// m_nOverlayMaterial: no overlay.
#define VGUI_SCREEN_NO_OVERLAY 1023

class CVGuiScreen : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CVGuiScreen();

	const char *GetDeclaredClassName() override { return "CVGuiScreen"; }
	const char *GetNetworkClassName() override { return "CVGuiScreen"; }
	CServerClassRecord *GetNetworkClass() override;
	// "angles" turns the screen's own basis (face +z, up +y, right +x) into
	// the entity's; the key name is cut at its first '#'.
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Active, not solid, an oriented box of its size; no damage, no target.
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;
	// With a move parent: sent where clients see it; else the base rule.
	int RecomputeTransmitState() override;

	// Both sizes, and the box (0, 0, -0.1)-(0, 0, 0.1) stretched by them.
	void SetActualSize(float width, float height);
	// The name's index in the "VguiScreen" table, and back.
	void SetPanelName(const char *name);
	const char *GetPanelName() const;
	// The overlay's index in the engine's material table (1023 for none).
	void SetOverlayMaterial(const char *name);
	void SetAttachmentIndex(int index);
	void SetActive(bool active) { SetFlag(VGUI_SCREEN_ACTIVE, active); }
	bool IsActive() const { return (m_fScreenFlags & VGUI_SCREEN_ACTIVE) != 0; }
	void SetVisibleOnlyToTeammates(bool only) { SetFlag(VGUI_SCREEN_VISIBLE_TO_TEAMMATES, only); }
	bool IsVisibleOnlyToTeammates() const { return (m_fScreenFlags & VGUI_SCREEN_VISIBLE_TO_TEAMMATES) != 0; }
	void SetAttachedToViewModel(bool attached) { SetFlag(VGUI_SCREEN_ATTACHED_TO_VIEWMODEL, attached); }
	bool IsAttachedToViewModel() const { return (m_fScreenFlags & VGUI_SCREEN_ATTACHED_TO_VIEWMODEL) != 0; }
	// True unless only teammates see it and its owner's team differs from
	// the team (a team of 0 or less sees it).
	bool IsVisibleToTeam(int team);

	void InputSetActive(inputdata_t &data) { SetActive(true); }
	void InputSetInactive(inputdata_t &data) { SetActive(false); }

	// Fields, in declaration order.
	string_t m_strOverlayMaterial = nullptr;
	float m_flWidth = 0.0f;
	float m_flHeight = 0.0f;
	int32 m_nPanelName = 0;
	int32 m_nAttachmentIndex = 0;
	int32 m_nOverlayMaterial = VGUI_SCREEN_NO_OVERLAY;
	int32 m_fScreenFlags = 0;

private:
	void SetFlag(int bit, bool on);
	void SetScreenFlags(int flags);
};

class CZYRVGuiScreen : public CVGuiScreen
{
public:
	typedef CVGuiScreen BaseClass;

	// It saves what the base screen saves, through the base's description.
	const char *GetDeclaredClassName() override { return "CZYRVGuiScreen"; }
	void ActivateOnLevelStart() override { BaseClass::ActivateOnLevelStart(); }
};

DECLARE_SEND_TABLE(DT_VGuiScreen)

// A screen of the classname at the world origin, showing the panel, riding
// bone-merged on the entity to attach to, owned by the owner, at the
// attachment (set after the spawn, which clears it); null when the class
// makes no screen.
CVGuiScreen *CreateVGuiScreen(const char *classname, const char *panelName, CBaseEntity *attachTo,
	CBaseEntity *owner, int attachmentIndex);
// Removes the screen with the entity list's deferred removal; nothing for
// none.
void DestroyVGuiScreen(CVGuiScreen *screen);
