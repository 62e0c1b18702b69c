// Test helpers: capture of tier0 spew, a spew function that prints nothing,
// and fatal errors turned into exceptions a test can expect.
#pragma once

#include <string>
#include <vector>

#include "tier0/dbg.h"

// Records every spewed text while alive. Captures nest: the innermost one
// alive records, and hands its texts on to the one around it only with echo.
class CSpewCapture
{
public:
	struct Entry
	{
		SpewType_t type;
		int level;
		std::string text;
	};

	// With echo, texts are also passed to the capture or spew function that
	// was active.
	explicit CSpewCapture(bool echo = false);
	~CSpewCapture();
	CSpewCapture(const CSpewCapture &) = delete;
	CSpewCapture &operator=(const CSpewCapture &) = delete;

	const std::vector<Entry> &Entries() const { return m_Entries; }
	// All texts concatenated, optionally only those of one type.
	std::string Text() const;
	std::string Text(SpewType_t type) const;
	// Texts of developer messages/warnings (level >= 1) only, or of level-0 ones only.
	std::string DevText() const;
	std::string PlainText() const;
	bool Contains(const std::string &part) const { return Text().find(part) != std::string::npos; }
	void Clear() { m_Entries.clear(); }

private:
	static SpewRetval_t Spew(const SpewInfo_t &info, const char *text);
	SpewRetval_t Take(const SpewInfo_t &info, const char *text);

	std::vector<Entry> m_Entries;
	SpewOutputFunc_t m_Previous;
	CSpewCapture *m_pOuter;
	bool m_bEcho;
};

// A spew function that drops every text: for fuzz targets and benchmarks,
// whose inputs make the code warn at length (SpewOutputFunc(QuietSpew)).
SpewRetval_t QuietSpew(const SpewInfo_t &info, const char *text);

// Thrown by the error handler that CFatalErrorTrap installs.
struct ZyrFatalError
{
	std::string text;
};

// While alive, tier0's Error throws ZyrFatalError instead of exiting.
class CFatalErrorTrap
{
public:
	CFatalErrorTrap();
	~CFatalErrorTrap();
	CFatalErrorTrap(const CFatalErrorTrap &) = delete;
	CFatalErrorTrap &operator=(const CFatalErrorTrap &) = delete;

private:
	ErrorHandlerFunc_t m_Previous;
};

// Expects stmt to end in tier0's Error with exactly the given text.
#define EXPECT_FATAL_ERROR(stmt, expectedText)                     \
	do                                                             \
	{                                                              \
		CFatalErrorTrap zyrTrap_;                                  \
		std::string zyrText_;                                      \
		bool zyrThrown_ = false;                                   \
		try                                                        \
		{                                                          \
			stmt;                                                  \
		}                                                          \
		catch (const ZyrFatalError &e)                             \
		{                                                          \
			zyrThrown_ = true;                                     \
			zyrText_ = e.text;                                     \
		}                                                          \
		EXPECT_TRUE(zyrThrown_) << "expected a fatal error";       \
		EXPECT_EQ(zyrText_, std::string(expectedText));            \
	} while (0)
