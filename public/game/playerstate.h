// The player's state block: a record embedded in every player entity that
// the engine reaches through IServerGameClients::GetPlayerStateBlock. Both
// sides read and write it: the server library keeps the view angles and
// asks for them to be forced onto the client (fix-angle mode 1 sets them,
// 2 adds the relative change); the engine hands the forced angles to the
// client with its next update and then sets the mode back to none.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

// Fix-angle modes of the player's state block.
enum
{
	FIXANGLE_NONE = 0,
	FIXANGLE_ABSOLUTE = 1,
	FIXANGLE_RELATIVE = 2,
};

class CPlayerState
{
public:
	virtual const char *GetStateClassName() const { return "CPlayerState"; }
	virtual ~CPlayerState() = default;

	bool deadflag = false;
	QAngle v_angle{0.0f, 0.0f, 0.0f};   // view angles
	int32 fixangle = FIXANGLE_ABSOLUTE; // FIXANGLE_*
	QAngle anglechange{0.0f, 0.0f, 0.0f}; // relative angle change (fix-angle mode 2)
	bool hltv = false;                  // the broadcast relay's own client
	int32 frags = 0;                    // mirrors of the counts the player information reads
	int32 deaths = 0;
};
