// The game's client mode manager and its client mode, as the client entry
// starts them. The manager's start makes ClientModeZYRNormal the client mode;
// the mode creates the game's viewport. They stand in for the game's client
// logic until it is built, recording their calls in the call journal.
#pragma once

#include "client/core/clientmode.h"

class IVModeManager
{
public:
	virtual ~IVModeManager() = default;
	// Makes the game's mode the client mode.
	virtual void Init() = 0;
	virtual void SwitchMode(bool commander, bool force) = 0;
	// A level starts (map name); a level ends.
	virtual void LevelInit(const char *mapName) = 0;
	virtual void LevelShutdown() = 0;
};

class CZYRModeManager final : public IVModeManager
{
public:
	void Init() override;
	void SwitchMode(bool commander, bool force) override {}
	// The client mode's level start and end.
	void LevelInit(const char *mapName) override;
	void LevelShutdown() override;
};

class ClientModeZYRNormal final : public ClientModeShared
{
public:
	// Creates the game's viewport.
	void SetUpViewport() override;
	const char *GetModeName() override { return "ClientModeZYRNormal"; }
};

// The game's mode manager.
extern IVModeManager *modemanager;
