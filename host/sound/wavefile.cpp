#include "host/sound/wavefile.h"

#include <cstring>

#include "game_shared/sound/speechsentence.h"

namespace
{
uint32 ReadU32(const uint8 *p)
{
	return static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16) |
		(static_cast<uint32>(p[3]) << 24);
}

// What a chunk's visitor asks of the walk.
enum class ChunkWalk
{
	Next,
	Done,
	Fail
};

// Calls visit(id, body, bodySize) for each chunk of a RIFF "WAVE" in order
// until it answers Done (true) or Fail (false). False too when the bytes
// are not a RIFF "WAVE", a chunk runs past the end, or the chunks end first.
template <typename Visit> bool WalkWaveChunks(const uint8 *data, size_t size, Visit visit)
{
	if (!data || size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0)
		return false;
	size_t pos = 12;
	while (pos + 8 <= size)
	{
		const uint8 *chunk = data + pos;
		const size_t chunkSize = ReadU32(chunk + 4);
		const size_t bodyStart = pos + 8;
		if (chunkSize > size - bodyStart)
			return false;
		switch (visit(chunk, data + bodyStart, chunkSize))
		{
		case ChunkWalk::Done:
			return true;
		case ChunkWalk::Fail:
			return false;
		case ChunkWalk::Next:
			break;
		}
		pos = bodyStart + chunkSize + (chunkSize & 1);
	}
	return false;
}
} // namespace

bool ReadWaveDuration(const uint8 *data, size_t size, float &duration)
{
	duration = 0.0f;
	uint32 bytesPerSecond = 0;
	float length = 0.0f;
	const bool read = WalkWaveChunks(data, size, [&](const uint8 *id, const uint8 *body, size_t bodySize) {
		if (memcmp(id, "fmt ", 4) == 0)
		{
			// format, channels, samples per second, bytes per second, ...
			if (bodySize < 16)
				return ChunkWalk::Fail;
			bytesPerSecond = ReadU32(body + 8);
			return bytesPerSecond == 0 ? ChunkWalk::Fail : ChunkWalk::Next;
		}
		if (memcmp(id, "data", 4) != 0)
			return ChunkWalk::Next;
		if (bytesPerSecond == 0)
			return ChunkWalk::Fail;
		length = static_cast<float>(static_cast<double>(bodySize) / bytesPerSecond);
		return ChunkWalk::Done;
	});
	if (read)
		duration = length;
	return read;
}

bool ReadWaveSentence(const uint8 *data, size_t size, CSpeechSentence &sentence)
{
	sentence.Clear();
	sentence.m_bValid = false;
	const uint8 *text = nullptr;
	size_t textSize = 0;
	if (!WalkWaveChunks(data, size, [&](const uint8 *id, const uint8 *body, size_t bodySize) {
			if (memcmp(id, kWaveSentenceChunk, 4) != 0)
				return ChunkWalk::Next;
			text = body;
			textSize = bodySize;
			return ChunkWalk::Done;
		}))
		return false;
	// A sentence is spoken text: a chunk beyond the wave size limit of an
	// int is no sentence.
	if (textSize > 0x7fffffff)
		return false;
	sentence.ParseTextChunk(text, static_cast<int>(textSize));
	if (!sentence.m_bValid)
	{
		sentence.Clear();
		return false;
	}
	// The engine's copy is what plays: the runtime phonemes.
	sentence.ConvertToRuntime();
	return true;
}
