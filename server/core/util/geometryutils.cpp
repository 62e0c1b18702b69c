// Geometry, text, file and random helpers of the server.
#include "server/core/util/geometryutils.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "engine/ifilesystem.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/tracefilter.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/checksum_crc.h"
#include "tier1/convar.h"
#include "tier1/icecipher.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

bool (*g_pfnGameRulesIsTeamGame)() = nullptr;

namespace
{
constexpr float RAD_TO_DEG = 57.29578f;
constexpr float DEG_TO_RAD = 0.017453292f;

// Longest text the number parsers read (characters, without terminator).
constexpr int MAX_NUMBER_TEXT = 127;
// Longest text the two-vector parser reads.
constexpr int MAX_TWO_VECTOR_TEXT = 255;
// Size of the formatting buffers.
constexpr int FORMAT_BUFFER_SIZE = 1024;

// Atan2 in degrees raised into [0, 360).
float PositiveDegrees(float y, float x)
{
	float angle = atan2f(y, x) * RAD_TO_DEG;
	if (angle < 0.0f)
		angle += 360.0f;
	return angle;
}

// The 4x4 form of an origin and angles: the 3x4 transform's rows with
// (0, 0, 0, 1) below.
void OriginAnglesToMatrix4x4(Matrix4x4 &out, const Vector &origin, const QAngle &angles)
{
	Matrix3x4 transform;
	AnglesOriginToMatrix3x4(angles, origin, transform);
	for (int row = 0; row < 3; ++row)
	{
		for (int column = 0; column < 4; ++column)
			out.m[row][column] = transform[row][column];
	}
	out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
	out.m[3][3] = 1.0f;
}

void IdentityMatrix4x4(Matrix4x4 &out)
{
	for (int row = 0; row < 4; ++row)
	{
		for (int column = 0; column < 4; ++column)
			out.m[row][column] = row == column ? 1.0f : 0.0f;
	}
}

// Blank and control characters separate numbers.
bool IsNumberSeparator(char c)
{
	return static_cast<unsigned char>(c) < 33;
}

// A parsed number as a float; magnitudes beyond the float range become
// infinities rather than an undefined conversion.
// A number from map text: decimal digits only (an optional sign, digits, a
// point, an exponent). The C library would also read "nan", "inf" and
// hexadecimal forms, which map text never means and which would put NaN or
// infinite values into positions; those read as 0. Values beyond the float
// range are held at its ends.
float ReadDecimalFloat(const char *text)
{
	const char *p = text;
	if (*p == '+' || *p == '-')
		++p;
	if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9')))
		return 0.0f;
	// Stop before a hexadecimal prefix: "0x10" is the number 0 followed by text.
	char digits[MAX_NUMBER_TEXT + 1];
	int n = 0;
	for (const char *q = text; *q && n < MAX_NUMBER_TEXT; ++q)
	{
		const char c = *q;
		const bool exponentSign = (c == '+' || c == '-') && n > 0 && (digits[n - 1] == 'e' || digits[n - 1] == 'E');
		if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || exponentSign || (n == 0 && (c == '+' || c == '-'))))
			break;
		digits[n++] = c;
	}
	digits[n] = '\0';
	const double value = strtod(digits, nullptr);
	if (value > FLT_MAX)
		return FLT_MAX;
	if (value < -FLT_MAX)
		return -FLT_MAX;
	return static_cast<float>(value);
}

// The C library's integer reading, clamped to the 32-bit range instead of
// overflowing.
int ReadClampedInt(const char *text)
{
	const long long value = strtoll(text, nullptr, 10);
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return static_cast<int>(value);
}

// Seeds the random generator from the user command, the extra seed and the
// text.
void SeedFromCommand(const char *text, int extraSeed)
{
	uint8 head[8];
	const uint32 seed = static_cast<uint32>(CBaseEntity::PredictionSeed());
	const uint32 extra = static_cast<uint32>(extraSeed);
	for (int i = 0; i < 4; ++i)
	{
		head[i] = static_cast<uint8>(seed >> (8 * i));
		head[4 + i] = static_cast<uint8>(extra >> (8 * i));
	}
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, head, sizeof(head));
	if (text)
		Crc32_Update(&crc, text, static_cast<int>(strlen(text)));
	Crc32_Final(&crc);
	RandomSeed(static_cast<int>(crc));
}

