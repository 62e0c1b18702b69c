// Free helpers that many client parts share: formatted text, player names
// made safe to show, local-player queries, the screen size, angle helpers,
// the water-surface search, a bounded tokenizer for key-value-like text and
// the client's clock.
//
// Number parsing (UTIL_ParseFloats, UTIL_ParseVector, UTIL_ParseInts,
// UTIL_ParseColor32, UTIL_CopyToDelimiter) lives in game_shared/util/textparsing.h,
// intervals (ParseInterval, RandomInInterval) in
// game_shared/choreography/interpolatortypes.h and the seed hash
// (HashSeedAndName) in game_shared/util/seededrandom.h, the signed
// distance to a segment (CalcDistanceToSegment) in
// game_shared/physics/collisionutils.h: both libraries use the same code.
#pragma once

#include "engine/vgui/vguitypes.h"
#include "tier1/vector.h"

// printf-style formatting into one library-wide 1024-byte buffer, cut to fit
// and terminated; each call overwrites the previous result.
const char *FormatToStaticBuffer(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Copies a player name for display into destination (size bytes, always
// terminated): a '#' at the very start and every '%' become '*' (so the name
// is neither a localisation token nor a format), and every '&' is doubled
// when both copies and the terminator still fit (dropped otherwise).
void CopyNameForDisplay(const char *name, char *destination, int size);
// The same into one library-wide 65-byte buffer, overwritten by each call.
const char *CopyNameForDisplayStatic(const char *name);

// The engine's localised text message of that name (scripts/titles.txt);
// null when there is none (or no engine).
struct TextMessageRecord;
const TextMessageRecord *FindTextMessage(const char *name);

// Whether the index is a player slot: above 0 and not above the maximum
// number of clients.
bool IsClientIndex(int index);
// The entity at that index when it is a player; else none.
class C_BasePlayer;
C_BasePlayer *GetClientPlayerByIndex(int index);

// The local player's observer mode, the entity index of the target it
// spectates and its team; 0 without a local player (or target).
int GetSpectatorMode();
int GetSpectatorTarget();
int LocalPlayerTeam();
// The index of the entity the engine renders the view from: the one the
// server set (a camera), else the local player's; 0 without either.
int CurrentViewEntityIndex();

// The HUD size (GetHudSize): the client root panel's, or the drawing
// surface's screen without one (0 without either).
int QueryScreenWidth();
int QueryScreenHeight();

// Projects position (+ offset when given) through the view's world-to-screen
// transform to pixels of the screen: x = sx * width / 2 + width / 2, y = sy *
// -height / 2 + height / 2, each step truncated. A point behind the camera
// gives x = y = -640 and false.
bool ProjectToScreenPixels(const Vector &position, int &x, int &y, const Vector *offset = nullptr);
// A pixel coordinate computed in floats, truncated to an int: values beyond
// +-16777216 (a point projected from near the eye plane or from behind it)
// stop there, NaN gives 0, so the conversion is always defined.
int ScreenPixelFromFloat(float value);

// The sum of the drawing surface's character widths of the text's
// characters in the font; 0 without a surface or text.
int MeasureWideTextWidth(vgui::FontId font, const wchar *text);

// The distance from the point to the segment: positive to a point inside
// the segment's span, negated to the nearer end when the point projects
// before the start or past the end (so a negative answer means the closest
// point is an end). fraction (when given) receives the projection's length
// along the segment's direction, closest (when given) the closest point.
float SignedDistanceToSegment(const Vector &point, const Vector &start, const Vector &end, float *fraction,
	Vector *closest);

// For each component: above 180 loses 360, below -180 gains 360 (once).
void WrapAnglesOnce(QAngle &angles);
// Spherical interpolation between two orientations by the fraction.
void AnglesSlerp(const QAngle &from, const QAngle &to, float fraction, QAngle &out);
// The height of the water surface above (x, y, lowZ), searched up to highZ by
// halving the interval down to 1 unit; lowZ when that point is not in water,
// highZ when highZ is in water too.
float FindWaterSurfaceHeight(const Vector &position, float lowZ, float highZ);

// Bubbles rising in the box from mins to maxs up to the water surface above
// its centre (searched up to 1024 units), sent through the temp-entity
// system to the players that can hear the centre: "sprites/bubble.vmt", the
// count, speed 8.
void UTIL_BubblesInBox(const Vector &mins, const Vector &maxs, int count);

// The ray (a line or a box sweep) clipped against the one entity, when the
// entity collides with the collision group; otherwise an empty trace with
// fraction 1 (as without a trace service). A brush entity that is solid to
// nothing (a weather volume) is clipped by its brush all the same.
struct CTraceRay;
struct CTraceResult;
class C_BaseEntity;
void UTIL_TraceAgainstEntity(const CTraceRay &ray, unsigned int mask, C_BaseEntity *entity, int collisionGroup,
	CTraceResult *trace);

// The hit entity's impact (C_BaseEntity::ApplyImpactTrace with the damage
// type and the impact's name, none for "Impact") when the trace hit an
// entity short of its end on a surface that is neither sky nor undrawn.
void PlayImpactForTrace(CTraceResult &trace, int damageType, const char *impactName);

// Reads one token of key-value-like text into token (tokenSize bytes, always
// terminated; a longer token is cut to fit and its rest skipped). Blanks and
// "//" and "/* */" comments are skipped; a double-quoted text is one token
// (quoted is set); each of "{}()':" is a token by itself; anything else runs
// to the next of those or a blank. Returns the text after the token, null at
// the end of the text (or for null text).
const char *ReadTextToken(const char *text, char *token, int tokenSize, bool *quoted);

// The current time from the global-variables block.
float CurrentClientTime();
