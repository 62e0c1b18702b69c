// Curve pair names and number intervals, as read from scene files and
// response scripts: any text gives a pair within 16 bits whose description
// reads back as the same pair, and an interval, without reading past the text
// or the parsers' own buffers. The text lives in an exact-size heap copy so
// that a read past its end is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game_shared/choreography/interpolatortypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::vector<char> copy(size + 1);
	memcpy(copy.data(), data, size);
	copy[size] = '\0';
	const char *text = copy.data();

	const int pair = ParseCurvePairName(text);
	if (pair < 0 || pair > 0xFFFF)
		abort();
	int inKind, outKind;
	SplitCurvePair(pair, inKind, outKind);
	if (inKind >= CURVE_KIND_COUNT || outKind >= CURVE_KIND_COUNT)
		abort();
	if (ParseCurvePairName(DescribeCurvePair(pair, false)) != pair)
		abort();
	DescribeCurvePair(pair, true);

	const int kind = CurveKindFromName(text);
	if (kind < 0 || kind >= CURVE_KIND_COUNT)
		abort();

	ParseInterval(text);
	return 0;
}
