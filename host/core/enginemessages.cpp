// The host's user and entity messages: the server writes a message's payload
// into the host's bit writer between a begin and MessageEnd; the host keeps
// each ended message so that its bits can be read back.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/irecipientfilter.h"
#include "game/iservergamedll.h"
#include "game/serverclass.h"
#include "host/core/engineserver.h"
#include "host/core/journal.h"
#include "host/net/hostclients.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
// A payload's bytes as lower-case hexadecimal, two digits a byte, written
// into the buffer given (room for a whole message's payload): the journal
// copies the text, so no string of its own is needed.
constexpr size_t kHexBytesRoom = 2 * CEngineServer::MAX_MESSAGE_BYTES;
std::string_view HexBytes(const std::vector<uint8> &bytes, char (&hex)[kHexBytesRoom])
{
	static const char kHex[] = "0123456789abcdef";
	size_t length = 0;
	for (uint8 byte : bytes)
	{
		if (length + 2 > sizeof(hex))
			break;
		hex[length++] = kHex[byte >> 4];
		hex[length++] = kHex[byte & 15];
	}
	return std::string_view(hex, length);
}

// Makes the message a fresh one (as SentMessage{}) while its lists keep
// their room for the next message.
void ResetKeepingRoom(CEngineServer::SentMessage &message)
{
	message.entityMessage = false;
	message.type = 0;
	message.entityIndex = 0;
	message.serverClass = nullptr;
	message.reliable = false;
	message.recipients.clear();
	message.data.clear();
	message.bits = 0;
}

// A string of the payload, as the client reads it (at most 255 characters).
std::string ReadText(CBitReader &reader)
{
	char text[256];
	reader.ReadText(text, sizeof(text));
	return text;
}

// The same into the buffer given, for as long as the buffer is not read again.
std::string_view ReadTextInto(CBitReader &reader, char (&text)[256])
{
	reader.ReadText(text, sizeof(text));
	return text;
}

// A "TextMsg" parameter as the client takes it: one trailing line end dropped.
std::string MessageParameter(CBitReader &reader)
{
	std::string text = ReadText(reader);
	if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
		text.pop_back();
	return text;
}
} // namespace

std::string CEngineServer::ConsoleTextOfUserMessage(const std::string &name, const std::vector<uint8> &data, int bits)
{
	CBitReader reader(data.data(), static_cast<int>(data.size()), bits);
	std::string raw;
	if (name == "TextMsg")
	{
		const int destination = reader.ReadByte();
		const std::string message = ReadText(reader);
		std::string params[4];
		for (std::string &param : params)
			param = MessageParameter(reader);
		if (destination != HOST_HUD_PRINTNOTIFY && destination != HOST_HUD_PRINTCONSOLE)
			return "";
		// "%s1" .. "%s4" stand for the parameters.
		for (size_t i = 0; i < message.size(); ++i)
		{
			if (message[i] == '%' && i + 2 < message.size() && message[i + 1] == 's' && message[i + 2] >= '1' &&
				message[i + 2] <= '4')
			{
				raw += params[message[i + 2] - '1'];
				i += 2;
			}
			else
			{
				raw += message[i];
			}
		}
	}
	else if (name == "SayText")
	{
		reader.ReadByte();   // the speaker
		raw = ReadText(reader);
	}
	else
	{
		return "";
	}
	if (reader.IsOverflowed())
		return "";
	// Carriage returns end lines; other control bytes (the chat's colour
	// marks) do not print.
	std::string text;
	for (char c : raw)
	{
		if (c == '\r')
			c = '\n';
		if (static_cast<unsigned char>(c) < ' ' && c != '\n' && c != '\t')
			continue;
		text += c;
	}
	if (!text.empty() && text.back() != '\n')
		text += '\n';
	return text;
}

void CEngineServer::PrintToClientConsoles(const std::string &name, const SentMessage &message) const
{
	if (!m_pClients || message.recipients.empty())
		return;
	const std::string text = ConsoleTextOfUserMessage(name, message.data, message.bits);
	if (text.empty())
		return;
	for (int clientIndex : message.recipients)
	{
		if (!m_pClients->PrintsConsoleText(clientIndex))
			continue;
		const char *clientName = m_pClients->GetName(clientIndex);
		for (size_t start = 0; start < text.size();)
		{
			const size_t end = text.find('\n', start);
			Msg("[%s] %s\n", clientName, text.substr(start, end - start).c_str());
			start = end + 1;
		}
	}
}

