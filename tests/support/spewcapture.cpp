#include "spewcapture.h"

#include <cassert>

namespace
{
CSpewCapture *g_pActiveCapture = nullptr;

[[noreturn]] void ThrowingErrorHandler(const char *text)
{
	throw ZyrFatalError{text};
}
} // namespace

CSpewCapture::CSpewCapture(bool echo) : m_bEcho(echo)
{
	assert(!g_pActiveCapture);
	g_pActiveCapture = this;
	m_Previous = SpewOutputFunc(&CSpewCapture::Spew);
}

CSpewCapture::~CSpewCapture()
{
	SpewOutputFunc(m_Previous);
	g_pActiveCapture = nullptr;
}

SpewRetval_t CSpewCapture::Spew(const SpewInfo_t &info, const char *text)
{
	CSpewCapture *self = g_pActiveCapture;
	if (!self)
		return SPEW_CONTINUE;
	self->m_Entries.push_back({info.type, info.level, text});
	if (self->m_bEcho && self->m_Previous)
		self->m_Previous(info, text);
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
