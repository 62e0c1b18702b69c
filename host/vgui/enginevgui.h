// The host's panel hooks ("VEngineVGui001"), handed to both libraries.
#pragma once

#include "engine/ienginevgui.h"
#include "host/core/hostapi.h"

// Panel hooks: the engine's root panels, one per kind 0..PANEL_KIND_COUNT-1
// (kind 2 holds the client library's panels, kind 5 the server library's).
class HOST_API CHostEngineVGui final : public IEngineVGui
{
public:
	static constexpr int PANEL_KIND_COUNT = 7;

	// A non-zero handle per existing kind; 0 for any other kind.
	uintp GetPanel(int kind) override;
};
