/*
 * Turns particular kinds of field into their wire values and builds the properties that use these
 * conversions. Each builder passes its proxy to a general builder, and the proxy later reads the
 * field through the data pointer and fills the output value. SendProxyOnlyToOwnTeam instead
 * chooses who receives a sub-table.
 */
#include "server/core/net/sendproxy.h"

#include <cstring>

#include "server/core/entity/baseentity.h"
#include "game_shared/entity/predictableid.h"
#include "server/core/net/sendtable.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"

namespace
{
// The length of a pooled string's text on the wire.
constexpr int kPooledStringBufferLength = 512;

// Constructing the entry links the proxy into the list that g_SendProxyTable hands to the engine.
RecipientProxyEntry s_OnlyToOwnTeamProxy(SendProxyOnlyToOwnTeam);
} // namespace

SendProp MakeSendPropIntPlusOne(const char *name, int offset, int fieldSize, int bits, SendVarProxyFn proxy)
{
	// The proxy does the adding and must match the field's width: SendProxyIntAddOne reads 4
	// bytes, SendProxyShortAddOne 2. With a null proxy the value would go out unshifted.
	return MakeSendPropInteger(name, offset, fieldSize, bits, SPROP_UNSIGNED, proxy);
}

SendProp MakeSendPropTimeValue(const char *name, int offset, int fieldSize)
{
	// The bit count of -1 does not last: MakeSendPropFloat sets it to 0 for an unscaled float.
	return MakeSendPropFloat(name, offset, fieldSize, -1, SPROP_NOSCALE, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE,
		SendProxyTimeValue);
}

SendProp MakeSendPropPredictableId(const char *name, int offset, int fieldSize)
{
	return MakeSendPropInteger(name, offset, fieldSize, 31, SPROP_UNSIGNED, SendProxyPredictableIdToInt);
}

SendProp MakeSendPropPooledString(const char *name, int offset)
{
	return MakeSendPropString(name, offset, kPooledStringBufferLength, 0, SendProxyPooledStringToText);
}

void SendProxyColorToInt(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	const uint8 *bytes = static_cast<const uint8 *>(data);
	// Built by shifts, so the result does not depend on the machine's byte order: bytes 255, 128,
	// 0, 255 give 0xFF8000FF.
	const uint32 value = (static_cast<uint32>(bytes[0]) << 24) | (static_cast<uint32>(bytes[1]) << 16) |
						 (static_cast<uint32>(bytes[2]) << 8) | bytes[3];
	out->m_Int = static_cast<int32>(value);
}

void SendProxyIntAddOne(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	int32 value;
	memcpy(&value, data, sizeof(value));
	// Added as unsigned because 2147483647 + 1 would overflow a signed integer.
	out->m_Int = static_cast<int32>(static_cast<uint32>(value) + 1u);
}

void SendProxyShortAddOne(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	int16 value;
	memcpy(&value, data, sizeof(value));
	out->m_Int = value + 1;
}

void SendProxyPredictableIdToInt(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	out->m_Int = data ? static_cast<int32>(static_cast<const CPredictableEntityId *>(data)->GetRaw()) : 0;
}

void SendProxyPooledStringToText(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	const string_t text = *static_cast<const string_t *>(data);
	out->m_pString = text ? text : "";
}

void SendProxyTimeValue(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	memcpy(&out->m_Float, data, sizeof(float));
}

const void *SendProxyOnlyToOwnTeam(const SendProp *, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int)
{
	// The cast holds only where the property sits in a table whose structure base is the entity
	// itself.
	const CBaseEntity *entity = static_cast<const CBaseEntity *>(structBase);
	CTeam *team = entity ? entity->TeamEntity() : nullptr;
	if (!team)
		return nullptr;
	recipients->ClearAllRecipients();
	for (int i = 0; i < team->GetNumPlayers(); ++i)
	{
		CBasePlayer *player = team->PlayerAt(i);
		// Recipients count from 0, entity indices of players from 1.
		if (player)
			recipients->SetRecipient(player->EntityIndex() - 1);
	}
	return data;
}
