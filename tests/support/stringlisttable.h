// A fixed network string table for tests and fuzz targets: the texts given,
// numbered from 0; an index outside them has no text. Nothing can be added.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/inetworkstringtable.h"

class CStringListTable final : public INetworkStringTable
{
public:
	explicit CStringListTable(std::vector<std::string> texts = {}) : m_Texts(std::move(texts)) {}
	void Append(const char *text) { m_Texts.push_back(text); }

	int FindStringIndex(const char *) override { return INVALID_STRING_INDEX; }
	int AddString(const char *) override { return INVALID_STRING_INDEX; }
	const char *GetString(int index) override
	{
		return index >= 0 && index < static_cast<int>(m_Texts.size()) ? m_Texts[static_cast<size_t>(index)].c_str()
																		  : nullptr;
	}
	int GetNumStrings() override { return static_cast<int>(m_Texts.size()); }

private:
	std::vector<std::string> m_Texts;
};
