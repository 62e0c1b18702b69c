// The engine's title-text table (scripts/titles.txt, host/TITLES.md): named
// texts with their effect, colours, position and times, which the client's
// HUD finds by name (IEngineClient::TextMessageGet). The six network channels
// "__NETMESSAGE__1" .. "__NETMESSAGE__6" always exist, each with a 512-byte
// text buffer that the HUD's text messages fill.
//
// Reading never fails as a whole: a bad line is reported
// ("titles.txt: ... (line %d)\n") and skipped, the entries read so far kept.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/textmessage.h"
#include "host/core/hostapi.h"

class HOST_API CHostTitleTexts
{
public:
	static constexpr int MAX_ENTRIES = 1024;
	static constexpr int MAX_NAME_LENGTH = 127;
	static constexpr int MAX_TEXT_LENGTH = 2047;
	static constexpr int NETWORK_CHANNELS = 6;
	static constexpr int NETWORK_TEXT_SIZE = 512;

	CHostTitleTexts();
	CHostTitleTexts(const CHostTitleTexts &) = delete;
	CHostTitleTexts &operator=(const CHostTitleTexts &) = delete;

	// Replaces the table with the entries of the text (the network channels
	// stay); a null text leaves only them.
	void Parse(const char *text);
	// The entry of a name, letter case ignored; null for none.
	const TextMessageRecord *Find(const char *name) const;
	int Count() const { return static_cast<int>(m_Entries.size()); }

private:
	struct Entry
	{
		TextMessageRecord m_Record;
		std::string m_Name;
		std::string m_Font;
		// Terminated; a network channel's is its whole 512-byte buffer.
		std::vector<char> m_Text;
	};
	void AddNetworkChannels();
	static void Point(Entry &entry);

	std::deque<Entry> m_Entries;
};
