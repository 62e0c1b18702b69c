/*
 * Parses the sentence text one line at a time into two parallel stores: the sentences in file
 * order, and groups that hold indices into them. Load fills both and must run before lookups or
 * picks find anything. The pick methods choose a member of a group and hand back its name with a
 * leading '!' through WriteName. Lookups scan linearly, so Load's duplicate check costs more as
 * the store grows.
 */
#include "host/sound/sentences.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

#include "tier0/dbg.h"
#include "vstdlib/random.h"

namespace
{
// The position of the record named so (ignoring case), or -1.
template <class Record> int FindByName(const std::vector<Record> &records, const char *name)
{
	for (size_t i = 0; name && i < records.size(); i++)
	{
		if (strcasecmp(records[i].m_Name.c_str(), name) == 0)
			return static_cast<int>(i);
	}
	return -1;
}

bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\r';
}
} // namespace

void CHostSentences::Clear()
{
	m_Sentences.clear();
	m_Groups.clear();
	m_bLoaded = false;
}

int CHostSentences::Load(const char *fileName, const char *text, size_t size)
{
	Clear();
	// Set before the text is looked at, so a null text still counts as loaded, with no sentences.
	m_bLoaded = true;
	if (!text)
		return 0;
	const char *file = fileName ? fileName : "sentences";
	size_t pos = 0;
	int lineNumber = 0;
	while (pos < size)
	{
		size_t end = pos;
		while (end < size && text[end] != '\n')
			++end;
		++lineNumber;
		std::string line(text + pos, end - pos);
		pos = end + 1;
		if (line.size() > MAX_LINE_LENGTH)
		{
			Warning("%s(%d): line too long; skipped\n", file, lineNumber);
			continue;
		}
		size_t first = 0;
		while (first < line.size() && IsBlank(line[first]))
			++first;
		// A lone "/" is not a comment: the two characters must both match.
		if (first == line.size() || line.compare(first, 2, "//") == 0)
			continue;
		size_t nameEnd = first;
		while (nameEnd < line.size() && !IsBlank(line[nameEnd]))
			++nameEnd;
		std::string name = line.substr(first, nameEnd - first);
		size_t textStart = nameEnd;
		while (textStart < line.size() && IsBlank(line[textStart]))
			++textStart;
		size_t textEnd = line.size();
		while (textEnd > textStart && IsBlank(line[textEnd - 1]))
			--textEnd;
		bool printable = true;
		// Read as unsigned so that bytes from 0x80 up fail the upper bound instead of turning
		// negative.
		for (unsigned char c : name)
			printable = printable && c > ' ' && c < 0x7F;
		if (name.size() > MAX_NAME_LENGTH || !printable)
		{
			Warning("%s(%d): bad sentence name; skipped\n", file, lineNumber);
			continue;
		}
		if (textStart == textEnd)
		{
			Warning("%s(%d): sentence %s has no words; skipped\n", file, lineNumber, name.c_str());
			continue;
		}
		// The first of two equal names wins; the later line is dropped before it can touch a
		// group.
		if (IndexFromName(name.c_str()) >= 0)
		{
			Warning("%s(%d): sentence %s given twice; skipped\n", file, lineNumber, name.c_str());
			continue;
		}
		if (Count() >= MAX_SENTENCES)
		{
			Warning("%s(%d): more than %d sentences; the rest is skipped\n", file, lineNumber, MAX_SENTENCES);
			break;
		}
		// Strips trailing digits only: "TST_HELLO10" gives "TST_HELLO", while a name made wholly
		// of digits gives an empty group name and joins no group.
		size_t groupEnd = name.size();
		while (groupEnd > 0 && isdigit(static_cast<unsigned char>(name[groupEnd - 1])))
			--groupEnd;
		const std::string groupName = name.substr(0, groupEnd);
		int group = groupName.empty() ? -1 : GroupIndexFromName(groupName.c_str());
		if (group < 0 && !groupName.empty())
		{
			// Created only once the sentence has passed every check, so no group is ever empty.
			// Both pick methods rely on this when they index the members.
			m_Groups.push_back({groupName, {}});
			group = GroupCount() - 1;
		}
		m_Sentences.push_back({name, line.substr(textStart, textEnd - textStart)});
		if (group >= 0)
			m_Groups[static_cast<size_t>(group)].m_Sentences.push_back(Count() - 1);
	}
	return Count();
}

const char *CHostSentences::Name(int index) const
{
	return index >= 0 && index < Count() ? m_Sentences[static_cast<size_t>(index)].m_Name.c_str() : "";
}

const char *CHostSentences::Text(int index) const
{
	return index >= 0 && index < Count() ? m_Sentences[static_cast<size_t>(index)].m_Text.c_str() : "";
}

int CHostSentences::IndexFromName(const char *name) const
{
	return FindByName(m_Sentences, name);
}

int CHostSentences::GroupIndexFromName(const char *groupName) const
{
	return FindByName(m_Groups, groupName);
}

// A name that does not fit is wiped rather than left cut short, as a shortened name could match
// another sentence. The longest name takes '!' + 62 + terminator = 64 bytes.
bool CHostSentences::WriteName(int sentence, char *name, int size) const
{
	if (!name || size <= 0)
		return false;
	const int written = snprintf(name, static_cast<size_t>(size), "!%s", Name(sentence));
	if (written < 0 || written >= size)
	{
		name[0] = '\0';
		return false;
	}
	return true;
}

int CHostSentences::PickRandom(int groupIndex, IUniformRandomStream *random, char *name, int size) const
{
	if (name && size > 0)
		name[0] = '\0';
	if (groupIndex < 0 || groupIndex >= GroupCount())
		return -1;
	const std::vector<int> &members = m_Groups[static_cast<size_t>(groupIndex)].m_Sentences;
	const int count = static_cast<int>(members.size());
	// Without a stream, or with a single member, the first member is taken and no random number is
	// drawn.
	const int pick = random && count > 1 ? random->RandomInt(0, count - 1) : 0;
	const int sentence = members[static_cast<size_t>(pick)];
	return WriteName(sentence, name, size) ? sentence : -1;
}

int CHostSentences::PickSequential(int groupIndex, char *name, int size, int sentenceIndex, bool reset) const
{
	if (name && size > 0)
		name[0] = '\0';
	if (groupIndex < 0 || groupIndex >= GroupCount())
		return -1;
	const std::vector<int> &members = m_Groups[static_cast<size_t>(groupIndex)].m_Sentences;
	const int count = static_cast<int>(members.size());
	// With three members, 2 writes the third name and returns 0, while 3 is out of range, writes
	// the first and returns 1.
	int number = reset || sentenceIndex < 0 || sentenceIndex >= count ? 0 : sentenceIndex;
	if (!WriteName(members[static_cast<size_t>(number)], name, size))
		return -1;
	return number + 1 >= count ? 0 : number + 1;
}
