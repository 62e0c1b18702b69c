// The client mode: the object through which the client library decides how
// the game is shown and controlled (viewport, key routing, view adjustment,
// drawing policies). One mode is active, reached through g_pClientMode; the
// game's mode derives from ClientModeShared.
//
// What is here is the mode's life around library start-up and shutdown:
// creating the viewport, initialising, enabling, disabling and shutting the
// mode down. Each records itself in the call journal (calljournal.h); the
// viewport, the HUD layout, game events and key routing come with the
// client's panels and HUD. Of the input's two calls, key filtering lets every
// key through and command building hands each command to the local player.
#pragma once

class CUserCmd;

class IClientMode
{
public:
	virtual ~IClientMode() = default;
	virtual void SetUpViewport() = 0;
	virtual void Initialize() = 0;
	virtual void ShutDownMode() = 0;
	virtual void EnableMode() = 0;
	virtual void DisableMode() = 0;
	// 0 swallows the key, 1 lets the engine process it.
	virtual int HandleKeyInput(int down, int keyNumber, const char *binding) = 0;
	// Lets the local player adjust a command being built.
	virtual void BuildMove(float frameTime, CUserCmd *cmd) = 0;
};

class ClientModeShared : public IClientMode
{
public:
	// Nothing: the game's mode creates its viewport.
	void SetUpViewport() override {}
	void Initialize() override;
	void ShutDownMode() override;
	void EnableMode() override;
	void DisableMode() override;
	// Every key passes (the console, chat, spectator keys and the weapon
	// come with the HUD and the client's weapons).
	int HandleKeyInput(int down, int keyNumber, const char *binding) override { return 1; }
	void BuildMove(float frameTime, CUserCmd *cmd) override;

	bool IsEnabled() const { return m_bEnabled; }

private:
	bool m_bEnabled = false;
};

// The active mode (null until the game's mode manager makes one).
extern IClientMode *g_pClientMode;
