// Random bytes through the binary key-value reader. What it accepts is
// written again in both forms; the binary form, read back, must write the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tier1/keyvalues.h"
#include "tier1/utlbytebuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	CUtlByteBuffer input(data, static_cast<int>(size), CUtlByteBuffer::READ_ONLY);
	KeyValues *kv = new KeyValues("");
	if (kv->ReadBinary(input))
	{
		CUtlByteBuffer text(0, 0, CUtlByteBuffer::TEXT_BUFFER);
		kv->SaveToBuffer(text);
		KeyValues *parsed = new KeyValues("");
		parsed->LoadFromBuffer("fuzz/binary.txt", text);
		parsed->Destroy();

		CUtlByteBuffer first;
		if (!kv->WriteBinary(first))
			abort();
		KeyValues *back = new KeyValues("");
		if (!back->ReadBinary(first))
			abort();
		CUtlByteBuffer second;
		if (!back->WriteBinary(second))
			abort();
		if (second.TellMaxPut() != first.TellMaxPut() ||
			memcmp(first.Base(), second.Base(), static_cast<size_t>(first.TellMaxPut())) != 0)
			abort();
		back->Destroy();
	}
	kv->Destroy();
	return 0;
}
