/*
 * Binds each input name to a handler that records the delivery, Kill included, except KeyInput,
 * which names the field m_iKeyInput directly and so leaves no entry in m_Received.
 */
#include "iotestentity.h"

BEGIN_DATADESC(CIoTestEntity)
	DEFINE_INPUTFUNC(FIELD_STRING, "TakeString", InputTakeString),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "TakeInteger", InputTakeInteger),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "TakeFloat", InputTakeFloat),
	DEFINE_INPUTFUNC(FIELD_VOID, "TakeVoid", InputTakeVoid),
	DEFINE_INPUTFUNC(FIELD_VECTOR, "TakeVector", InputTakeVector),
	DEFINE_INPUTFUNC(FIELD_INPUT, "TakeAnything", InputTakeAnything),
	DEFINE_INPUTFUNC(FIELD_VOID, "Kill", InputKillRecorded),
	DEFINE_INPUT(m_iKeyInput, FIELD_INTEGER, "KeyInput"),
	DEFINE_OUTPUT(m_OnFired, "OnFired"),
END_DATADESC()
