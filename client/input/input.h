// The client's input object, as the client entry starts and stops it. It
// stands in for the input code until that is built: its start and stop are
// recorded in the call journal.
#pragma once

class CInput
{
public:
	virtual ~CInput() = default;
	virtual void InitInput();
	virtual void ShutdownInput();
	virtual void OnLevelStart();
	// Moves the third-person camera for the frame.
	virtual void UpdateThirdPersonCamera();
};

// The client's input object.
extern CInput *input;

// Stops every controller rumble (level unload).
void StopAllRumble();