void CEngineServer::DecodeUserMessage(const std::string &name, const std::vector<uint8> &data, int bits,
	CHostJournal::Entry &entry)
{
	CBitReader reader(data.data(), static_cast<int>(data.size()), bits);
	// Each text is read into the one buffer: the entry copies it.
	char text[256];
	if (name == "Train")
	{
		entry.Set("state", reader.ReadByte());
	}
	else if (name == "TextMsg")
	{
		entry.Set("destination", reader.ReadByte());
		entry.Set("text", ReadTextInto(reader, text));
		for (const char *param : {"param1", "param2", "param3", "param4"})
			entry.Set(param, ReadTextInto(reader, text));
	}
	else if (name == "HudMsg")
	{
		entry.Set("channel", reader.ReadByte());
		entry.Set("x", reader.ReadFloat());
		entry.Set("y", reader.ReadFloat());
		for (const char *colour : {"color1", "color2"})
		{
			const int r = reader.ReadByte();
			const int g = reader.ReadByte();
			const int b = reader.ReadByte();
			const int a = reader.ReadByte();
			entry.Set(colour, std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " +
					std::to_string(a));
		}
		entry.Set("effect", reader.ReadByte());
		for (const char *time : {"fadein", "fadeout", "holdtime", "fxtime"})
			entry.Set(time, reader.ReadFloat());
		entry.Set("text", ReadTextInto(reader, text));
	}
	else if (name == "Shake")
	{
		entry.Set("command", reader.ReadByte());
		for (const char *field : {"amplitude", "frequency", "duration"})
			entry.Set(field, reader.ReadFloat());
	}
	else if (name == "Fade")
	{
		entry.Set("duration", reader.ReadWord());
		entry.Set("holdtime", reader.ReadWord());
		entry.Set("flags", reader.ReadWord());
		const int r = reader.ReadByte();
		const int g = reader.ReadByte();
		const int b = reader.ReadByte();
		const int a = reader.ReadByte();
		entry.Set("color", std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " +
				std::to_string(a));
	}
	else if (name == "HintText")
	{
		entry.Set("kind", reader.ReadByte());
		entry.Set("text", ReadTextInto(reader, text));
	}
	else if (name == "CloseCaption")
	{
		char hash[16];
		snprintf(hash, sizeof(hash), "%08x", static_cast<unsigned>(reader.ReadLong()));
		entry.Set("hash", hash);
		entry.Set("duration", reader.ReadShort());
		entry.Set("flags", reader.ReadByte());
	}
	else if (name == "ItemPickup")
	{
		entry.Set("item", ReadTextInto(reader, text));
	}
	else if (name == "AmmoDenied")
	{
		entry.Set("ammo", reader.ReadShort());
	}
	else if (name == "HudText" || name == "GameMessage")
	{
		entry.Set("text", ReadTextInto(reader, text));
	}
	else if (name == "SayText")
	{
		entry.Set("speaker", reader.ReadByte());
		entry.Set("text", ReadTextInto(reader, text));
		entry.Set("chat", reader.ReadByte());
	}
	else if (name == "SayText2")
	{
		entry.Set("speaker", reader.ReadByte());
		entry.Set("chat", reader.ReadByte());
		entry.Set("text", ReadTextInto(reader, text));
		for (const char *param : {"param1", "param2", "param3", "param4"})
			entry.Set(param, ReadTextInto(reader, text));
	}
	else if (name == "VoiceMask")
	{
		char mask[16];
		snprintf(mask, sizeof(mask), "0x%08x", static_cast<unsigned>(reader.ReadUBits(32)));
		entry.Set("gamerules", mask);
		snprintf(mask, sizeof(mask), "0x%08x", static_cast<unsigned>(reader.ReadUBits(32)));
		entry.Set("ban", mask);
		entry.Set("modenabled", reader.ReadByte());
	}
	else if (name == "VGUIMenu")
	{
		entry.Set("panel", ReadTextInto(reader, text));
		entry.Set("show", reader.ReadByte());
		const int keys = reader.ReadByte();
		entry.Set("keys", keys);
		for (int i = 0; i < keys && !reader.IsOverflowed(); ++i)
		{
			const std::string key = ReadText(reader);
			entry.Set(("key" + std::to_string(i)).c_str(), key + "=" + ReadText(reader));
		}
	}
	else
	{
		return;
	}
	if (reader.IsOverflowed())
		entry.Set("truncated", 1);
}

namespace
{
// The server's name of a message type (a call across the library's
// boundary: no dynamic type check).
NO_DYNAMIC_TYPE_CHECK bool DescribeMessage(IServerGameDLL *gameDLL, int type, char *name, int size, int &bytes)
{
	return gameDLL->DescribeUserMessage(type, name, size, bytes);
}

// Drops a message still open when another one begins.
void WarnUnfinished(bool open, const CEngineServer::SentMessage &message)
{
	if (!open)
		return;
	if (message.entityMessage)
		Warning("Entity message to entity %d was not ended; dropped\n", message.entityIndex);
	else
		Warning("User message %d was not ended; dropped\n", message.type);
}
} // namespace

