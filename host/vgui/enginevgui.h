// The host's panel hooks ("VEngineVGui001"), handed to both libraries.
#pragma once

#include "engine/ienginevgui.h"
#include "host/core/hostapi.h"

class CHostVGui;

// Panel hooks: the engine's root panels, one per kind 0..PANEL_KIND_COUNT-1
// (kind 2 holds the client library's panels, 3 is the tool parent, 5 the
// server library's, 6 the overlay parent), real panels of the panel system.
class HOST_API CHostEngineVGui final : public IEngineVGui
{
public:
	static constexpr int PANEL_KIND_COUNT = 7;

	explicit CHostEngineVGui(CHostVGui &system) : m_System(system) {}

	// The engine handle of a kind's root panel; 0 for any other kind.
	uintp GetPanel(int kind) override;

private:
	CHostVGui &m_System;
};
