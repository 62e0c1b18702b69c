// Debug displays of an entity: the overlay text, the message log, and the
// shapes its debug-overlay bits select.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "engine/icollideable.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/bullets.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/eventqueue.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

// Read by nothing in the library (a networking visibility test).
ConVar sv_netvisdist("sv_netvisdist", "10000", FCVAR_CHEAT, "Test networking visibility distance");

// One line of an entity's message log.
struct EntityMessageLogEntry
{
	// Owned by the entry: a private copy made in AddToMessageLog and released in FreeEntry.
	char *m_pszText;
	int32 m_nExpiry;  // whole seconds
	int32 m_nStart;   // whole seconds
	// The next older entry, because new ones are put in at the head.
	EntityMessageLogEntry *m_pNext;
};

namespace
{
// Lines of the message log drawn at most.
constexpr int kMaxMessageLogLines = 10;

// Does not unlink, so the caller must first move the pointer that led here on to the next entry.
// The text goes before the entry that holds its address.
void FreeEntry(EntityMessageLogEntry *entry)
{
	delete[] entry->m_pszText;
	delete entry;
}

// The contacts of a physics object: a small box, the push direction and the
// other entity's names at each.
void DrawPhysicsContacts(IPhysicsObject *object)
{
	IPhysicsContactSnapshot *snapshot = object->CreateContactSnapshot();
	if (!snapshot)
		return;
	for (; snapshot->IsValid(); snapshot->NextContact())
	{
		IPhysicsObject *other = snapshot->GetOtherObject();
		// An object that carries no entity has nothing to label. Skipping it still moves on to the
		// next contact, since the loop header does the stepping.
		CBaseEntity *entity = other ? static_cast<CBaseEntity *>(other->GetGameData()) : nullptr;
		if (!entity)
			continue;
		Vector point, normal;
		snapshot->GetContactPoint(point);
		snapshot->GetSurfaceNormal(normal);
		DebugDraw::Box(point, Vector(-1, -1, -1), Vector(1, 1, 1), 0, 255, 0, 32, 0.0f);
		DebugDraw::Line(point, point - normal * 20.0f, 0, 255, 0, false, 0.0f);
		char text[512];
		snprintf(text, sizeof(text), "%s (%s): %s", entity->GetClassname(),
			entity->m_ModelName ? entity->m_ModelName : "", CBaseEntity::GetDebugLabel(entity));
		DebugDraw::Text(point, text, false, 0.0f);
	}
	// Reached however many contacts were skipped, so each snapshot that was created is handed back
	// to the object that made it.
	object->DestroyContactSnapshot(snapshot);
}
} // namespace

int CBaseEntity::DrawDebugText()
{
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return 1;
	char text[512];
	snprintf(text, sizeof(text), "(%d) Name: %s (%s)", EntityIndex(), GetDebugLabel(this), GetClassname());
	DrawOverlayText(1, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "Model:%s", m_ModelName ? m_ModelName : "");
	DrawOverlayText(2, text, 0.0f, 255, 255, 255, 255);
	return 3;
}

void CBaseEntity::DrawOverlayText(int line, const char *text, float duration, int r, int g, int b, int a)
{
	const CCollisionProperty *collision = CollisionProp();
	const Vector centre = (collision->BoxMins() + collision->BoxMaxs()) * 0.5f;
	const QAngle &angles = collision->CollisionAngles();
	Vector position;
	const bool turned = angles.x != 0.0f || angles.y != 0.0f || angles.z != 0.0f;
	const bool offCentre = centre.x != 0.0f || centre.y != 0.0f || centre.z != 0.0f;
	// The full transform matters only when a turned box has its centre away from its origin.
	// Otherwise adding gives the same point: a centre of (0, 0, 36) on an unturned entity at (100,
	// 0, 0) gives (100, 0, 36).
	if (turned && offCentre)
		TransformPoint3x4(centre, collision->CollisionToWorld(), position);
	else
		position = collision->CollisionOrigin() + centre;
	DebugDraw::TextLine(position, line, text, duration, r, g, b, a);
}