// Splits text at the separator into pieces, skipping empty ones: each call
// returns the next piece (terminated in place) or null after the last.
char *NextPiece(char *&cursor, char separator)
{
	while (*cursor == separator)
		++cursor;
	if (!*cursor)
		return nullptr;
	char *piece = cursor;
	while (*cursor && *cursor != separator)
		++cursor;
	if (*cursor)
		*cursor++ = '\0';
	return piece;
}
} // namespace

char *DuplicateString(const char *text)
{
	if (!text)
		return nullptr;
	const size_t length = strlen(text) + 1;
	char *copy = new char[length];
	memcpy(copy, text, length);
	return copy;
}

// ---------------------------------------------------------------------------
// Geometry

float UTIL_DirectionYaw(const Vector &direction)
{
	if (direction.x == 0.0f && direction.y == 0.0f)
		return 0.0f;
	return PositiveDegrees(direction.y, direction.x);
}

float UTIL_DirectionPitch(const Vector &direction)
{
	if (direction.x == 0.0f && direction.y == 0.0f)
		return direction.z < 0.0f ? 90.0f : -90.0f;
	const float horizontal = MathSqrt(direction.x * direction.x + direction.y * direction.y);
	return atan2f(-direction.z, horizontal) * RAD_TO_DEG;
}

Vector UTIL_YawDirection(float yaw)
{
	const float radians = yaw * DEG_TO_RAD;
	return Vector(cosf(radians), sinf(radians), 0.0f);
}

float UTIL_LocalYaw(const Matrix3x4 &matrix, const Vector &direction)
{
	Vector normal = direction;
	VectorNormalize(normal);
	Vector local;
	InverseRotateVector3x4(normal, matrix, local);
	if (local.x == 0.0f && local.y == 0.0f)
		return 0.0f;
	return PositiveDegrees(-local.y, local.x);
}

float UTIL_LocalPitchAngle(const Matrix3x4 &matrix, const Vector &direction)
{
	Vector normal = direction;
	VectorNormalize(normal);
	Vector local;
	InverseRotateVector3x4(normal, matrix, local);
	if (local.x == 0.0f && local.z == 0.0f)
		return 0.0f;
	return PositiveDegrees(local.z, local.x);
}

void UTIL_SnapDirectionToAxis(Vector &direction, float epsilon)
{
	const float limit = 1.0f - epsilon;
	for (int i = 0; i < 3; ++i)
	{
		if (fabsf(direction[i]) > limit)
		{
			const float sign = direction[i] < 0.0f ? -1.0f : 1.0f;
			direction = Vector(0.0f, 0.0f, 0.0f);
			direction[i] = sign;
			return;
		}
	}
}

void UTIL_ClampOffset(Vector &offset, const Vector &base, const Vector &halfSize)
{
	for (int i = 0; i < 3; ++i)
	{
		float value = offset[i] + base[i];
		if (value < -halfSize[i])
			value = -halfSize[i];
		else if (value > halfSize[i])
			value = halfSize[i];
		offset[i] = value - base[i];
	}
}

float UTIL_DotToPoint2D(const Vector &from, const Vector &to, const Vector &facing)
{
	Vector flat(to.x - from.x, to.y - from.y, 0.0f);
	VectorNormalize(flat);
	return flat.x * facing.x + flat.y * facing.y;
}

void UTIL_ClosestPointOnLine(Vector &out, const Vector &a, const Vector &b, const Vector &point, bool clamp)
{
	Vector direction = b - a;
	const float length = VectorNormalize(direction);
	float t = DotProduct(point - a, direction);
	if (clamp)
	{
		if (t < 0.0f)
			t = 0.0f;
		else if (t > length)
			t = length;
	}
	out = a + direction * t;
}

float CalcDistanceToSegment(const Vector &point, const Vector &a, const Vector &b, float *positionAlong,
	Vector *closest)
{
	Vector direction = b - a;
	const float length = VectorNormalize(direction);
	const float t = DotProduct(point - a, direction);
	if (positionAlong)
		*positionAlong = t;

	Vector nearest;
	float distance;
	if (t < 0.0f)
	{
		nearest = a;
		distance = -(point - a).Length();
	}
	else if (t > length)
	{
		nearest = b;
		distance = -(point - b).Length();
	}
	else
	{
		nearest = a + direction * t;
		distance = (point - nearest).Length();
	}
	if (closest)
		*closest = nearest;
	return distance;
}

