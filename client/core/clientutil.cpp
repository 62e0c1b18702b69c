/*
 * Small helpers built on the engine's interface pointers, many of which test the pointer first and
 * give a neutral answer such as 0, null or an empty trace without it. Pixel projection runs
 * through WorldToScreenNormalized, the HUD size and ScreenPixelFromFloat; the bubble effect takes
 * its rise height from the water search, which samples point contents. The state kept between
 * calls is two static text buffers, so the text returned by either formatter lasts only until that
 * formatter is called again.
 */
#include "client/core/clientutil.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/tempentssystem.h"
#include "client/menus/panelsystem.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "engine/contents.h"
#include "engine/icollideable.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "engine/ienginetrace.h"
#include "engine/ivrenderview.h"
#include "engine/vgui/isurface.h"
#include "game_shared/util/recipientfilter.h"
#include "panels/controls.h"
#include "tier1/quaternion.h"

namespace
{
constexpr int STATIC_TEXT_SIZE = 1024;
constexpr int STATIC_NAME_SIZE = 65;

// Characters that are a token by themselves.
bool IsBreakCharacter(char c)
{
	return c == '{' || c == '}' || c == '(' || c == ')' || c == '\'' || c == ':';
}

// The cast keeps bytes from 0x80 up, as in UTF-8 text, above the space; as signed chars they would
// be negative and count as blanks. The terminator counts as a blank too, so scanning loops must
// test for it separately.
bool IsBlank(char c)
{
	return static_cast<unsigned char>(c) <= ' ';
}

// Needs enginetrace to be set; FindWaterSurfaceHeight tests it before the first call.
bool InWater(float x, float y, float z)
{
	return (enginetrace->GetPointContents(Vector(x, y, z)) & MASK_WATER) != 0;
}
} // namespace

const char *FormatToStaticBuffer(const char *format, ...)
{
	// An earlier result must not be passed back in as an argument, since vsnprintf would then read
	// the buffer it is writing.
	static char s_Text[STATIC_TEXT_SIZE];
	va_list args;
	va_start(args, format);
	vsnprintf(s_Text, sizeof(s_Text), format, args);
	va_end(args);
	return s_Text;
}

// With size 4, "ab&c" becomes "abc": after two characters the doubled ampersand and the terminator
// would need five bytes, so it is dropped, while the c still fits.
void CopyNameForDisplay(const char *name, char *destination, int size)
{
	if (!destination || size < 1)
		return;
	int written = 0;
	if (name)
	{
		for (int read = 0; name[read] && written < size - 1; ++read)
		{
			const char c = name[read];
			if ((c == '#' && read == 0) || c == '%')
			{
				destination[written++] = '*';
			}
			else if (c == '&')
			{
				// Both copies and the terminator must fit, else the ampersand
				// is left out.
				if (written + 2 < size)
				{
					destination[written++] = '&';
					destination[written++] = '&';
				}
			}
			else
			{
				destination[written++] = c;
			}
		}
	}
	destination[written] = '\0';
}

const char *CopyNameForDisplayStatic(const char *name)
{
	static char s_Name[STATIC_NAME_SIZE];
	CopyNameForDisplay(name, s_Name, sizeof(s_Name));
	return s_Name;
}

const TextMessageRecord *FindTextMessage(const char *name)
{
	return engine ? engine->TextMessageGet(name) : nullptr;
}

bool IsClientIndex(int index)
{
	// With 32 clients, 1 and 32 pass while 0 and 33 do not; without the globals block no index
	// passes.
	return index > 0 && gpGlobals && index <= gpGlobals->m_nMaxClients;
}

C_BasePlayer *GetClientPlayerByIndex(int index)
{
	C_BaseEntity *entity = cl_entitylist ? cl_entitylist->GetEntityAtIndex(index) : nullptr;
	// The downcast is not checked at run time, so the IsPlayerClass test has to come first.
	return entity && entity->IsPlayerClass() ? static_cast<C_BasePlayer *>(entity) : nullptr;
}

int GetSpectatorMode()
{
	const C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	return player ? player->GetObserverModeValue() : 0;
}

