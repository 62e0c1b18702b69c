// Map key texts into described fields: every line of the input is a key, a
// blank and a value, applied to an object with a field of every type a map
// key can set (and one it cannot). Whatever the text, a key changes only the
// bytes of the field it names, an unknown key changes nothing and is not
// taken, a known one is taken (a value its field refuses too), and strings
// are pooled copies of the value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game_shared/core/gamestringpool.h"
#include "server/core/level/mapkeys.h"
#include "server/core/save/datadesc.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
// A custom field that takes the first bytes of the text.
class CCopyOps : public CDefSaveRestoreOps
{
public:
	bool Parse(const SaveRestoreFieldInfo &fieldInfo, const char *text) override
	{
		V_CopyString(static_cast<char *>(fieldInfo.pField), text, 8);
		return text[0] != '\0';
	}
};
CCopyOps s_CopyOps;

struct CFuzzInnerBase
{
	int32 m_iDepth;
	DECLARE_DATADESC_MAP()
};

struct CFuzzInner : CFuzzInnerBase
{
	float m_flInner;
	DECLARE_DATADESC_MAP()
};

struct CFuzzFixture
{
	float m_flFloat;
	float m_flTime;
	string_t m_iszString;
	string_t m_iszModel;
	string_t m_iszSound;
	float m_vecVector[3];
	float m_vecPosition[3];
	int32 m_iInteger;
	int32 m_nTick;
	bool m_bBoolean;
	int16 m_sShort;
	uint8 m_cCharacter;
	uint8 m_clrColour[4];
	char m_szCustom[8];
	float m_VMatrix[16];
	float m_VMatrixWorld[16];
	float m_Matrix3x4[12];
	float m_Quaternion[4];
	int32 m_iShared;
	CFuzzInner m_Inner;
	CFuzzInner *m_pInner;

	DECLARE_DATADESC_MAP()
};
} // namespace

BEGIN_SIMPLE_DATADESC(CFuzzInnerBase)
	DEFINE_KEYFIELD(m_iDepth, FIELD_INTEGER, "depth"),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CFuzzInner, CFuzzInnerBase)
	DEFINE_KEYFIELD(m_flInner, FIELD_FLOAT, "inner"),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CFuzzFixture)
	DEFINE_KEYFIELD(m_flFloat, FIELD_FLOAT, "float"),
	DEFINE_KEYFIELD(m_flTime, FIELD_TIME, "time"),
	DEFINE_KEYFIELD(m_iszString, FIELD_STRING, "string"),
	DEFINE_KEYFIELD(m_iszModel, FIELD_MODELNAME, "model"),
	DEFINE_KEYFIELD(m_iszSound, FIELD_SOUNDNAME, "sound"),
	DEFINE_FIELD_FULL(m_vecVector, FIELD_VECTOR, 1, FDESC_SAVE | FDESC_KEY, "vector", nullptr, nullptr, 12),
	DEFINE_FIELD_FULL(m_vecPosition, FIELD_POSITION_VECTOR, 1, FDESC_SAVE | FDESC_KEY, "position", nullptr, nullptr, 12),
	DEFINE_KEYFIELD(m_iInteger, FIELD_INTEGER, "integer"),
	DEFINE_KEYFIELD(m_nTick, FIELD_TICK, "tick"),
	DEFINE_KEYFIELD(m_bBoolean, FIELD_BOOLEAN, "boolean"),
	DEFINE_KEYFIELD(m_sShort, FIELD_SHORT, "short"),
	DEFINE_KEYFIELD(m_cCharacter, FIELD_CHARACTER, "character"),
	DEFINE_FIELD_FULL(m_clrColour, FIELD_COLOR32, 1, FDESC_SAVE | FDESC_KEY, "colour", nullptr, nullptr, 4),
	DEFINE_FIELD_FULL(m_szCustom, FIELD_CUSTOM, 1, FDESC_SAVE | FDESC_KEY, "custom", &s_CopyOps, nullptr, 0),
	DEFINE_FIELD_FULL(m_VMatrix, FIELD_VMATRIX, 1, FDESC_SAVE | FDESC_KEY, "vmatrix", nullptr, nullptr, 64),
	DEFINE_FIELD_FULL(m_VMatrixWorld, FIELD_VMATRIX_WORLDSPACE, 1, FDESC_SAVE | FDESC_KEY, "vmatrixworld", nullptr, nullptr, 64),
	DEFINE_FIELD_FULL(m_Matrix3x4, FIELD_MATRIX3X4_WORLDSPACE, 1, FDESC_SAVE | FDESC_KEY, "matrix3x4", nullptr, nullptr, 48),
	DEFINE_FIELD_FULL(m_Quaternion, FIELD_QUATERNION, 1, FDESC_SAVE | FDESC_KEY, "shared", nullptr, nullptr, 16),
	DEFINE_KEYFIELD(m_iShared, FIELD_INTEGER, "shared"),
	DEFINE_EMBEDDED(m_Inner),
	DEFINE_FIELD_FULL(m_pInner, FIELD_EMBEDDED, 1, FDESC_SAVE | FDESC_PTR, nullptr, nullptr, CFuzzInner::BuildDataDescMap(),
		sizeof(CFuzzInner *)),
