/*
 * Keeps one shared pointer to the engine's bit writer: the two Begin functions set it, the write
 * functions append through it and FinishUserMessage clears it. A sender opens a message, writes
 * its fields and finishes it. The writers add no field names or types, so the order and bit widths
 * of the calls are the format the client has to match. User and entity messages share the pointer,
 * so messages cannot be nested: opening a second one replaces the writer of the first.
 */
#include "server/core/net/usermessages.h"

#include "engine/basehandle.h"
#include "engine/iengineserver.h"
#include "game/iserverentity.h"
#include "game_shared/core/usermessages.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

namespace
{
// The engine's writer of the message being written; null when none is open.
CBitWriter *g_pMsgBuffer = nullptr;

// The open message's writer; stops the server with the writer's own error
// when none is open.
CBitWriter *ActiveMessage(const char *errorText)
{
	if (!g_pMsgBuffer)
		Error("%s", errorText);
	return g_pMsgBuffer;
}
} // namespace

CBitWriter *UserMessageBegin(IRecipientFilter &filter, const char *messageName)
{
	Assert(messageName);
	// A missing registry gives the same -1 as an unknown name, so both end in the error below and
	// the engine is not asked to open a message of an invalid type.
	int messageType = g_pUserMessageRegistry ? g_pUserMessageRegistry->FindUserMessageIndex(messageName) : -1;
	if (messageType == -1)
	{
		Error("UserMessageBegin:  Unregistered message '%s'\n", messageName ? messageName : "");
		return nullptr;
	}
	g_pMsgBuffer = engine->UserMessageBegin(&filter, messageType);
	return g_pMsgBuffer;
}

CBitWriter *BeginEntityMessage(CBaseEntity *entity, bool reliable)
{
	Assert(entity);
	g_pMsgBuffer = engine->EntityMessageBegin(entity->EntityIndex(), entity->GetNetworkClass(), reliable);
	return g_pMsgBuffer;
}

void FinishUserMessage()
{
	// The engine ends the message first; clearing the pointer then makes a late write stop in
	// ActiveMessage instead of reaching the writer of an ended message.
	engine->MessageEnd();
	g_pMsgBuffer = nullptr;
}

CBitWriter *CurrentUserMessage()
{
	return g_pMsgBuffer;
}

void WRITE_BYTE(int value)
{
	CBitWriter *message = ActiveMessage("WRITE_BYTE called with no active message\n");
	AssertMsg(value >= 0 && value <= 0xFF, "WRITE_BYTE value out of range");
	message->WriteUBits(static_cast<uint32>(value), 8);
}

void WRITE_CHAR(int value)
{
	ActiveMessage("WRITE_CHAR called with no active message\n")->WriteSBits(value, 8);
}

void WRITE_SHORT(int value)
{
	ActiveMessage("WRITE_SHORT called with no active message\n")->WriteSBits(value, 16);
}

void WRITE_WORD(int value)
{
	CBitWriter *message = ActiveMessage("WRITE_WORD called with no active message\n");
	AssertMsg(value >= 0 && value <= 0xFFFF, "WRITE_WORD value out of range");
	message->WriteUBits(static_cast<uint32>(value), 16);
}

void WriteLong(int value)
{
	ActiveMessage("WriteLong called with no active message\n")->WriteSBits(value, 32);
}

void WriteFloat(float value)
{
	ActiveMessage("WriteFloat called with no active message\n")->WriteFloat(value);
}

void WriteAngle(float degrees)
{
	ActiveMessage("WriteAngle called with no active message\n")->WriteAngle(degrees, 8);
}

void WriteCoord(float value)
{
	ActiveMessage("WriteCoord called with no active message\n")->WriteCoord(value);
}

void WriteVec3Coord(const Vector &value)
{
	ActiveMessage("WriteVec3Coord called with no active message\n")->WriteCoordVector(value);
}

void WriteVec3Normal(const Vector &value)
{
	ActiveMessage("WriteVec3Normal called with no active message\n")->WriteNormalVector(value);
}

void WriteAngles(const QAngle &angles)
{
	CBitWriter *message = ActiveMessage("WriteAngles called with no active message\n");
	message->WriteCoordVector(Vector(angles.x, angles.y, angles.z));
}

void WriteString(const char *text)
{
	ActiveMessage("WriteString called with no active message\n")->WriteText(text);
}

void WriteEntity(int entityIndex)
{
	ActiveMessage("WriteEntity called with no active message\n")->WriteSBits(entityIndex, 16);
}

void WriteUBitLong(unsigned int value, int bitCount)
{
	CBitWriter *message = ActiveMessage("WriteUBitLong called with no active message\n");
	// The width is tested first because shifting a 32-bit 1 by 32 is undefined. With bitCount 5
	// the limit is 1 << 5, so 31 passes and 32 does not.
	AssertMsg(bitCount >= 32 || value < (1u << bitCount), "WriteUBitLong value out of range");
	message->WriteUBits(value, bitCount);
}

void WriteSBitLong(int value, int bitCount)
{
	ActiveMessage("WriteSBitLong called with no active message\n")->WriteSBits(value, bitCount);
}

void WriteBits(const void *data, int bitCount)
{
	ActiveMessage("WriteBits called with no active message\n")->WriteBits(data, bitCount);
}

void WriteBool(bool value)
{
	CBitWriter *message = ActiveMessage("WriteBool called with no active message\n");
	// One bit straight into the writer's memory.
	if (message->m_iCurBit < 0 || static_cast<int64>(message->m_iCurBit) + 1 > message->m_nDataBits)
		message->SetOverflowFlag();
	// The flag may also come from an earlier write: once overflowed, the writer takes no more bits
	// here and its position stays put.
	if (message->IsOverflowed())
		return;
	// Bits fill a byte from the lowest up: at m_iCurBit 13 the byte is 13 >> 3 = 1 and the mask 1
	// << 5 = 0x20. A false value clears its bit explicitly, so the result does not depend on what
	// the memory held.
	uint8 &byte = message->m_pData[message->m_iCurBit >> 3];
	const uint8 mask = static_cast<uint8>(1u << (message->m_iCurBit & 7));
	if (value)
		byte |= mask;
	else
		byte &= static_cast<uint8>(~mask);
	message->m_iCurBit++;
}

void WriteEHandle(const IHandleEntity *entity)
{
	CBitWriter *message = ActiveMessage("WriteEHandle called with no active message\n");
	uint32 value = 0x1FFFFF;
	if (entity)
	{
		const uint32 handle = entity->GetEntityHandle().ToInt();
		// Moves the serial number from bit 12 down to bit 11. Handle 0x5003 (entry 3, serial 5)
		// becomes 3 | (5 << 11) = 0x2803. An entry index of 2048 or more would spill into the
		// lowest serial bit.
		value = (handle & 0xFFF) | (((handle >> 12) & 0x3FF) << 11);
	}
	message->WriteSBits(static_cast<int32>(value), 32);
}
