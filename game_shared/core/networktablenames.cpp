/*
 * Three services share this source: element names built at compile time and handed out as
 * pointers, names formatted into heap copies, and the list that owns generated records.
 */
#include "game_shared/core/networktablenames.h"

#include <cstring>

#include "tier1/strtools.h"

namespace
{
// The fixed table of element names "000" .. "255".
struct ElementNameTable
{
	char names[MAX_NETWORK_TABLE_ELEMENTS][4];

	constexpr ElementNameTable() : names{}
	{
		for (int i = 0; i < MAX_NETWORK_TABLE_ELEMENTS; ++i)
		{
			// Index 207 gives '2', '0', '7', so names have three digits.
			names[i][0] = static_cast<char>('0' + i / 100);
			names[i][1] = static_cast<char>('0' + (i / 10) % 10);
			names[i][2] = static_cast<char>('0' + i % 10);
			names[i][3] = '\0';
		}
	}
};
constexpr ElementNameTable s_ElementNames;
} // namespace

const char *NetworkTableElementName(int index)
{
	if (index < 0 || index >= MAX_NETWORK_TABLE_ELEMENTS)
		return nullptr;
	return s_ElementNames.names[index];
}

char *AllocFormattedStringV(const char *format, va_list args)
{
	char buffer[512];
	V_FormatToBufferV(buffer, sizeof(buffer), format, args);
	const size_t length = strlen(buffer);
	// Sized from the text after any cut, plus its terminator.
	char *copy = new char[length + 1];
	memcpy(copy, buffer, length + 1);
	return copy;
}

char *AllocFormattedString(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	char *copy = AllocFormattedStringV(format, args);
	va_end(args);
	return copy;
}

std::vector<std::shared_ptr<void>> &GeneratedNetworkRecords()
{
	// Built on first call, so start-up code may use it in any order.
	static std::vector<std::shared_ptr<void>> s_Records;
	return s_Records;
}
