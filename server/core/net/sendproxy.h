// Send-proxy helpers: the property builders the whole server uses for
// recurring kinds of networked field, the send proxies behind them, and the
// table proxy that sends a sub-table only to the entity's team. The wire
// values are what the client's receive tables decode:
//
//   entity handle   21 bits: entry index in the low 11, the low 10 bits of
//                   the serial above them; 0x1FFFFF for no entity
//   colour          b0 << 24 | b1 << 16 | b2 << 8 | b3 of the field's bytes
//   value + 1       a 32-bit or signed 16-bit field plus one (-1 goes as 0)
//   predictable id  its raw 32-bit value
//   pooled string   its text ("" for none)
//
// "m_clrRender" keeps the integer builder's default proxy (red in the low
// byte), which the client's table reads; the colour proxy serves the fields
// that name it.
#pragma once

#include "game/sendtable.h"

// The builders (each fills a property through the general builders).
SendProp MakeSendPropIntPlusOne(const char *name, int offset, int fieldSize, int bits, SendVarProxyFn proxy);
SendProp MakeSendPropTimeValue(const char *name, int offset, int fieldSize = 4);
SendProp MakeSendPropPredictableId(const char *name, int offset, int fieldSize = 4);
SendProp MakeSendPropPooledString(const char *name, int offset);

void SendProxyColorToInt(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
void SendProxyIntAddOne(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
void SendProxyShortAddOne(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
void SendProxyPredictableIdToInt(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
void SendProxyPooledStringToText(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
// The float unchanged (time values).
void SendProxyTimeValue(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);

// The sub-table goes to the players of the entity's team only; nowhere
// (null) for an entity without a team object.
const void *SendProxyOnlyToOwnTeam(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);
