/*
 * Parses the text form line by line into keys, expressions and phoneme indices, gathering problems
 * instead of stopping at the first. Names that may refer forward are checked once all lines are
 * read, and bytes are written only if no problem was found. The writer reserves the header and
 * tables first, then appends weight data and names and fills in their offsets as they become
 * known. Places in the buffer are kept as offsets, not pointers, because the vector may move as it
 * grows.
 */
#include "host/studiomodel/expressionfile.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace
{
struct Expression
{
	std::string name;
	bool group = false;
	std::vector<std::pair<std::string, float>> items;  // key or member name, weight
};

// The words of a line: blanks separate, "..." is one word, // ends the line.
std::vector<std::string> Words(const std::string &line)
{
	std::vector<std::string> words;
	size_t i = 0;
	while (i < line.size())
	{
		const char c = line[i];
		if (c == ' ' || c == '\t' || c == '\r')
		{
			++i;
			continue;
		}
		if (c == '/' && i + 1 < line.size() && line[i + 1] == '/')
			break;
		if (c == '"')
		{
			// A quote that is not closed takes the rest of the line, and "" gives an empty word.
			const size_t end = line.find('"', i + 1);
			words.push_back(line.substr(i + 1, (end == std::string::npos ? line.size() : end) - i - 1));
			i = end == std::string::npos ? line.size() : end + 1;
			continue;
		}
		// Only a blank ends a plain word, so a//b is one word and not a comment after a.
		size_t end = i;
		while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
			++end;
		words.push_back(line.substr(i, end - i));
		i = end;
	}
	return words;
}

// The whole word must be used up: "0.5x" stops at the x and fails. The empty word needs its own
// test, since strtof leaves the end at the terminator there too.
bool Number(const std::string &word, float &value)
{
	char *end = nullptr;
	value = strtof(word.c_str(), &end);
	return !word.empty() && end && *end == '\0';
}

// Overwrites four bytes that must exist already, so the caller sizes the vector first. The copy
// works at an offset of any alignment.
void Put32(std::vector<uint8> &bytes, size_t offset, int32 value)
{
	memcpy(bytes.data() + offset, &value, 4);
}

void PutFloat(std::vector<uint8> &bytes, size_t offset, float value)
{
	memcpy(bytes.data() + offset, &value, 4);
}

// Appends the name with its zero and returns where it starts. The vector may move, so pointers
// into it do not survive the call.
size_t AddName(std::vector<uint8> &bytes, const std::string &name)
{
	const size_t offset = bytes.size();
	bytes.insert(bytes.end(), name.begin(), name.end());
	bytes.push_back(0);
	return offset;
}
} // namespace

