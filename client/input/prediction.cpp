#include "client/input/prediction.h"

#include "client/core/calljournal.h"

namespace
{
CPrediction s_Prediction;
}
CPrediction *prediction = &s_Prediction;

void CPrediction::AfterEntityPacket()
{
	CallJournal_RecordFrame("CPrediction::AfterEntityPacket");
}
