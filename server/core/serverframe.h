// The server tick: what CServerGameDLL::RunFrame does once per tick and
// CServerGameDLL::BeforeClientUpdate before the engine sends the clients
// their updates, in a fixed order (the two slots are defined in
// serverframe.cpp).
//
// RunFrame does nothing while a saved game is being restored. With
// "sv_alternateticks" on and one client slot, every other call simulates a
// doubled frame time and the call between only refreshes the players'
// client data, so simulated time still advances at the normal rate.
// Otherwise, in order: the deferred delete list is emptied, the game
// systems' before-think hook, the game's frame start, the navigation mesh
// and the statistics upload, entity thinking and movement, the game systems'
// after-think hook (where the physics step runs), the event queue, the
// delete list again, the players' client data, the game rules' end of
// frame, the optional trace report and the due timed events.
//
// Engine server thread only.
#pragma once

#include "tier1/convar.h"

class CBaseEntity;
class CBaseAnimating;
class IPhysicsObject;

extern ConVar sv_alternateticks;
extern ConVar trace_report;
extern ConVar sv_showhitboxes;
extern ConVar sv_massreport;

// True exactly when the engine has one client slot and "sv_alternateticks"
// is not 0.
bool IsSimulatingOnAlternateTicks();
// Every player of client slots 1 .. maximum clients updates its client data.
void UpdateAllClientData();
// The debug drawing that runs before the clients are updated.
void DrawAllDebugOverlays();
// Whether the next RunFrame call only refreshes client data (the call after a
// doubled frame).
bool ServerFrame_SkipsNextFrame();

// Services of the game logic, player, developer-tool, physics, map-entity
// and animation code that the frame calls; each installs its entries when it
// starts. An entry that is not installed skips its step, as a missing object
// (no game rules, no debug player) does.
struct ServerFrameServices
{
	// A player refreshes its per-client networked data.
	void (*m_pfnUpdateClientData)(CBaseEntity *player);

	// The mass of a physics object, and an everyday object of comparable mass.
	float (*m_pfnPhysicsObjectMass)(IPhysicsObject *object);
	const char *(*m_pfnPhysicsMassComparison)(float mass);
	// The map's message entities draw their texts.
	void (*m_pfnDrawMessageEntities)();
};
extern ServerFrameServices g_ServerFrameServices;