bool UTIL_IsFacingPoint(CBaseEntity *entity, const Vector &point, float cosineLimit, float *dot)
{
	if (!entity)
		return false;
	Vector forward;
	entity->GetDirectionVectors(&forward, nullptr, nullptr);
	Vector toPoint = point - entity->CurrentAbsOrigin();
	VectorNormalize(toPoint);
	const float product = DotProduct(forward, toPoint);
	if (dot)
		*dot = product;
	return product >= cosineLimit;
}

bool UTIL_IsFacingEntity(CBaseEntity *entity, CBaseEntity *other, float cosineLimit, float *dot)
{
	if (!entity || !other)
		return false;
	return UTIL_IsFacingPoint(entity, other->CurrentAbsOrigin(), cosineLimit, dot);
}

void UTIL_InverseRotateScaled(Vector &out, const Matrix3x4 &matrix, const Vector &vector, float scale)
{
	InverseRotateVector3x4(vector * scale, matrix, out);
}

void UTIL_PredictedPosition(CBaseEntity *entity, float time, Vector *out)
{
	if (!entity || !out)
		return;
	// The smoothed velocity of the entity itself. A player in a vehicle, a
	// character driving one and an animated model moving along its sequence
	// take their velocity from the vehicle or the sequence; those classes
	// supply it through their own overrides once they exist.
	const Vector velocity = entity->GetSmoothVelocity();
	*out = entity->CurrentAbsOrigin() + velocity * time;
}

void UTIL_EntityTransformMatrix(Matrix4x4 &out, CBaseEntity *entity, int attachment)
{
	if (!entity)
	{
		IdentityMatrix4x4(out);
		return;
	}
	// Attachments belong to animated models; an entity without them uses its
	// absolute origin and angles.
	(void)attachment;
	OriginAnglesToMatrix4x4(out, entity->CurrentAbsOrigin(), entity->CurrentAbsAngles());
}

void UTIL_EntityLocalTransformMatrix(Matrix4x4 &out, CBaseEntity *entity)
{
	if (!entity || !entity->GetEdict())
	{
		IdentityMatrix4x4(out);
		return;
	}
	OriginAnglesToMatrix4x4(out, entity->GetLocalOrigin(), entity->GetLocalAngles());
}

bool UTIL_IsBoxClear(CBaseEntity *ignore, const Vector &cornerA, const Vector &cornerB)
{
	const Vector centre = (cornerA + cornerB) * 0.5f;
	Vector half = (cornerB - cornerA) * 0.5f;
	for (int i = 0; i < 3; ++i)
		half[i] = fabsf(half[i]);
	CTraceResult trace;
	UTIL_TraceHullIgnore(centre, centre, -half, half, MASK_SOLID_BASE, ignore, COLLISION_GROUP_NONE, &trace);
	return trace.m_flFraction == 1.0f && !trace.m_bAllSolid && !trace.m_bStartSolid;
}

float UTIL_DivideByGravity(float value)
{
	ConVar *gravity = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
	if (!gravity)
		return 0.0f;
	const float g = gravity->GetFloat();
	return g > 0.0f ? value / g : 0.0f;
}

void UTIL_ClearTrace(CTraceResult &trace)
{
	memset(static_cast<void *>(&trace), 0, sizeof(trace));
	trace.m_flFraction = 1.0f;
	trace.m_Surface.m_pszName = "**empty**";
	trace.m_Surface.m_nSurfaceProps = 0;
}

void UTIL_FillTraceFromRay(CTraceResult &trace, const CTraceRay &ray, ServerEdict *edict, float fraction,
	int hitGroup, int contents, const Vector &planeNormal, float planeDistance)
{
	trace.m_bStartSolid = fraction == 0.0f;
	trace.m_flFraction = fraction;
	trace.m_vecStart = ray.m_Start;
	trace.m_vecEnd = ray.m_Start + ray.m_Delta * fraction;
	trace.m_Plane.normal = planeNormal;
	trace.m_Plane.dist = planeDistance;
	trace.m_nContents = contents;
	trace.m_nHitGroup = hitGroup;
	trace.m_pEnt = EntityFromEdict(edict);
	trace.m_Surface.m_pszName = "**empty**";
}

