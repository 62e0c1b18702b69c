// The localisation service ("VGUI_Localize003"): token lookup.
#pragma once

#include "tier0/platform.h"

class IFileSystem;
class KeyValues;

#define VGUI_LOCALIZE_INTERFACE_VERSION "VGUI_Localize003"

namespace vgui
{
class ILocalize
{
public:
	// The wide text of a token ("#Name" or "Name"), null when unknown.
	virtual const wchar *Find(const char *token) = 0;
	// A token's index ("#Name" or "Name"), -1 when unknown.
	virtual int FindIndex(const char *token) = 0;
	// The text and the name of an index; null for an unknown index.
	virtual const wchar *GetValueByIndex(int index) = 0;
	virtual const char *GetNameByIndex(int index) = 0;
	// UTF-8 to wide and back into a buffer of a size in bytes, cut to fit and
	// terminated; the characters written, terminator excluded.
	virtual int ConvertANSIToUnicode(const char *text, wchar *buffer, int bufferBytes) = 0;
	virtual int ConvertUnicodeToANSI(const wchar *text, char *buffer, int bufferBytes) = 0;
	// Adds a token (its text replaced when it exists).
	virtual void AddString(const char *token, const wchar *text, const char *fileName) = 0;
	// The token's text with each "%name%" replaced by the record's value of
	// that name (kept as written when the record has none), cut to fit.
	virtual void ConstructString(wchar *buffer, int bufferBytes, int tokenIndex, KeyValues *variables) = 0;
	// Adds the tokens of a token file, "%language%" in its name replaced by
	// the engine's language, read from the path id (every path when null);
	// includeFallback also lets the other search paths answer. False when
	// the file cannot be read or is not a token file.
	virtual bool AddFile(const char *fileName, const char *pathID = nullptr, bool includeFallback = false)
	{
		return false;
	}
	// The tokens' indices from the first through the next, -1 after the last.
	virtual int GetFirstStringIndex() { return -1; }
	virtual int GetNextStringIndex(int index) { return -1; }
	// Reads every token file loaded so far again through the file system
	// (their tokens replaced or added); false when one could not be read.
	virtual bool ReloadLocalizationFiles(IFileSystem *fileSystem) = 0;

protected:
	~ILocalize() = default;
};
} // namespace vgui
