// Line-based fuzz inputs: the bytes cut into lines (at most maxLines + 1),
// and a line cut into its first word and the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> FuzzLines(const uint8_t *data, size_t size, size_t maxLines)
{
	std::vector<std::string> lines(1);
	for (size_t i = 0; i < size && lines.size() <= maxLines; ++i)
	{
		if (data[i] == '\n')
			lines.emplace_back();
		else
			lines.back() += static_cast<char>(data[i]);
	}
	return lines;
}

inline void SplitFirstWord(const std::string &line, std::string &word, std::string &rest)
{
	const size_t space = line.find(' ');
	word = line.substr(0, space);
	rest = space == std::string::npos ? "" : line.substr(space + 1);
}

// Appends the first words of the text (at most count of them) to words.
inline void AppendWords(std::vector<std::string> &words, std::string text, int count)
{
	std::string word;
	SplitFirstWord(text, word, text);
	for (int i = 0; i < count && !word.empty(); ++i)
	{
		words.push_back(word);
		SplitFirstWord(text, word, text);
	}
}

// Hands the word and rest of each line to apply(word, rest), from the first
// line up to a line "-" or the end; the index of that line.
template <class Apply>
size_t ApplyLinesUpToDash(const std::vector<std::string> &lines, Apply apply)
{
	size_t line = 0;
	std::string word, rest;
	for (; line < lines.size() && lines[line] != "-"; ++line)
	{
		SplitFirstWord(lines[line], word, rest);
		apply(word, rest);
	}
	return line;
}