void UTIL_ColorForKind(int kind, int &r, int &g, int &b)
{
	switch (kind)
	{
	case 1:
		r = 255, g = 0, b = 0;
		break;
	case 2:
		r = 255, g = 255, b = 0;
		break;
	case 3:
		r = 0, g = 255, b = 0;
		break;
	case 4:
		r = 0, g = 0, b = 255;
		break;
	default:
		r = 255, g = 255, b = 255;
		break;
	}
}

// ---------------------------------------------------------------------------
// Text and files

char *UTIL_FormatTemp(const char *format, ...)
{
	static char s_Buffer[FORMAT_BUFFER_SIZE];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(s_Buffer, sizeof(s_Buffer), format, args);
	va_end(args);
	return s_Buffer;
}

void UTIL_LogPrintf(const char *format, ...)
{
	char buffer[FORMAT_BUFFER_SIZE];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(buffer, sizeof(buffer), format, args);
	va_end(args);
	if (engine)
		engine->LogPrint(buffer);
}

void UTIL_WarningFormatted(const char *format, ...)
{
	char buffer[FORMAT_BUFFER_SIZE];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(buffer, sizeof(buffer), format, args);
	va_end(args);
	Warning("%s", buffer);
}

void *UTIL_ReadGameFile(const char *fileName, int *length)
{
	if (!g_pFullFileSystem || !fileName)
		return nullptr;
	FileHandle_t file = g_pFullFileSystem->Open(fileName, "rb", "GAME");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return nullptr;

	void *memory = nullptr;
	const unsigned int size = g_pFullFileSystem->Size(file);
	// One byte more for the terminator; the read count is an int.
	if (size < static_cast<unsigned int>(INT_MAX))
	{
		memory = g_pFullFileSystem->AllocAlignedReadBuffer(file, size + 1);
		if (memory)
		{
			const int read = g_pFullFileSystem->Read(memory, static_cast<int>(size), file);
			if (read == static_cast<int>(size))
			{
				static_cast<char *>(memory)[size] = '\0';
				if (length)
					*length = read;
			}
			else
			{
				g_pFullFileSystem->FreeAlignedReadBuffer(memory);
				memory = nullptr;
			}
		}
	}
	g_pFullFileSystem->Close(file);
	return memory;
}

void UTIL_FreeGameFile(void *memory)
{
	if (memory && g_pFullFileSystem)
		g_pFullFileSystem->FreeAlignedReadBuffer(memory);
}

const char *UTIL_CopyToDelimiter(char *out, int outSize, const char *text, char delimiter)
{
	if (out && outSize > 0)
		out[0] = '\0';
	if (!text || !*text)
		return nullptr;

	int written = 0;
	for (; *text && *text != delimiter; ++text)
	{
		if (out && written < outSize - 1)
			out[written++] = *text;
	}
	if (out && outSize > 0)
		out[written] = '\0';
	// Past the delimiter, or at the end of the text when there was none.
	return *text ? text + 1 : text;
}

void UTIL_CopyBeforeHash(const char *text, char *out, int outSize)
{
	if (!out || outSize < 1)
		return;
	int written = 0;
	if (text)
	{
		for (; *text && *text != '#' && written < outSize - 1; ++text)
			out[written++] = *text;
	}
	out[written] = '\0';
}

void UTIL_ParseFloats(float *out, int count, const char *text)
{
	if (!out || count < 1)
		return;
	char buffer[MAX_NUMBER_TEXT + 1];
	V_CopyString(buffer, text ? text : "", sizeof(buffer));

	int read = 0;
	char *cursor = buffer;
	while (read < count)
	{
		while (*cursor && IsNumberSeparator(*cursor))
			++cursor;
		if (!*cursor)
			break;
		char *number = cursor;
		while (*cursor && !IsNumberSeparator(*cursor))
			++cursor;
		const char saved = *cursor;
		*cursor = '\0';
		out[read++] = ReadDecimalFloat(number);
		*cursor = saved;
	}
	for (; read < count; ++read)
		out[read] = 0.0f;
}

