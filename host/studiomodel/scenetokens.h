// The scene text reader's token source over the host's token rules
// (host/core/texttokens.h): "{", "}", quoted strings without their quotes,
// bare words, "//" comments skipped. Tokens are cut to 1023 characters; at
// the end of the text the current token is empty. Problems the reader
// reports are printed as console warnings (2048 characters at most).
//
//	CHostSceneTokens tokens(text);
//	CChoreoScene *scene = LoadChoreoSceneText("scenes/greet.vcd", nullptr, &tokens, nullptr);
#pragma once

#include <cstdarg>
#include <string>

#include "game_shared/choreography/iscenetokenprocessor.h"
#include "host/core/texttokens.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

class CHostSceneTokens final : public ISceneTokenProcessor
{
public:
	static constexpr size_t MAX_TOKEN = 1023;

	explicit CHostSceneTokens(std::string text) : m_Text(std::move(text)), m_Tokens(m_Text) {}
	CHostSceneTokens(const CHostSceneTokens &) = delete;
	CHostSceneTokens &operator=(const CHostSceneTokens &) = delete;

	const char *CurrentToken() override { return m_Token.c_str(); }

	bool NextToken(bool crossLines) override
	{
		if (!m_Tokens.Next(m_Token))
			m_Token.clear();
		if (m_Token.size() > MAX_TOKEN)
			m_Token.resize(MAX_TOKEN);
		return true;
	}

	bool TokenAvailable() override { return m_Tokens.TokenOnLine(); }

	__attribute__((format(printf, 2, 3))) void Error(const char *format, ...) override
	{
		char text[2048];
		va_list args;
		va_start(args, format);
		V_FormatToBufferV(text, sizeof(text), format, args);
		va_end(args);
		Warning("%s", text);
	}

private:
	std::string m_Text;
	CHostTextTokens m_Tokens;
	std::string m_Token;
};
