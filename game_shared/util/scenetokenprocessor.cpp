/*
 * Walks one borrowed text with the engine's tokenizer: SetBuffer sets the position, NextToken
 * moves it, and TokenAvailable looks ahead without moving it.
 */
#include "game_shared/util/scenetokenprocessor.h"

#include <cstdarg>

#include "sharedutil.h"
#ifdef CLIENT_DLL
#include "engine/iengineclient.h"
#endif
#include "tier0/dbg.h"
#include "tier1/strtools.h"

CSceneTokenProcessor g_SceneTokenProcessor;

bool CSceneTokenProcessor::NextToken(bool)
{
	// Cleared first, so that without a text or an engine the reader gets the empty token that ends
	// its loop.
	m_szToken[0] = '\0';
	if (m_pBuffer && engine)
		m_pBuffer = engine->ParseFile(m_pBuffer, m_szToken, sizeof(m_szToken));
	else
		m_pBuffer = nullptr;
	return true;
}

bool CSceneTokenProcessor::TokenAvailable()
{
	if (!m_pBuffer)
		return false;
	const char *search = m_pBuffer;
	while (static_cast<signed char>(*search) <= 32)
	{
		// Tested inside the skip loop because both characters are themselves at most 32.
		if (*search == '\n' || *search == '\0')
			return false;
		search++;
	}
	if (*search == ';' || *search == '#')
		return false;
	if (search[0] == '/' && search[1] == '/')
		return false;
	return true;
}

void CSceneTokenProcessor::Error(const char *format, ...)
{
	char text[2048];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	Warning("%s", text);
}

void CSceneTokenProcessor::SetBuffer(const char *text)
{
	m_pBuffer = text;
}
