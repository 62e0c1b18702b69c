// The engine's sentence store, read from "scripts/sentences.txt".
//
// Each line names one sentence and its words:
//
//     // a comment
//     TST_HELLO0 hello there
//     TST_HELLO1 hello again
//
// The name is the first word (at most MAX_NAME_LENGTH characters: the
// server picks names with a leading '!' into 64-character buffers); the
// rest of the line is the sentence's text. A sentence's group is its name
// without its trailing digits ("TST_HELLO"); groups are numbered in the
// order of their first sentence, sentences in file order, and names compare
// ignoring case. Bad lines (an over-long line or name, a name without
// words, a name given twice, more than MAX_SENTENCES sentences) are reported
// with a warning and skipped; the rest loads.
#pragma once

#include <string>
#include <vector>

#include "host/core/hostapi.h"

class IUniformRandomStream;

class HOST_API CHostSentences
{
public:
	static constexpr int MAX_SENTENCES = 4096;
	static constexpr size_t MAX_NAME_LENGTH = 62;
	static constexpr size_t MAX_LINE_LENGTH = 1024;

	// Replaces the store with the sentences of the text (fileName for the
	// warnings). The number of sentences read.
	int Load(const char *fileName, const char *text, size_t size);
	void Clear();
	bool IsLoaded() const { return m_bLoaded; }
	void SetLoaded(bool loaded) { m_bLoaded = loaded; }

	int Count() const { return static_cast<int>(m_Sentences.size()); }
	int GroupCount() const { return static_cast<int>(m_Groups.size()); }
	// "" outside the store.
	const char *Name(int index) const;
	const char *Text(int index) const;
	// -1 when there is none.
	int IndexFromName(const char *name) const;
	int GroupIndexFromName(const char *groupName) const;
	// A sentence of the group at random (the stream given), or the number
	// sentenceIndex of it (from the first with reset; the first past its
	// end), with "!<name>" written into the buffer. Random: the sentence
	// index, or -1. Sequential: the next number (0 after the last), or -1.
	int PickRandom(int groupIndex, IUniformRandomStream *random, char *name, int size) const;
	int PickSequential(int groupIndex, char *name, int size, int sentenceIndex, bool reset) const;

private:
	struct Sentence
	{
		std::string m_Name;
		std::string m_Text;
	};
	struct Group
	{
		std::string m_Name;
		std::vector<int> m_Sentences;
	};
	bool WriteName(int sentence, char *name, int size) const;

	std::vector<Sentence> m_Sentences;
	std::vector<Group> m_Groups;
	bool m_bLoaded = false;
};