int GetSpectatorTarget()
{
	const C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	const C_BaseEntity *target = player ? player->GetSpectatedTarget() : nullptr;
	return target ? target->GetEntityIndex() : 0;
}

int LocalPlayerTeam()
{
	const C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	return player ? player->m_iTeamNum : 0;
}

int CurrentViewEntityIndex()
{
	// Index 0 is a valid answer here, so only a negative one falls through to the local player; a
	// missing render view is turned into -1 to take that path.
	const int viewEntity = render ? render->GetViewEntity() : -1;
	if (viewEntity >= 0)
		return viewEntity;
	return engine ? engine->GetLocalPlayer() : 0;
}

bool ProjectToScreenPixels(const Vector &position, int &x, int &y, const Vector *offset)
{
	Vector screen;
	// A true result means the point lies behind the camera, the reverse of this function's own
	// return value.
	if (WorldToScreenNormalized(offset ? position + *offset : position, screen))
	{
		x = y = -640;
		return false;
	}
	const int width = QueryScreenWidth();
	const int height = QueryScreenHeight();
	// On a 1280 by 720 screen the normalized point (0.5, 0.5) gives x = 320 + 640 = 960 and y =
	// -180 + 360 = 180; the negative factor is there because pixel rows count downwards.
	const int halfWidth = static_cast<int>(static_cast<float>(width) * 0.5f);
	const int halfHeight = static_cast<int>(static_cast<float>(height) * 0.5f);
	x = ScreenPixelFromFloat(screen.x * static_cast<float>(width) * 0.5f) + halfWidth;
	y = ScreenPixelFromFloat(screen.y * static_cast<float>(height) * -0.5f) + halfHeight;
	return true;
}

int ScreenPixelFromFloat(float value)
{
	constexpr float kLimit = 16777216.0f;
	// NaN has to be caught before the clamp: fmax returns its other operand for NaN, which would
	// give -16777216 instead of 0.
	if (std::isnan(value))
		return 0;
	return static_cast<int>(std::fmin(std::fmax(value, -kLimit), kLimit));
}

int QueryScreenWidth()
{
	int width = 0;
	int height = 0;
	GetHudSize(width, height);
	return width;
}

int QueryScreenHeight()
{
	int width = 0;
	int height = 0;
	GetHudSize(width, height);
	return height;
}

void WrapAnglesOnce(QAngle &angles)
{
	// 270 becomes -90, but 600 becomes 240 and stays out of range, so callers must pass angles at
	// most one turn away. Exactly 180 and -180 are left as they are.
	for (int i = 0; i < 3; ++i)
	{
		if (angles[i] > 180.0f)
			angles[i] -= 360.0f;
		else if (angles[i] < -180.0f)
			angles[i] += 360.0f;
	}
}

void AnglesSlerp(const QAngle &from, const QAngle &to, float fraction, QAngle &out)
{
	// Blending the angles one by one would take 350 to 10 degrees back through 180. Both inputs
	// are converted before out is written, so out may be the same object as either.
	Quaternion p;
	Quaternion q;
	Quaternion blended;
	AnglesToQuaternion(from, p);
	AnglesToQuaternion(to, q);
	QuaternionSlerp(p, q, fraction, blended);
	QuaternionToAngles(blended, out);
}

float FindWaterSurfaceHeight(const Vector &position, float lowZ, float highZ)
{
	if (!enginetrace || !InWater(position.x, position.y, lowZ))
		return lowZ;
	// This start value is the answer when the interval is 1 unit or less and the loop never runs.
	float tested = highZ;
	if (InWater(position.x, position.y, highZ))
		return highZ;
	float low = lowZ;
	float high = highZ;
	// Low stays in water and high stays out of it, so the surface lies between them. From 0 to 8
	// with the surface at 3.5, the tests at 4, 2 and 3 leave 3 to 4, and the last tested height,
	// 3, is returned.
	while (high - low > 1.0f)
	{
		tested = low + (high - low) * 0.5f;
		if (InWater(position.x, position.y, tested))
			low = tested;
		else
			high = tested;
	}
	return tested;
}

