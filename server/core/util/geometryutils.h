// Free helpers of the server that need no entity state of their own:
// direction and angle conversions, distances to lines and segments, entity
// transforms as 4x4 matrices, parsing numbers, vectors and colours from map
// texts, formatting and log output, reading whole game files, random numbers
// seeded from the user command being run, and deciphering a buffer.
//
// Angles are in degrees; positive pitch looks down (a direction straight up
// has pitch -90). Every text written into a caller's buffer takes the
// buffer's size, is cut to fit and always terminated.
#pragma once

#include "game_shared/matrix4x4.h"
#include "tier0/platform.h"
#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

class CBaseEntity;
class ServerEdict;
struct CTraceRay;
struct CTraceResult;
struct color32;

// A copy of the text in new memory (free it with delete[]); null for a null
// text.
char *DuplicateString(const char *text);

// ---------------------------------------------------------------------------
// Geometry

// atan2(y, x) in [0, 360); 0 when x and y are both 0.
float UTIL_DirectionYaw(const Vector &direction);
// atan2(-z, horizontal length): -90 straight up, +90 straight down (also
// when x and y are both 0: -90 unless z is negative).
float UTIL_DirectionPitch(const Vector &direction);
// (cos yaw, sin yaw, 0).
Vector UTIL_YawDirection(float yaw);
// The yaw of the normalised direction in the matrix's frame: with x' and y'
// its components along columns 0 and 1, atan2(-y', x') in [0, 360); 0 when
// both are 0.
float UTIL_LocalYaw(const Matrix3x4 &matrix, const Vector &direction);
// The same with columns 0 and 2: atan2(z', x') in [0, 360).
float UTIL_LocalPitchAngle(const Matrix3x4 &matrix, const Vector &direction);
// The first component (x, y, z) whose magnitude exceeds 1 - epsilon becomes
// +1 or -1 and the other two 0; otherwise the direction is unchanged.
void UTIL_SnapDirectionToAxis(Vector &direction, float epsilon);
// Per axis: offset = clamp(offset + base, -halfSize, +halfSize) - base.
void UTIL_ClampOffset(Vector &offset, const Vector &base, const Vector &halfSize);
// The horizontal direction from `from` to `to` (normalised; zero stays zero)
// dotted with the facing's x and y.
float UTIL_DotToPoint2D(const Vector &from, const Vector &to, const Vector &facing);
// out = a + d * t, d the direction from a to b and t the projection of
// point - a on d; with clamp, t is kept within the segment.
void UTIL_ClosestPointOnLine(Vector &out, const Vector &a, const Vector &b, const Vector &point, bool clamp);
// The distance from the point to the segment a-b, negative when the nearest
// point is an end the point lies beyond. positionAlong (optional) gets the
// projection of point - a on the segment's direction, closest (optional) the
// nearest point.
float CalcDistanceToSegment(const Vector &point, const Vector &a, const Vector &b, float *positionAlong = nullptr,
	Vector *closest = nullptr);
// Whether the entity's forward direction, dotted with the normalised
// direction from its absolute origin to the point, is at least the limit;
// the dot is stored when asked. False for no entity.
bool UTIL_IsFacingPoint(CBaseEntity *entity, const Vector &point, float cosineLimit, float *dot = nullptr);
// UTIL_IsFacingPoint with the other entity's absolute origin; false when
// either is missing.
bool UTIL_IsFacingEntity(CBaseEntity *entity, CBaseEntity *other, float cosineLimit, float *dot = nullptr);
// out = transpose of the matrix's rotation applied to vector * scale.
void UTIL_InverseRotateScaled(Vector &out, const Matrix3x4 &matrix, const Vector &vector, float scale);
// The entity's absolute origin plus its smoothed velocity times the time.
// Nothing for no entity or no output.
void UTIL_PredictedPosition(CBaseEntity *entity, float time, Vector *out);
// The matrix of the entity's absolute origin and angles; identity for no
// entity.
void UTIL_EntityTransformMatrix(Matrix4x4 &out, CBaseEntity *entity, int attachment);
// The matrix of the entity's local origin and angles when it has an edict;
// identity otherwise.
void UTIL_EntityLocalTransformMatrix(Matrix4x4 &out, CBaseEntity *entity);
// Whether the box spanned by the two corners is free: a zero-length hull
// trace at its centre (mask 0x0200400B, passing over the ignored entity)
// that hits nothing and is neither all-solid nor start-solid.
bool UTIL_IsBoxClear(CBaseEntity *ignore, const Vector &cornerA, const Vector &cornerB);
// value / "sv_gravity" when the gravity is above 0, else 0.
float UTIL_DivideByGravity(float value);
// Zeroes the record, then fraction 1 and the surface "**empty**".
void UTIL_ClearTrace(CTraceResult &trace);
// Fills a trace result from a ray and a hit: start-solid when the fraction is
// 0, start and end along the ray, the plane, contents and hit group, the
// edict's entity (the world's without an edict) and the surface "**empty**".
void UTIL_FillTraceFromRay(CTraceResult &trace, const CTraceRay &ray, ServerEdict *edict, float fraction,
	int hitGroup, int contents, const Vector &planeNormal, float planeDistance);
