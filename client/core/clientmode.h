// The client mode: the object through which the client library decides how
// the game is shown and controlled (viewport, key routing, view adjustment,
// drawing policies, server-driven menus, player and server notices in
// chat). One mode is active, reached through ActiveClientMode; the game's mode
// derives from ClientModeShared.
//
// Keys (HandleKeyInput answers 0 to swallow a key, 1 to pass it on): with
// the console shown every key passes; "messagemode"/"say" and
// "messagemode2"/"say_team" open chat on key down and are swallowed on both
// edges; a spectator's (observer mode above 1) "+duck", "+attack",
// "+attack2" and "+jump" show "specmenu" or run "spec_next", "spec_prev",
// "spec_mode"; then the weapon selection and the active weapon decide.
//
// "VGUIMenu" message: the panel name (at most 2048 bytes with its
// terminator), a show byte, a pair count byte, then that many key/value
// texts (each at most 255 bytes). An unknown panel stops the reading after
// the show byte.
//
// Game events the mode listens to on the client: "player_connect",
// "player_disconnect", "player_team", "server_cvar", "player_changename",
// "game_round_restart"; each prints its chat line or resets the client's
// level state.
#pragma once

#include "engine/igameevents.h"
#include "engine/vgui/vguitypes.h"

class CBaseViewport;
class CBitReader;
class C_BaseEntity;
namespace vgui
{
class AnimationController;
class Panel;
}
class CHudChat;
class CHudWeaponSelection;
class CUserCmd;
struct CViewSetupRecord;

class IClientMode
{
public:
	virtual ~IClientMode() = default;
	// Deletes the viewport, then the mode itself (a mode made with new).
	virtual void DestroyAndFree() = 0;
	virtual void SetUpViewport() = 0;
	virtual void Initialize() = 0;
	virtual void DestroyViewport() = 0;
	virtual void ShutDownMode() = 0;
	virtual void EnableMode() = 0;
	virtual void DisableMode() = 0;
	virtual void LayoutViewport() = 0;
	virtual CBaseViewport *GetViewportPanel() = 0;
	// The viewport's animation controller; null without one.
	virtual vgui::AnimationController *GetViewportAnimator() = 0;
	virtual void AdjustView(CViewSetupRecord &view) = 0;
	// 0 swallows the key, 1 lets the engine process it.
	virtual int HandleKeyInput(int down, int keyNumber, const char *binding) = 0;
	virtual void OpenChatInput(int mode) = 0;
	// The chat's input line while it is shown; null otherwise.
	virtual vgui::Panel *GetChatPanel() = 0;
	// The active weapon may change the mouse's movement.
	virtual void AdjustMouseInput(float &x, float &y) = 0;
	// Lets the local player adjust a command being built.
	virtual void BuildMove(float frameTime, CUserCmd *cmd) = 0;
	virtual void OnLevelInit(const char *mapName) = 0;
	virtual void OnLevelShutdown() = 0;
	virtual void UpdateMode() = 0;
	// Once a frame: the HUD's button bits while input is active, then the
	// HUD's visibility pass.
	virtual void ProcessHudInput(bool active) = 0;
	virtual const char *GetModeName() = 0;
	virtual void ReloadClientScheme() = 0;
	// The in-game panel input context: a panel joins it and it becomes the
	// active one; leaving activates the default context (-1).
	virtual void EnterInGameVGuiContext(vgui::EnginePanel panel) = 0;
	virtual void LeaveInGameVGuiContext() = 0;
	// The view renderer's hooks and policies: whether the view model is
	// drawn, the engine's viewport rectangle, before and after the main
	// view, after the HUD's panels, the view model's field of view.
	virtual bool AllowsViewModelDraw() = 0;
	// Whether weapons may draw their crosshair (the base mode: always).
	virtual bool AllowsCrosshairDraw() { return true; }
	// Whether the world may be fogged and detail props drawn (the base
	// mode: both).
	virtual bool AllowsFog() { return true; }
	virtual bool AllowsDetailObjects() { return true; }
	// Whether particle effects may draw (the base mode: always).
	virtual bool AllowsParticles() { return true; }
	// Whether an entity may be drawn (the base mode: every one).
	virtual bool AllowsEntityDraw(C_BaseEntity *entity) { return true; }
	// Whether the entity may be drawn as the local player: any entity but
	// the engine's view entity; the view entity only in third person.
	virtual bool AllowsLocalPlayerDraw(C_BaseEntity *entity) = 0;
	// Whether a demo may record the message (the base mode: always).
	virtual bool AllowsDemoRecording(const void *message, int length) { return true; }
	virtual void AdjustEngineViewportRect(int &x, int &y, int &width, int &height) = 0;
	virtual void BeforeRender(CViewSetupRecord *view) = 0;
	virtual void AfterRender() = 0;
	virtual void AfterRenderVGui() = 0;
	virtual float GetViewModelFov() = 0;
};

