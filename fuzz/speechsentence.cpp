// Sentence speech data: the input is read as the text form (the "PLAINTEXT",
// "WORDS", "EMPHASIS", "CLOSECAPTION" and "OPTIONS" blocks of a wave's
// sentence chunk) and as the compact form. Nothing may crash, hang or
// overrun; counts the data announce are bounded by the bytes present; the
// compact form read back holds the phonemes written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game_shared/sound/speechsentence.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/utlbytebuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 65536)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CSpeechSentence sentence;
		sentence.ParseTextChunk(data, static_cast<int>(size));
		sentence.WordsToText();
		sentence.SortEmphasis();
		float start = 0.0f, end = 0.0f;
		sentence.WordSpan(start, end);
		sentence.EmphasisAt(start, end);
		sentence.WordNearTime(start);

		CUtlByteBuffer text(0, 0, CUtlByteBuffer::TEXT_BUFFER);
		sentence.WriteTextForm(text);
		CSpeechSentence again;
		again.ParseTextChunk(text.Base(), text.TellPut());

		sentence.ConvertToRuntime();
		CUtlByteBuffer compact;
		sentence.WriteCompactForm(compact);
		CSpeechSentence runtime;
		runtime.ReadCompactForm(compact);
		if (runtime.RuntimePhonemeCount() != sentence.RuntimePhonemeCount())
			abort();
	}
	{
		CUtlByteBuffer bytes(data, static_cast<int>(size), CUtlByteBuffer::READ_ONLY);
		CSpeechSentence sentence;
		sentence.ReadCompactForm(bytes);
		// Each phoneme takes 10 bytes and each sample 6 (its time and its
		// 16-bit value): no more than the bytes hold.
		if (sentence.RuntimePhonemeCount() * 10 + sentence.EmphasisSampleCount() * 6 > static_cast<int>(size))
			abort();
		float start = 0.0f, end = 1.0f;
		sentence.EmphasisAt(start, end);
	}
	SpewOutputFunc(nullptr);
	return 0;
}
