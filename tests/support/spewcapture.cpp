/*
 * Captures form a stack linked through m_pOuter, with g_pActiveCapture as its top. The spew
 * function is a plain function pointer with no context argument, so the static Spew finds its
 * object through that global and leaves the recording to Take. Each capture puts back the function
 * and the pointer it found, so captures must end in the reverse order of their start.
 */
#include "spewcapture.h"

#include <cassert>

namespace
{
CSpewCapture *g_pActiveCapture = nullptr;

[[noreturn]] void ThrowingErrorHandler(const char *text)
{
	// Throwing leaves Error by unwinding to the test's catch. The text is copied into a
	// std::string, so it doesn't depend on the caller's buffer.
	throw ZyrFatalError{text};
}
} // namespace

CSpewCapture::CSpewCapture(bool echo) : m_pOuter(g_pActiveCapture), m_bEcho(echo)
{
	g_pActiveCapture = this;
	m_Previous = SpewOutputFunc(&CSpewCapture::Spew);
}

CSpewCapture::~CSpewCapture()
{
	// Captures end in the reverse order of their start (they live in
	// nested scopes).
	assert(g_pActiveCapture == this);
	SpewOutputFunc(m_Previous);
	g_pActiveCapture = m_pOuter;
}

SpewRetval_t CSpewCapture::Spew(const SpewInfo_t &info, const char *text)
{
	CSpewCapture *self = g_pActiveCapture;
	return self ? self->Take(info, text) : SPEW_CONTINUE;
}

SpewRetval_t CSpewCapture::Take(const SpewInfo_t &info, const char *text)
{
	m_Entries.push_back({info.type, info.level, text});
	if (m_bEcho)
	{
		// The capture around this one has the same spew function: hand
		// the text to it directly.
		if (m_pOuter)
			return m_pOuter->Take(info, text);
		// Reached only without an outer capture. In a nested one m_Previous is normally Spew
		// itself, which starts again at g_pActiveCapture, so calling it would recurse without end.
		if (m_Previous)
			m_Previous(info, text);
	}
	return SPEW_CONTINUE;
}

std::string CSpewCapture::Text() const
{
	std::string all;
	for (const Entry &e : m_Entries)
		all += e.text;
	return all;
}

std::string CSpewCapture::Text(SpewType_t type) const
{
	std::string all;
	for (const Entry &e : m_Entries)
	{
		if (e.type == type)
			all += e.text;
	}
	return all;
}

std::string CSpewCapture::DevText() const
{
	std::string all;
	for (const Entry &e : m_Entries)
	{
		// The level decides, not the type, so developer warnings count here as well as developer
		// messages.
		if (e.level >= 1)
			all += e.text;
	}
	return all;
}

std::string CSpewCapture::PlainText() const
{
	std::string all;
	for (const Entry &e : m_Entries)
	{
		if (e.level == 0)
			all += e.text;
	}
	return all;
}

SpewRetval_t QuietSpew(const SpewInfo_t &, const char *)
{
	return SPEW_CONTINUE;
}

CFatalErrorTrap::CFatalErrorTrap()
{
	m_Previous = SetErrorHandler(&ThrowingErrorHandler);
}

CFatalErrorTrap::~CFatalErrorTrap()
{
	SetErrorHandler(m_Previous);
}
