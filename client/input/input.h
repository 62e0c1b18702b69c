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
	// The user command of a sequence number, and the mouse sampled between
	// commands (frame calls in the call journal until input is built).
	virtual void BuildCommand(int sequenceNumber, float inputSampleTime, bool active);
	virtual void SampleMouseExtra(float frameTime, bool active);
	// Moves the third-person camera for the frame.
	virtual void UpdateThirdPersonCamera();
};

// The client's input object.
extern CInput *input;

// Stops every controller rumble (level unload).
void StopAllRumble();
