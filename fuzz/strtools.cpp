// Feeds arbitrary text through the string, number and path helpers into
// small exact-size heap buffers, so that any read past a terminator or write
// past a buffer is caught by the sanitizers.
//
// Input: 4 header bytes (output size, slice start, slice end, hex length),
// then up to three texts separated by 0 bytes: the text, a find/separator
// text and a replacement text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tier1/strtools.h"

namespace
{
// An exact-size heap copy of a text with its terminator.
std::vector<char> Text(const std::string &s)
{
	return std::vector<char>(s.c_str(), s.c_str() + s.size() + 1);
}

void CheckTerminated(const std::vector<char> &buf)
{
	if (!memchr(buf.data(), 0, buf.size()))
		__builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 4)
		return 0;
	const int outSize = 1 + data[0] % 48;
	const int sliceStart = static_cast<int8_t>(data[1]);
	const int sliceEnd = static_cast<int8_t>(data[2]);
	const int hexLength = data[3];
	data += 4;
	size -= 4;

	std::string parts[3];
	int part = 0;
	for (size_t i = 0; i < size; ++i)
	{
		if (data[i] == 0)
		{
			if (++part == 3)
				break;
			continue;
		}
		parts[part] += static_cast<char>(data[i]);
	}
	std::vector<char> text = Text(parts[0]);
	std::vector<char> find = Text(parts[1]);
	std::vector<char> replacement = Text(parts[2]);
	const char *t = text.data();
	std::vector<char> out(outSize);

	// Parsers.
	(void)V_ParseInt(t);
	(void)V_ParseFloat(t);
	(void)V_FindExtension(t);
	(void)V_FileNamePart(t);
	(void)V_IsAbsolutePath(t);
	(void)V_FindNoCase(t, find.data());
	(void)V_FindNoCaseBounded(t, find.data(), hexLength);
	(void)V_FindCharBounded(t, find[0], hexLength);
	(void)V_CompareNoCase(t, find.data());
	(void)V_CompareNoCaseBounded(t, find.data(), hexLength);

	// Writers into small buffers.
	V_CopyString(out.data(), t, outSize);
	CheckTerminated(out);
	V_AppendString(out.data(), find.data(), outSize, sliceStart);
	CheckTerminated(out);
	V_FileBaseName(t, out.data(), outSize);
	CheckTerminated(out);
	V_CopyExtension(t, out.data(), outSize);
	CheckTerminated(out);
	V_StripExtension(t, out.data(), outSize);
	CheckTerminated(out);
	(void)V_CopyDirectoryPart(t, out.data(), outSize);
	CheckTerminated(out);
	V_Slice(t, sliceStart, sliceEnd, out.data(), outSize);
	CheckTerminated(out);
	V_Left(t, sliceStart, out.data(), outSize);
	CheckTerminated(out);
	V_Right(t, sliceEnd, out.data(), outSize);
	CheckTerminated(out);
	(void)V_ReplaceText(t, find.data(), replacement.data(), out.data(), outSize, (hexLength & 1) != 0);
	CheckTerminated(out);
	(void)V_FormatToBuffer(out.data(), outSize, "%s", t);
	CheckTerminated(out);
	V_BytesToHex(t, static_cast<int>(text.size()), out.data(), outSize);
	CheckTerminated(out);
	{
		std::vector<char> bytes(outSize);
		V_HexToBytes(t, hexLength, bytes.data(), outSize);
	}

	// In-place path edits on copies.
	{
		std::vector<char> p = Text(parts[0]);
		(void)V_RemoveDotSlashes(p.data());
		CheckTerminated(p);
	}
	{
		std::vector<char> p = Text(parts[0]);
		(void)V_StripLastDir(p.data(), static_cast<int>(p.size()));
		CheckTerminated(p);
	}
	{
		std::vector<char> p = Text(parts[0]);
		V_CutLastPathElement(p.data());
		V_StripTrailingSlash(p.data());
		V_StripTrailingZeros(p.data());
		V_ToLower(p.data());
		V_SetPathSeparators(p.data(), '\\');
	}
	{
		// Room for the text plus a few characters, so both appends and cuts happen.
		std::vector<char> p(text.size() + outSize % 8);
		memcpy(p.data(), t, text.size());
		V_AppendDefaultExtension(p.data(), find.data(), static_cast<int>(p.size()));
		CheckTerminated(p);
		memcpy(p.data(), t, text.size());
		V_ReplaceExtension(p.data(), find.data(), static_cast<int>(p.size()));
		CheckTerminated(p);
	}
	{
		// Only paths that cannot end in a fatal error: absolute, resolvable,
		// and with room to spare.
		std::vector<char> p = Text(parts[0]);
		if (V_IsAbsolutePath(p.data()) && V_RemoveDotSlashes(p.data()))
		{
			std::vector<char> abs(text.size() + 1);
			V_MakeAbsolutePath(abs.data(), static_cast<int>(abs.size()), t);
			CheckTerminated(abs);
		}
	}

	// Splitting.
	{
		CUtlVector<char *> pieces;
		const char *seps[2] = {find.data(), replacement.data()};
		V_SplitString(t, seps, 2, pieces);
		for (int i = 0; i < pieces.Count(); ++i)
			delete[] pieces[i];
	}

	// Wide conversions.
	{
		std::vector<wchar> wide(outSize);
		(void)V_Utf8ToWide(t, -1, wide.data(), outSize);
		(void)V_Utf8ToWide(t, static_cast<int>(parts[0].size()), wide.data(), outSize);
		(void)V_Utf8ToWideBounded(t, wide.data(), outSize * static_cast<int>(sizeof(wchar)));
		if (wide[outSize - 1] != 0)
			__builtin_trap();

		// The input bytes read as UTF-16 text (unpaired surrogates included).
		std::vector<wchar> w(parts[0].size() / 2 + 1, 0);
		memcpy(w.data(), parts[0].data(), (parts[0].size() / 2) * sizeof(wchar));
		for (size_t i = 0; i + 1 < w.size(); ++i)
		{
			if (!w[i])
				w[i] = 'x';
		}
		(void)V_WideToUtf8(w.data(), -1, out.data(), outSize);
		(void)V_WideToUtf8Bounded(w.data(), out.data(), outSize);
		CheckTerminated(out);
	}

	// Number formatting from the input's bytes.
	{
		float f;
		int64 v;
		std::vector<char> raw(sizeof(v), 0);
		memcpy(raw.data(), parts[0].data(), parts[0].size() < raw.size() ? parts[0].size() : raw.size());
		memcpy(&f, raw.data(), sizeof(f));
		memcpy(&v, raw.data(), sizeof(v));
		(void)V_FormatByteSize(f, sliceStart, (hexLength & 2) != 0);
		(void)V_FormatInt64WithCommas(v);
	}
	return 0;
}