CBitWriter *CEngineServer::UserMessageBegin(IRecipientFilter *filter, int messageType)
{
	WarnUnfinished(m_bMessageOpen, m_OpenMessage);
	ResetKeepingRoom(m_OpenMessage);
	m_OpenMessage.entityMessage = false;
	m_OpenMessage.type = messageType;
	m_OpenMessage.entityIndex = -1;
	if (filter)
	{
		m_OpenMessage.reliable = filter->SendsReliably();
		const int count = filter->RecipientCount();
		for (int i = 0; i < count; ++i)
			m_OpenMessage.recipients.push_back(filter->RecipientAt(i));
	}
	m_MessageWriter.StartWriting(m_MessageData, MAX_MESSAGE_BYTES);
	m_bMessageOpen = true;
	return &m_MessageWriter;
}

CBitWriter *CEngineServer::EntityMessageBegin(int entityIndex, CServerClassRecord *serverClass, bool reliable)
{
	WarnUnfinished(m_bMessageOpen, m_OpenMessage);
	ResetKeepingRoom(m_OpenMessage);
	m_OpenMessage.entityMessage = true;
	m_OpenMessage.type = -1;
	m_OpenMessage.entityIndex = entityIndex;
	m_OpenMessage.serverClass = serverClass;
	m_OpenMessage.reliable = reliable;
	m_MessageWriter.StartWriting(m_MessageData, MAX_MESSAGE_BYTES);
	m_bMessageOpen = true;
	return &m_MessageWriter;
}

void CEngineServer::MessageEnd()
{
	if (!m_bMessageOpen)
	{
		Warning("MessageEnd called with no open message\n");
		return;
	}
	m_bMessageOpen = false;
	if (m_MessageWriter.IsOverflowed())
	{
		if (m_OpenMessage.entityMessage)
			Warning("Entity message to entity %d overflowed its %d bytes; dropped\n", m_OpenMessage.entityIndex,
				MAX_MESSAGE_BYTES);
		else
			Warning("User message %d overflowed its %d bytes; dropped\n", m_OpenMessage.type, MAX_MESSAGE_BYTES);
		return;
	}
	const int bits = m_MessageWriter.m_iCurBit;
	m_OpenMessage.bits = bits;
	m_OpenMessage.data.assign(m_MessageData, m_MessageData + (bits + 7) / 8);
	// Bits past the payload's end may be left from an earlier message.
	if (bits % 8)
		m_OpenMessage.data.back() &= static_cast<uint8>((1u << (bits % 8)) - 1);
	char name[64];
	int size = 0;
	const bool described = !m_OpenMessage.entityMessage && m_pMessageDescriber &&
		DescribeMessage(m_pMessageDescriber, m_OpenMessage.type, name, sizeof(name), size);
	char hex[kHexBytesRoom];
	if (m_pJournal && !m_OpenMessage.entityMessage)
	{
		CHostJournal::Entry &entry = m_pJournal->Add("usermsg", m_OpenMessage.recipients)
										  .Set("type", m_OpenMessage.type)
										  .Set("reliable", m_OpenMessage.reliable ? 1 : 0)
										  .Set("bits", bits)
										  .Set("data", HexBytes(m_OpenMessage.data, hex));
		if (described)
		{
			entry.Set("name", name);
			DecodeUserMessage(name, m_OpenMessage.data, bits, entry);
		}
	}
	if (m_pJournal && m_OpenMessage.entityMessage)
	{
		const CServerClassRecord *record = m_OpenMessage.serverClass;
		m_pJournal->Add("entmsg")
			.Set("entity", m_OpenMessage.entityIndex)
			.Set("class", record && record->GetName() ? record->GetName() : "")
			.Set("reliable", m_OpenMessage.reliable ? 1 : 0)
			.Set("bits", bits)
			.Set("data", HexBytes(m_OpenMessage.data, hex));
	}
	if (described)
		PrintToClientConsoles(name, m_OpenMessage);
	++m_nEndedMessages;
	if (m_SentMessages.size() < static_cast<size_t>(MAX_SENT_MESSAGES))
	{
		m_SentMessages.push_back(std::move(m_OpenMessage));
		if (m_SpareMessages.empty())
			m_OpenMessage = SentMessage{};
		else
		{
			m_OpenMessage = std::move(m_SpareMessages.back());
			m_SpareMessages.pop_back();
		}
		return;
	}
	// The oldest message goes; its lists take the next message, so that a
	// long match's messages reuse the room of the ones they replace.
	SentMessage oldest = std::move(m_SentMessages.front());
	m_SentMessages.pop_front();
	m_SentMessages.push_back(std::move(m_OpenMessage));
	m_OpenMessage = std::move(oldest);
	ResetKeepingRoom(m_OpenMessage);
}

void CEngineServer::ClearSentMessages()
{
	// The messages' lists keep their room for the ones to come.
	for (SentMessage &message : m_SentMessages)
	{
		ResetKeepingRoom(message);
		m_SpareMessages.push_back(std::move(message));
	}
	m_SentMessages.clear();
}