void PlayImpactForTrace(CTraceResult &trace, int damageType, const char *impactName)
{
	if (!trace.m_pEnt || trace.m_flFraction == 1.0f || (trace.m_Surface.m_nFlags & (TRACE_SURF_SKY | TRACE_SURF_NODRAW)))
		return;
	// The engine's trace record names the client's entities by the shared
	// name (see engine/ienginetrace.h).
	reinterpret_cast<C_BaseEntity *>(trace.m_pEnt)->ApplyImpactTrace(&trace, damageType, impactName);
}

namespace
{
// A brush entity's shape as a solid one. The engine's clip passes over an
// entity that is solid to nothing (a weather volume is), but a clip against
// one named entity asks for that entity's own shape.
class CSolidBrushShape final : public ICollideable
{
public:
	explicit CSolidBrushShape(ICollideable &shape) : m_Shape(shape) {}
	IHandleEntity *GetOwnerHandle() override { return m_Shape.GetOwnerHandle(); }
	const Vector &BoxMins() const override { return m_Shape.BoxMins(); }
	const Vector &BoxMaxs() const override { return m_Shape.BoxMaxs(); }
	void TriggerBoundsInWorld(Vector *mins, Vector *maxs) override { m_Shape.TriggerBoundsInWorld(mins, maxs); }
	bool TestRay(const CTraceRay &ray, unsigned int mask, CTraceResult &trace) override
	{
		return m_Shape.TestRay(ray, mask, trace);
	}
	bool TestRayAgainstHitboxes(const CTraceRay &ray, unsigned int mask, CTraceResult &trace) override
	{
		return m_Shape.TestRayAgainstHitboxes(ray, mask, trace);
	}
	int GetModelIndexForCollision() override { return m_Shape.GetModelIndexForCollision(); }
	const EngineModel *GetModelForCollision() override { return m_Shape.GetModelForCollision(); }
	const Vector &CollisionOrigin() const override { return m_Shape.CollisionOrigin(); }
	const QAngle &CollisionAngles() const override { return m_Shape.CollisionAngles(); }
	const Matrix3x4 &CollisionToWorld() const override { return m_Shape.CollisionToWorld(); }
	// The one answer that differs from the wrapped shape; all other calls are forwarded, so
	// bounds, model and transform remain the entity's own.
	SolidType_t SolidKind() const override { return SOLID_BSP; }
	int SolidFlagBits() const override { return m_Shape.SolidFlagBits(); }
	IClientUnknown *ClientSideObject() override { return m_Shape.ClientSideObject(); }
	int CollisionGroupOf() const override { return m_Shape.CollisionGroupOf(); }
	void SurroundingBoundsInWorld(Vector *mins, Vector *maxs) override { m_Shape.SurroundingBoundsInWorld(mins, maxs); }
	bool TouchesTriggers(int flags) const override { return m_Shape.TouchesTriggers(flags); }
	const Matrix3x4 *RootParentToWorld() const override { return m_Shape.RootParentToWorld(); }

private:
	// Borrowed, so the wrapper must not outlive the shape; UTIL_TraceAgainstEntity keeps it on the
	// stack for a single clip.
	ICollideable &m_Shape;
};
} // namespace

void UTIL_TraceAgainstEntity(const CTraceRay &ray, unsigned int mask, C_BaseEntity *entity, int collisionGroup,
	CTraceResult *trace)
{
	if (!entity || !enginetrace || !entity->CollidesWithGroup(collisionGroup, static_cast<int>(mask)))
	{
		EmptyTraceResult(ray, trace);
		return;
	}
	ICollideable *shape = entity->CollisionProp();
	const EngineModel *model = shape->GetModelForCollision();
	// Only a brush model takes the wrapper; an entity with any other model that is solid to
	// nothing keeps the ordinary clip.
	if (shape->SolidKind() == SOLID_NONE && model && modelinfoclient &&
		modelinfoclient->GetModelType(model) == MODEL_TYPE_BRUSH)
	{
		CSolidBrushShape solid(*shape);
		enginetrace->ClipRayToCollideable(ray, mask, &solid, trace);
		return;
	}
	enginetrace->ClipRayToEntity(ray, mask, static_cast<IHandleEntity *>(entity), trace);
}