void CBaseEntity::DrawDebugShapes()
{
	DrawDebugText();
	CCollisionProperty *collision = CollisionProp();
	if (m_debugOverlays & OVERLAY_NAME_BIT)
		DrawOverlayText(0, GetDebugLabel(this), 0.0f, 255, 255, 255, 255);
	if (m_debugOverlays & OVERLAY_BBOX_BIT)
	{
		DebugDraw::EntityBox(this, 255, 100, 0, 0, 0.0f);
		if (collision->SolidFlagBits() & FSOLID_USE_TRIGGER_BOUNDS)
		{
			Vector mins, maxs;
			collision->TriggerBoundsInWorld(&mins, &maxs);
			// The bounds are already in world space, so the box is drawn about a zero origin; the
			// entity's own origin would shift it twice.
			DebugDraw::Box(Vector(0, 0, 0), mins, maxs, 0, 255, 255, 0, 0.0f);
		}
	}
	if (m_debugOverlays & OVERLAY_ABSBOX_BIT)
	{
		Vector mins, maxs;
		collision->SurroundingBoundsInWorld(&mins, &maxs);
		IPhysicsObject *object = PhysicsObject();
		if (object && object->IsAsleep())
			DebugDraw::Box(Vector(0, 0, 0), mins, maxs, 90, 120, 0, 0, 0.0f);
		else
			DebugDraw::Box(Vector(0, 0, 0), mins, maxs, 0, 200, 0, 0, 0.0f);
	}
	if (m_debugOverlays & OVERLAY_PIVOT_BIT)
		DebugDraw::Axes(CurrentAbsOrigin(), CurrentAbsAngles(), 20.0f, true, 0.0f);
	// Either bit brings in the physics displays, but only for an entity that has a physics object.
	if ((m_debugOverlays & (OVERLAY_BBOX_BIT | OVERLAY_PIVOT_BIT)) && PhysicsObject())
	{
		IPhysicsObject *object = PhysicsObject();
		Vector origin;
		QAngle angles;
		object->GetPosition(&origin, &angles);
		const CPhysCollide *model = object->GetCollisionModel();
		// Stands in as the mass centre when there is no collision model to ask.
		Vector massCentre = origin;
		if (model && g_pCollisionModels)
		{
			Vector localCentre;
			g_pCollisionModels->CollideGetMassCenter(model, &localCentre);
			object->LocalToWorld(&massCentre, localCentre);
		}
		DebugDraw::Cross(massCentre, 12.0f, 255, 0, 0, false, 0.0f);
		DrawPhysicsContacts(object);
		// An object that has drifted from its entity shows where it really is.
		if (m_MoveType != MOVETYPE_VPHYSICS && model && g_pCollisionModels)
		{
			const QAngle &entityAngles = CurrentAbsAngles();
			bool apart = (origin - CurrentAbsOrigin()).Length() > 2.0f;
			// Angles are compared by their shortest turn: 359 against 1 differs by 2, not 358, and
			// exactly 2 does not yet count as apart. The loop ends at the first axis that is.
			for (int i = 0; i < 3 && !apart; i++)
				apart = fabsf(AngleDelta(angles[i], entityAngles[i])) > 2.0f;
			if (apart)
			{
				Vector mins, maxs;
				// Taken at zero position and angles to get bounds in the object's own frame,
				// because OrientedBox applies the real origin and angles itself.
				g_pCollisionModels->CollisionModelBounds(model, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f),
					&mins, &maxs);
				DebugDraw::OrientedBox(origin, mins, maxs, angles, 255, 255, 0, 16, 0.0f);
			}
		}
	}
	if ((m_debugOverlays & OVERLAY_SHOW_BLOCKSLOS) && !(m_iEFlags & EFL_DONTBLOCKLOS))
		DebugDraw::EntityBox(this, 255, 255, 255, 0, 0.0f);
	if ((m_debugOverlays & OVERLAY_AUTOAIM_BIT) && (m_fFlags & FL_AIMTARGET))
	{
		if (CBasePlayer *player = UTIL_SinglePlayerHost())
		{
			Vector right, up;
			// The player's right and up axes make the cross face the viewer; the forward axis is
			// not needed.
			PlayerEyeAxes(player, nullptr, &right, &up);
			const Vector centre = AutoAimCentre();
			const float radius = AutoAimRadius();
			DebugDraw::Line(centre - right * radius, centre + right * radius, 255, 0, 0, true, 0.1f);
			DebugDraw::Line(centre - up * radius, centre + up * radius, 255, 0, 0, true, 0.1f);
		}
	}
	DrawMessageLog();
}

void CBaseEntity::AddToMessageLog(const char *text, float lifetime)
{
	EntityMessageLogEntry *entry = new EntityMessageLogEntry;
	// The entry needs its own copy because the log methods pass a buffer on their stack. Null text
	// is stored as an empty string.
	entry->m_pszText = V_DuplicateN(text ? text : "", -1);
	// Both times lose their fraction: a message added at 12.7 for 10 seconds is stored as 12 to
	// 22, so it goes after about 9.3 seconds.
	entry->m_nExpiry = static_cast<int32>(Now() + lifetime);
	entry->m_nStart = static_cast<int32>(Now());
	entry->m_pNext = m_pMessageLog;
	m_pMessageLog = entry;
}