bool WriteExpressionFile(const char *text, size_t length, const char *fileName, std::vector<uint8> &bytes,
	std::vector<std::string> &problems)
{
	std::string name;
	std::vector<std::string> keys;
	std::map<std::string, int> keyIndex;
	std::vector<Expression> expressions;
	std::map<int, std::string> indexed; // phoneme code -> expression name
	std::istringstream in(std::string(text, length));
	std::string line;
	int lineNumber = 0;
	bool header = false;
	// Reads lineNumber by reference, so a message carries the line being parsed. The checks after
	// the loop add their messages directly, as they belong to no single line.
	auto problem = [&](const std::string &what) {
		problems.push_back(std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + what);
	};
	while (std::getline(in, line))
	{
		++lineNumber;
		const std::vector<std::string> words = Words(line);
		if (words.empty())
			continue;
		if (!header)
		{
			// A wrong first statement is reported once and used up, and the lines after it are
			// parsed as usual.
			if (words.size() != 2 || words[0] != "tvfe" || words[1] != "1")
				problem("the first statement must be \"tvfe 1\"");
			header = true;
			continue;
		}
		const std::string &kind = words[0];
		// The limit leaves room for a zero in the 64-byte field of the header. A longer name falls
		// through to the bad statement message.
		if (kind == "name" && words.size() == 2 && words[1].size() < 64)
		{
			name = words[1];
		}
		else if (kind == "key" && words.size() == 2)
		{
			if (keyIndex.count(words[1]))
				problem("key " + words[1] + " declared twice");
			else
			{
				keyIndex[words[1]] = static_cast<int>(keys.size());
				keys.push_back(words[1]);
			}
		}
		else if ((kind == "expression" || kind == "group") && words.size() >= 2 && words.size() % 2 == 0)
		{
			// The even word count means kind, name and whole pairs: "expression smile up 0.5" has
			// 4 words, while a key without its weight makes the count odd and is a bad statement.
			Expression expression;
			expression.name = words[1];
			expression.group = kind == "group";
			bool good = true;
			for (size_t w = 2; w + 1 < words.size(); w += 2)
			{
				float weight = 0.0f;
				if (!Number(words[w + 1], weight))
				{
					problem("weight " + words[w + 1] + " is not a number");
					good = false;
				}
				else if (!expression.group && !keyIndex.count(words[w]))
				{
					// Only keys are checked here. A group's members may be defined further down
					// and wait until all lines are read.
					problem("unknown key " + words[w]);
					good = false;
				}
				expression.items.push_back({words[w], weight});
			}
			if (good)
				expressions.push_back(expression);
		}
		else if (kind == "index" && words.size() == 3)
		{
			float code = 0.0f;
			// Only whole codes pass: 12 survives the trip through int, 12.5 comes back as 12 and
			// is refused. A code given twice keeps its last expression.
			if (!Number(words[1], code) || code < 0.0f || code > 65535.0f || code != static_cast<float>(int(code)))
				problem("index " + words[1] + " is not a phoneme code");
			else
				indexed[static_cast<int>(code)] = words[2];
		}
		else
		{
			problem("bad statement " + kind);
		}
	}
	std::map<std::string, int> expressionIndex;
	// The first expression of a name wins the lookup. A later one with the same name still gets a
	// record, but groups and indices point to the first.
	for (size_t i = 0; i < expressions.size(); ++i)
		expressionIndex.emplace(expressions[i].name, static_cast<int>(i));
	for (const Expression &expression : expressions)
	{
		if (!expression.group)
			continue;
		for (const auto &member : expression.items)
		{
			if (!expressionIndex.count(member.first))
				problems.push_back(std::string(fileName) + ": group " + expression.name + " names unknown expression " +
					member.first);
		}
	}
	for (const auto &[code, expression] : indexed)
	{
		if (!expressionIndex.count(expression))
			problems.push_back(std::string(fileName) + ": index " + std::to_string(code) + " names unknown expression " +
				expression);
	}
	// Past this point each name used is known. The operator[] lookups below rely on it, as they
	// would quietly add an unknown name as number 0.
	if (!problems.empty())
		return false;

	// The zero fill also ends the name and leaves the index count and offset at 0 when there are
	// no index statements.
	bytes.assign(104, 0);
	memcpy(bytes.data(), "VFE ", 4);
	Put32(bytes, 4, 1);
	memcpy(bytes.data() + 8, name.c_str(), name.size());
	const size_t keyTable = bytes.size();
	bytes.resize(keyTable + keys.size() * 4, 0);
	const size_t table = bytes.size();
	bytes.resize(table + expressions.size() * 24, 0);
	Put32(bytes, 76, static_cast<int32>(expressions.size()));
	Put32(bytes, 80, static_cast<int32>(table));
	Put32(bytes, 96, static_cast<int32>(keys.size()));
	Put32(bytes, 100, static_cast<int32>(keyTable));
	if (!indexed.empty())
	{
		// One entry per code up to the highest indexed one, -1 between.
		const int indices = indexed.rbegin()->first + 1;
		const size_t indexTable = bytes.size();
		bytes.resize(indexTable + size_t(indices) * 4, 0);
		for (int code = 0; code < indices; ++code)
		{
			const auto found = indexed.find(code);
			Put32(bytes, indexTable + size_t(code) * 4, found == indexed.end() ? -1 : expressionIndex[found->second]);
		}
		Put32(bytes, 88, indices);
		Put32(bytes, 92, static_cast<int32>(indexTable));
	}
	for (size_t i = 0; i < expressions.size(); ++i)
	{
		const Expression &expression = expressions[i];
		const size_t record = table + i * 24;
		const size_t data = bytes.size();
		// A group member takes 8 bytes and a key weight 12, whose last 4 stay zero.
		bytes.resize(data + expression.items.size() * (expression.group ? 8 : 12), 0);
		for (size_t item = 0; item < expression.items.size(); ++item)
		{
			if (expression.group)
			{
				Put32(bytes, data + item * 8, expressionIndex[expression.items[item].first]);
				// Group weights are stored as integers, so 2.7 becomes 2, while key weights stay
				// floats.
				Put32(bytes, data + item * 8 + 4, static_cast<int32>(expression.items[item].second));
			}
			else
			{
				Put32(bytes, data + item * 12, keyIndex[expression.items[item].first]);
				PutFloat(bytes, data + item * 12 + 4, expression.items[item].second);
			}
		}
		Put32(bytes, record + 4, expression.group ? 1 : 0);
		Put32(bytes, record + 8, static_cast<int32>(expression.items.size()));
		// Counted from the record, not the file: with 2 keys, 2 expressions and no indices the
		// table is at 112, the first data at 160, and the first record stores 48.
		Put32(bytes, record + 20, static_cast<int32>(data - record));
	}
	for (size_t i = 0; i < expressions.size(); ++i)
	{
		const size_t offset = AddName(bytes, expressions[i].name);
		// The name offset is relative to its record too, unlike the key names below, which count
		// from the start of the file.
		Put32(bytes, table + i * 24, static_cast<int32>(offset - (table + i * 24)));
	}
	// Put32 takes the vector by reference and asks for its data only after AddName has grown it,
	// so the write goes to the current buffer.
	for (size_t key = 0; key < keys.size(); ++key)
		Put32(bytes, keyTable + key * 4, static_cast<int32>(AddName(bytes, keys[key])));
	while (bytes.size() % 4)
		bytes.push_back(0);
	// The size is written last, so it counts the names and the padding.
	Put32(bytes, 72, static_cast<int32>(bytes.size()));
	return true;
}