// Debug colours: 1 red, 2 yellow, 3 green, 4 blue, any other white.
void UTIL_ColorForKind(int kind, int &r, int &g, int &b);

// ---------------------------------------------------------------------------
// Text and files

// printf-style formatting into one library-wide buffer of 1024 characters
// (cut to fit), overwritten by the next call.
char *UTIL_FormatTemp(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats at most 1023 characters and hands them to the engine's log.
void UTIL_LogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats at most 1023 characters and prints them as a warning.
void UTIL_WarningFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The whole file, read from the "GAME" search path into memory the file
// system allocates (with a terminating zero byte after the contents); null
// when it cannot be read. The length read is stored when asked. Free the
// memory with UTIL_FreeGameFile.
void *UTIL_ReadGameFile(const char *fileName, int *length = nullptr);
void UTIL_FreeGameFile(void *memory);
// Copies the text up to the delimiter or its end into out (at most
// outSize - 1 characters, always terminated). Returns the text after the
// delimiter, the end of the text when there was none, and null (out empty)
// for a null or empty text.
const char *UTIL_CopyToDelimiter(char *out, int outSize, const char *text, char delimiter);
// Copies the characters before the first '#' (or all) into out, cut to fit.
void UTIL_CopyBeforeHash(const char *text, char *out, int outSize);
// Reads up to count numbers from the first 127 characters of the text,
// separated by runs of blank and control characters; missing ones are 0.
void UTIL_ParseFloats(float *out, int count, const char *text);
// UTIL_ParseFloats with count 3.
void UTIL_ParseVector(Vector &out, const char *text);
// Reads up to count integers from the first 127 characters of the text, each
// ending at the next single blank; missing ones are 0. Values beyond the
// 32-bit range are clamped to it.
void UTIL_ParseInts(int *out, int count, const char *text);
// Four integers, each stored as its low 8 bits.
void UTIL_ParseColor32(color32 &out, const char *text);
// Splits the first 255 characters of the text at ',' (empty pieces are
// skipped): the first piece is read into the first vector, every later one
// into the second. A vector without a piece is left as it was.
void UTIL_ParseTwoVectors(Vector &first, Vector &second, const char *text);
// Two vectors; the direction is the normalised second minus the first (a
// missing vector counts as zero).
void UTIL_ParseOriginAndDirection(Vector &origin, Vector &direction, const char *text);
void UTIL_ParseDirection(Vector &direction, const char *text);
// True unless the game rules play a team game; then true only when both
// names are non-empty and equal ignoring case.
bool UTIL_TeamsMatch(const char *teamA, const char *teamB);

// Whether the game rules play a team game: installed by the game rules while
// they exist. Without game rules (null) no team game is played.
extern bool (*g_pfnGameRulesIsTeamGame)();

// ---------------------------------------------------------------------------
// Random numbers seeded from the user command being run

// Each seeds the library's random generator with the CRC-32 of the current
// prediction seed (4 bytes, little-endian), the extra seed (4 bytes) and the
// text's bytes, then draws: the same text and extra seed during one user
// command give the same numbers.
float SeededRandomFloat(const char *text, float minimum, float maximum, int extraSeed);
int SeededRandomInt(const char *text, int minimum, int maximum, int extraSeed);
// Three floats drawn for x, y and z in that order.
void SeededRandomVector(Vector &out, const char *text, float minimum, float maximum, int extraSeed);
void SeededRandomAngles(QAngle &out, const char *text, float minimum, float maximum, int extraSeed);

// ---------------------------------------------------------------------------
// Deciphering

// Deciphers every whole 8-byte block of the buffer in place with the level-0
// ICE cipher keyed from the key text (its first 8 bytes, zero-padded when it
// is shorter); the last length mod 8 bytes are left unchanged. Nothing for a
// null key.
void UTIL_DecryptBuffer(uint8 *buffer, int length, const char *key);
