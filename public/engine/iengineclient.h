// The engine's services to the client library ("VEngineClient012").
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

#define VENGINE_CLIENT_INTERFACE_VERSION "VEngineClient012"

// What the engine tells the client about a connected player.
struct EnginePlayerInfo
{
	char m_szName[32];   // terminated
	int32 m_nUserID;     // the server's user id
};

class IEngineClient
{
public:
	// The player of a client index (1 .. maximum clients); false when the
	// slot holds no player.
	virtual bool GetPlayerInfo(int clientIndex, EnginePlayerInfo *info) = 0;
	// The arguments of the console command being run: their count (the
	// command's name included) and each one ("" past the last).
	virtual int Cmd_Argc() = 0;
	virtual const char *Cmd_Argv(int index) = 0;
	// Queues console text to run as the client's (a command line).
	virtual void ClientCmd(const char *text) = 0;
	// Fires the client events the engine has queued (once a frame).
	virtual void FireEvents() = 0;

	// The angles the local client looks along (pitch, yaw, roll in degrees):
	// input turns them, user commands carry them, and the server may force
	// them (its player's fix-angle mode).
	virtual void GetViewAngles(QAngle &angles) { angles.Init(0.0f, 0.0f, 0.0f); }
	virtual void SetViewAngles(const QAngle &angles) {}
	// The entity index of the local client's player (its client index); 0
	// when there is none.
	virtual int GetLocalPlayer() { return 0; }
	// Sends a console command to the server as the local client's (one line,
	// "\n" ended); reliable ones always arrive.
	virtual void ServerCmd(const char *text, bool reliable) {}

protected:
	~IEngineClient() = default;
};