END_DATADESC()

namespace
{
struct KeyRange
{
	const char *key;
	size_t offset;
	size_t size;
	bool pooled = false;  // holds a string_t
};

// Where each key may write. "inner" and "depth" land in the embedded object
// (the first match), never in the object behind the pointer.
const KeyRange s_Ranges[] = {
	{"float", offsetof(CFuzzFixture, m_flFloat), 4},
	{"time", offsetof(CFuzzFixture, m_flTime), 4},
	{"string", offsetof(CFuzzFixture, m_iszString), sizeof(string_t), true},
	{"model", offsetof(CFuzzFixture, m_iszModel), sizeof(string_t), true},
	{"sound", offsetof(CFuzzFixture, m_iszSound), sizeof(string_t), true},
	{"vector", offsetof(CFuzzFixture, m_vecVector), 12},
	{"position", offsetof(CFuzzFixture, m_vecPosition), 12},
	{"integer", offsetof(CFuzzFixture, m_iInteger), 4},
	{"tick", offsetof(CFuzzFixture, m_nTick), 4},
	{"boolean", offsetof(CFuzzFixture, m_bBoolean), 1},
	{"short", offsetof(CFuzzFixture, m_sShort), 2},
	{"character", offsetof(CFuzzFixture, m_cCharacter), 1},
	{"colour", offsetof(CFuzzFixture, m_clrColour), 4},
	{"custom", offsetof(CFuzzFixture, m_szCustom), 8},
	{"vmatrix", offsetof(CFuzzFixture, m_VMatrix), 64},
	{"vmatrixworld", offsetof(CFuzzFixture, m_VMatrixWorld), 64},
	{"matrix3x4", offsetof(CFuzzFixture, m_Matrix3x4), 48},
	{"shared", offsetof(CFuzzFixture, m_iShared), 4},
	{"inner", offsetof(CFuzzFixture, m_Inner) + offsetof(CFuzzInner, m_flInner), 4},
	{"depth", offsetof(CFuzzFixture, m_Inner) + offsetof(CFuzzInner, m_iDepth), 4},
};

const KeyRange *FindRange(const char *key)
{
	for (const KeyRange &range : s_Ranges)
	{
		if (V_CompareNoCase(range.key, key) == 0)
			return &range;
	}
	return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 65536)
		return 0;
	SpewOutputFunc(QuietSpew);

	const DataDescMap *map = CFuzzFixture::BuildDataDescMap();
	CFuzzInner pointed;
	memset(&pointed, 0x5A, sizeof(pointed));
	CFuzzFixture object;
	memset(&object, 0xA5, sizeof(object));
	object.m_pInner = &pointed;
	unsigned char pointedBefore[sizeof(pointed)];
	memcpy(pointedBefore, &pointed, sizeof(pointed));

	const std::string text(reinterpret_cast<const char *>(data), size);
	size_t start = 0;
	while (start <= text.size())
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		const std::string line = text.substr(start, end - start);
		start = end + 1;

		// "key value": the key ends at the first blank (no blank: empty value).
		const size_t blank = line.find(' ');
		const std::string key = line.substr(0, blank).c_str();
		const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1).c_str();

		unsigned char before[sizeof(object)];
		memcpy(before, &object, sizeof(object));
		const bool taken = ParseKeyIntoFields(&object, map->fields, map->fieldCount, key.c_str(), value.c_str());

		// A key is taken by its field, also by the custom field that refuses
		// an empty value (it may still have written its own field).
		const KeyRange *range = FindRange(key.c_str());
		if (taken != (range != nullptr))
			abort();
		const unsigned char *after = reinterpret_cast<const unsigned char *>(&object);
		for (size_t i = 0; i < sizeof(object); ++i)
		{
			const bool inside = range && i >= range->offset && i < range->offset + range->size;
			if (!inside && after[i] != before[i])
				abort();
		}
		if (range && range->pooled)
		{
			string_t pooled;
			memcpy(&pooled, after + range->offset, sizeof(pooled));
			if (value.empty() ? pooled != nullptr : (!pooled || V_CompareNoCase(pooled, value.c_str()) != 0))
				abort();
		}
	}
	if (memcmp(pointedBefore, &pointed, sizeof(pointed)) != 0)
		abort();

	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