void UTIL_ParseVector(Vector &out, const char *text)
{
	float values[3];
	UTIL_ParseFloats(values, 3, text);
	out = Vector(values[0], values[1], values[2]);
}

void UTIL_ParseInts(int *out, int count, const char *text)
{
	if (!out || count < 1)
		return;
	char buffer[MAX_NUMBER_TEXT + 1];
	V_CopyString(buffer, text ? text : "", sizeof(buffer));

	int read = 0;
	const char *cursor = buffer;
	while (read < count)
	{
		out[read++] = ReadClampedInt(cursor);
		cursor = strchr(cursor, ' ');
		if (!cursor)
			break;
		++cursor;
	}
	for (; read < count; ++read)
		out[read] = 0;
}

void UTIL_ParseColor32(color32 &out, const char *text)
{
	int values[4];
	UTIL_ParseInts(values, 4, text);
	out.r = static_cast<uint8>(values[0]);
	out.g = static_cast<uint8>(values[1]);
	out.b = static_cast<uint8>(values[2]);
	out.a = static_cast<uint8>(values[3]);
}

void UTIL_ParseTwoVectors(Vector &first, Vector &second, const char *text)
{
	char buffer[MAX_TWO_VECTOR_TEXT + 1];
	V_CopyString(buffer, text ? text : "", sizeof(buffer));

	char *cursor = buffer;
	bool isFirst = true;
	for (char *piece = NextPiece(cursor, ','); piece; piece = NextPiece(cursor, ','))
	{
		UTIL_ParseVector(isFirst ? first : second, piece);
		isFirst = false;
	}
}

void UTIL_ParseOriginAndDirection(Vector &origin, Vector &direction, const char *text)
{
	Vector start(0.0f, 0.0f, 0.0f);
	Vector end(0.0f, 0.0f, 0.0f);
	UTIL_ParseTwoVectors(start, end, text);
	origin = start;
	direction = end - start;
	VectorNormalize(direction);
}

void UTIL_ParseDirection(Vector &direction, const char *text)
{
	Vector origin;
	UTIL_ParseOriginAndDirection(origin, direction, text);
}

bool UTIL_TeamsMatch(const char *teamA, const char *teamB)
{
	if (!g_pfnGameRulesIsTeamGame || !g_pfnGameRulesIsTeamGame())
		return true;
	if (!teamA || !teamB || !*teamA || !*teamB)
		return false;
	return V_CompareNoCaseCrt(teamA, teamB) == 0;
}

// ---------------------------------------------------------------------------
// Random numbers

float SeededRandomFloat(const char *text, float minimum, float maximum, int extraSeed)
{
	SeedFromCommand(text, extraSeed);
	return RandomFloat(minimum, maximum);
}

int SeededRandomInt(const char *text, int minimum, int maximum, int extraSeed)
{
	SeedFromCommand(text, extraSeed);
	return RandomInt(minimum, maximum);
}

void SeededRandomVector(Vector &out, const char *text, float minimum, float maximum, int extraSeed)
{
	SeedFromCommand(text, extraSeed);
	out.x = RandomFloat(minimum, maximum);
	out.y = RandomFloat(minimum, maximum);
	out.z = RandomFloat(minimum, maximum);
}

void SeededRandomAngles(QAngle &out, const char *text, float minimum, float maximum, int extraSeed)
{
	SeedFromCommand(text, extraSeed);
	out.x = RandomFloat(minimum, maximum);
	out.y = RandomFloat(minimum, maximum);
	out.z = RandomFloat(minimum, maximum);
}

// ---------------------------------------------------------------------------
// Deciphering

void UTIL_DecryptBuffer(uint8 *buffer, int length, const char *key)
{
	if (!key || !buffer || length < 8)
		return;
	IceBlockCipher cipher(0);
	// The key text may be shorter than the cipher's key: the rest is zeros,
	// so nothing past the text is read.
	uint8 keyBytes[8] = {};
	const size_t keyLength = strnlen(key, sizeof(keyBytes));
	memcpy(keyBytes, key, keyLength);
	cipher.SetKey(keyBytes);

	const int blocks = length / 8;
	for (int i = 0; i < blocks; ++i)
	{
		uint8 plain[8];
		cipher.DecryptBlock(buffer + 8 * i, plain);
		memcpy(buffer + 8 * i, plain, sizeof(plain));
	}
}
