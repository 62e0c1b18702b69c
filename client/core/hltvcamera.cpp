#include "client/core/hltvcamera.h"

#include "client/core/calljournal.h"

void C_HLTVCamera::ApplyCommand(CUserCmd *cmd)
{
	CallJournal_RecordFrame("C_HLTVCamera::ApplyCommand");
}

C_HLTVCamera *GetBroadcastCamera()
{
	static C_HLTVCamera s_Camera;
	return &s_Camera;
}