class ClientModeShared : public IClientMode, public IGameEventListener2
{
public:
	void DestroyAndFree() override;
	// Nothing: the game's mode creates its viewport.
	void SetUpViewport() override {}
	void Initialize() override;
	void DestroyViewport() override;
	void ShutDownMode() override;
	void EnableMode() override;
	void DisableMode() override;
	void LayoutViewport() override;
	CBaseViewport *GetViewportPanel() override { return m_pViewport; }
	vgui::AnimationController *GetViewportAnimator() override;
	void AdjustView(CViewSetupRecord &view) override;
	int HandleKeyInput(int down, int keyNumber, const char *binding) override;
	void OpenChatInput(int mode) override;
	vgui::Panel *GetChatPanel() override;
	bool AllowsLocalPlayerDraw(C_BaseEntity *entity) override;
	// The local player's active weapon may change the mouse's movement.
	void AdjustMouseInput(float &x, float &y) override;
	void BuildMove(float frameTime, CUserCmd *cmd) override;
	void OnLevelInit(const char *mapName) override;
	void OnLevelShutdown() override;
	void UpdateMode() override;
	void ProcessHudInput(bool active) override;
	const char *GetModeName() override { return "ClientModeShared"; }
	void ReloadClientScheme() override;
	void EnterInGameVGuiContext(vgui::EnginePanel panel) override;
	void LeaveInGameVGuiContext() override;
	bool AllowsViewModelDraw() override { return true; }
	void AdjustEngineViewportRect(int &x, int &y, int &width, int &height) override {}
	void BeforeRender(CViewSetupRecord *view) override {}
	// Every particle effect notes whether it was drawn this frame.
	void AfterRender() override;
	void AfterRenderVGui() override {}
	// "viewmodel_fov".
	float GetViewModelFov() override;
	// The library's in-game input context (-1: none). A level start makes
	// it once; a level's end destroys it.
	static int InGameInputContext();

	void FireGameEvent(IGameEvent *event) override;

	// The "VGUIMenu" user-message hook.
	static void HandleVGuiMenuMessage(CBitReader &message);

	bool IsEnabled() const { return m_bEnabled; }
	CHudChat *ChatElement() const { return m_pChatElement; }
	CHudWeaponSelection *WeaponSelectionElement() const { return m_pWeaponSelection; }
	int RootWidth() const { return m_nRootWidth; }
	int RootHeight() const { return m_nRootHeight; }

protected:
	CBaseViewport *m_pViewport = nullptr;
	CHudChat *m_pChatElement = nullptr;
	int m_CursorNone = 0;
	CHudWeaponSelection *m_pWeaponSelection = nullptr;
	int m_nRootWidth = -1;
	int m_nRootHeight = -1;

private:
	bool m_bEnabled = false;
};

// The active mode (null until the game's mode manager makes one).
extern IClientMode *ActiveClientMode;
