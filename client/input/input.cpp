#include "client/input/input.h"

#include "client/core/calljournal.h"

namespace
{
CInput s_Input;
}
CInput *input = &s_Input;

void CInput::InitInput()
{
	CallJournal_Record("CInput::InitInput");
}

void CInput::ShutdownInput()
{
	CallJournal_Record("CInput::ShutdownInput");
}

void CInput::UpdateThirdPersonCamera()
{
	CallJournal_RecordFrame("CInput::UpdateThirdPersonCamera");
}

void CInput::OnLevelStart()
{
	CallJournal_Record("CInput::OnLevelStart");
}

void StopAllRumble()
{
	CallJournal_Record("StopAllRumble");
}

void CInput::BuildCommand(int sequenceNumber, float inputSampleTime, bool active)
{
	CallJournal_RecordFrame("CInput::BuildCommand");
}

void CInput::SampleMouseExtra(float frameTime, bool active)
{
	CallJournal_RecordFrame("CInput::SampleMouseExtra");
}