void CBaseEntity::LogInputMessage(const char *inputName, CBaseEntity *caller, const variant_t &value)
{
	const char *callerLabel = caller ? GetDebugLabel(caller) : "";
	char text[512];
	// Integers and strings are logged with their value; for other types the input's name has to
	// do.
	if (value.FieldType() == FIELD_INTEGER)
	{
		snprintf(text, sizeof(text), "%3.1f  (%s,%d) <-- (%s)\n", static_cast<double>(Now()), inputName, value.Int(),
			callerLabel);
		AddToMessageLog(text, 10.0f);
		DevMsg(2, "input: (%s,%d) -> (%s,%s), from (%s)\n", inputName, value.Int(), GetClassname(),
			GetDebugLabel(this), callerLabel);
	}
	else if (value.FieldType() == FIELD_STRING)
	{
		const char *valueText = value.String() ? value.String() : "";
		snprintf(text, sizeof(text), "%3.1f  (%s,%s) <-- (%s)\n", static_cast<double>(Now()), inputName, valueText,
			callerLabel);
		AddToMessageLog(text, 10.0f);
		DevMsg(2, "input: (%s,%s) -> (%s,%s), from (%s)\n", inputName, valueText, GetClassname(),
			GetDebugLabel(this), callerLabel);
	}
	else
	{
		snprintf(text, sizeof(text), "%3.1f  (%s) <-- (%s)\n", static_cast<double>(Now()), inputName, callerLabel);
		AddToMessageLog(text, 10.0f);
		DevMsg(2, "input: (%s) -> (%s,%s), from (%s)\n", inputName, GetClassname(), GetDebugLabel(this),
			callerLabel);
	}
}

void CBaseEntity::LogOutputMessage(const CEventAction *connection)
{
	const char *target = connection->m_iTarget ? connection->m_iTarget : "";
	const char *input = connection->m_iTargetInput ? connection->m_iTargetInput : "";
	char text[512];
	if (connection->m_flDelay == 0.0f)
	{
		snprintf(text, sizeof(text), "%3.1f  (%s) --> (%s)\n", static_cast<double>(Now()), input, target);
		AddToMessageLog(text, 10.0f);
		DevMsg(2, "output: (%s,%s) -> (%s,%s)\n", GetClassname(), GetDebugLabel(this), target, input);
	}
	else
	{
		snprintf(text, sizeof(text), "%3.1f  (%s) --> (%s),%.1f) \n", static_cast<double>(Now()), input, target,
			static_cast<double>(connection->m_flDelay));
		AddToMessageLog(text, 10.0f);
		DevMsg(2, "output: (%s,%s) -> (%s,%s,%.1f)\n", GetClassname(), GetDebugLabel(this), target, input,
			static_cast<double>(connection->m_flDelay));
	}
}

void CBaseEntity::DrawMessageLog()
{
	// Entries are dropped only beyond this test or in FreeMessageLog, so with the bit clear the
	// log stays as it is.
	if (!(m_debugOverlays & OVERLAY_MESSAGE_BIT))
		return;
	char title[512];
	snprintf(title, sizeof(title), "[%s]", GetDebugLabel(this));
	DrawOverlayText(0, title, 0.0f, 255, 255, 255, 255);

	const float now = Now();
	int line = 1;
	// Points at the pointer that leads to the current entry, so unlinking the head works just like
	// unlinking one further down.
	EntityMessageLogEntry **link = &m_pMessageLog;
	while (EntityMessageLogEntry *entry = *link)
	{
		// A pause keeps expired entries but not the limit: drawn lines run from 1 to 10, and
		// whatever follows is freed. With the newest first, the oldest go.
		if ((!g_bEntityIOPaused && static_cast<float>(entry->m_nExpiry) < now) || line > kMaxMessageLogLines)
		{
			*link = entry->m_pNext;
			FreeEntry(entry);
			// The link already leads to the next entry, so neither it nor the line number moves
			// on.
			continue;
		}
		int fade = 0;
		if (!g_bEntityIOPaused)
		{
			const float span = static_cast<float>(entry->m_nExpiry - entry->m_nStart);
			// With a start of 12 and an expiry of 22, at 14 the fade is 2 / 10 * 255 = 51, giving
			// alpha 204 in the darker colour. A zero span would divide by zero, so it counts as
			// fully faded. While paused the fade stays 0.
			fade = span != 0.0f ? static_cast<int>((now - static_cast<float>(entry->m_nStart)) / span * 255.0f) : 255;
		}
		// A negative fade means the clock reads earlier than the entry's start; such a line is
		// drawn opaque.
		const int alpha = fade < 0 ? 255 : 255 - fade;
		if (fade <= 49)
			DrawOverlayText(line, entry->m_pszText, 0.0f, 255, 205, 205, alpha);
		else
			DrawOverlayText(line, entry->m_pszText, 0.0f, 185, 145, 145, alpha);
		++line;
		link = &entry->m_pNext;
	}
}

void CBaseEntity::FreeMessageLog()
{
	while (EntityMessageLogEntry *entry = m_pMessageLog)
	{
		// The head moves on before its entry is freed, and ends as null, so calling this again
		// does nothing.
		m_pMessageLog = entry->m_pNext;
		FreeEntry(entry);
	}
}

// Walks the whole list, so expired entries that no draw has dropped yet are counted too.
int CBaseEntity::MessageLogCount() const
{
	int count = 0;
	for (const EntityMessageLogEntry *entry = m_pMessageLog; entry; entry = entry->m_pNext)
		++count;
	return count;
}
