// The broadcast relay's spectator camera as the input reaches it: every built
// user command passes its free-movement hook. It stands in for the camera
// until that is built: the hook is a frame call in the call journal.
#pragma once

class CUserCmd;

class C_HLTVCamera
{
public:
	virtual ~C_HLTVCamera() = default;
	virtual void ApplyCommand(CUserCmd *cmd);
};

// The one camera.
C_HLTVCamera *GetBroadcastCamera();
