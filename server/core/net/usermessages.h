// Writing user messages (named messages for the client library's hooks) and
// entity messages (to one entity's client-side object): open a message, write
// its fields one by one, close it. The engine owns the payload; the server
// keeps a pointer to the bit writer of the one message being written.
//
// Every writer called without an open message, and opening a user message of
// a name the registry does not know, stops the server through tier0's Error.
#pragma once

#include "tier1/vector.h"

class CBaseEntity;
class CBitWriter;
class IHandleEntity;
class IRecipientFilter;

// Opens a user message of a registered name for the filter's recipients; the
// engine's writer becomes the current message and is returned.
CBitWriter *UserMessageBegin(IRecipientFilter &filter, const char *messageName);
// Opens a message to the entity's client-side object (its edict index and
// network class); the engine's writer becomes the current message.
CBitWriter *BeginEntityMessage(CBaseEntity *entity, bool reliable);
// Ends the current message through the engine; no message is open afterwards.
void FinishUserMessage();
// The writer of the open message, null when none is open.
CBitWriter *CurrentUserMessage();

void WRITE_BYTE(int value);       // unsigned 8 bits (0..255)
void WRITE_CHAR(int value);       // signed 8 bits
void WRITE_SHORT(int value);      // signed 16 bits
void WRITE_WORD(int value);       // unsigned 16 bits (0..65535)
void WriteLong(int value);        // signed 32 bits
void WriteFloat(float value);     // the float's 32 raw bits
void WriteAngle(float degrees);   // an angle in 8 bits
void WriteCoord(float value);     // one world coordinate
void WriteVec3Coord(const Vector &value);
void WriteVec3Normal(const Vector &value);
void WriteAngles(const QAngle &angles); // the three angles as a coordinate vector
void WriteString(const char *text);      // zero-terminated
void WriteEntity(int entityIndex);       // signed 16 bits
void WriteUBitLong(unsigned int value, int bitCount);
void WriteSBitLong(int value, int bitCount);
void WriteBits(const void *data, int bitCount);
void WriteBool(bool value);              // one bit
// An entity's handle in 32 bits: its entry index in the low 11 bits and the
// low 10 bits of its serial number above them; 0x1FFFFF for none. Only
// networked entities (entry index below 2048) can be encoded.
void WriteEHandle(const IHandleEntity *entity);
