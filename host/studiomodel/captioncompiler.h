// The close-caption compiler behind zyrcaptions: a caption token file (the
// localisation form the client reads, UTF-8 key-value text)
//   "lang" { "Language" "English" "Tokens" { "Walker_Greet" "Hello there." ... } }
// becomes the compiled caption file the client's caption display reads its
// texts from. All integers little-endian:
//   header, 24 bytes: "VCCD", int32 version 1, int32 block count, int32
//     block size, int32 directory size (entries), int32 data offset
//   directory at offset 24, one 12-byte entry per token, ascending by hash:
//     uint32 hash (the CRC-32 of the token name lower-cased, A-Z only),
//     int32 block, uint16 offset in the block, uint16 length in bytes
//     (terminator included)
//   blocks from the data offset (the end of the directory rounded up to a
//     multiple of 512), each exactly block size bytes: the texts, UTF-16LE,
//     each ending with a zero character and lying wholly in one block, in
//     directory order, zeros after the last text of a block.
//
// A text is at most 1023 bytes of UTF-8, the key-value reader's longest
// value (a longer one arrives cut there). A token given twice keeps its
// last text (as the localisation service
// does); a token whose hash another token has already, or whose text does
// not fit in one block (or in 65535 bytes), is reported and left out; the
// rest compiles.
#pragma once

#include <string>

class CCaptionCompiler
{
public:
	static constexpr int DEFAULT_BLOCK_SIZE = 8192;
	static constexpr int MIN_BLOCK_SIZE = 64;
	static constexpr int MAX_BLOCK_SIZE = 65536;

	// Compiles the text of a token file (fileName names it in messages);
	// false, with a message, for text that is not a token file or a block
	// size outside MIN_BLOCK_SIZE .. MAX_BLOCK_SIZE. Each problem is printed
	// as a warning.
	bool Compile(const char *fileName, const char *text, int blockSize);

	const std::string &Bytes() const { return m_Bytes; }
	int CaptionCount() const { return m_nCaptions; }
	int BlockCount() const { return m_nBlocks; }
	int ProblemCount() const { return m_nProblems; }

private:
	std::string m_Bytes;
	int m_nCaptions = 0;
	int m_nBlocks = 0;
	int m_nProblems = 0;
};