void UTIL_BubblesInBox(const Vector &mins, const Vector &maxs, int count)
{
	const Vector centre = (mins + maxs) * 0.5f;
	const float surface = FindWaterSurfaceHeight(centre, centre.z, centre.z + 1024.0f);
	const int bubble = modelinfoclient ? modelinfoclient->GetModelIndex("sprites/bubble.vmt") : -1;
	CPASFilter filter(centre);
	// The rise is measured from the bottom of the box: with mins.z 0, maxs.z 100 and the surface
	// at 300 it is 300. When the centre is not in water the search returns the centre's height,
	// and the rise is 50.
	g_pTempEntsSystem->Bubbles(filter, 0.0f, &mins, &maxs, surface - mins.z, bubble, count, 8.0f);
}

const char *ReadTextToken(const char *text, char *token, int tokenSize, bool *quoted)
{
	if (quoted)
		*quoted = false;
	// The outputs are reset before any early return, so the end of the text leaves an empty token
	// and quoted false.
	if (token && tokenSize > 0)
		token[0] = '\0';
	if (!text)
		return nullptr;

	// Blanks and comments.
	for (;;)
	{
		// Runs again after each comment, because blanks or another comment may follow it.
		while (*text && IsBlank(*text))
			++text;
		if (!*text)
			return nullptr;
		if (text[0] == '/' && text[1] == '/')
		{
			while (*text && *text != '\n')
				++text;
			continue;
		}
		if (text[0] == '/' && text[1] == '*')
		{
			text += 2;
			while (*text && !(text[0] == '*' && text[1] == '/'))
				++text;
			if (!*text)
				return nullptr;
			text += 2;
			continue;
		}
		break;
	}

	// Characters beyond the buffer are read past but not stored.
	int written = 0;
	// At most tokenSize - 1 characters are stored, leaving room for the terminator: with tokenSize
	// 4, "abcdef" is stored as "abc", yet the returned text starts after the f.
	auto store = [&](char c) {
		if (token && written < tokenSize - 1)
			token[written++] = c;
	};

	if (*text == '"')
	{
		if (quoted)
			*quoted = true;
		++text;
		// There are no escapes; blanks, line breaks and break characters are kept. An empty pair
		// of quotes gives an empty token with a non-null return, so callers must detect the end by
		// the return value.
		while (*text && *text != '"')
			store(*text++);
		if (*text == '"')
			++text;
	}
	else if (IsBreakCharacter(*text))
	{
		store(*text++);
	}
	else
	{
		// Comment marks and quotes count only at the start of a token, so a//b is read as one
		// token.
		while (*text && !IsBlank(*text) && !IsBreakCharacter(*text))
			store(*text++);
	}
	if (token && tokenSize > 0)
		token[written] = '\0';
	return text;
}

float CurrentClientTime()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

int MeasureWideTextWidth(vgui::FontId font, const wchar *text)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface || !text)
		return 0;
	int width = 0;
	for (const wchar *c = text; *c; ++c)
		width += surface->GetCharacterWidth(font, *c);
	return width;
}

float SignedDistanceToSegment(const Vector &point, const Vector &start, const Vector &end, float *fraction,
	Vector *closest)
{
	Vector direction = end - start;
	const float length = direction.Length();
	// A segment of no length keeps a zero direction, which avoids a division by zero; the
	// projection is then 0 and the result is the positive distance to start.
	if (length > 0.0f)
		direction = direction * (1.0f / length);
	const float along = DotProduct(point - start, direction);
	// This is a length in units, not a share from 0 to 1. For a segment from (0,0,0) to (10,0,0),
	// the point (4,3,0) gives 4 and returns 3, while (13,4,0) gives 13 and returns -5.
	if (fraction)
		*fraction = along;
	Vector nearest;
	float sign = -1.0f;
	if (along < 0.0f)
		nearest = start;
	else if (along > length)
		nearest = end;
	else
	{
		nearest = start + direction * along;
		sign = 1.0f;
	}
	if (closest)
		*closest = nearest;
	return sign * (point - nearest).Length();
}
