/*
 * Ties two physics objects, or one and the world, with an engine spring. Spawning settles the
 * settings and the start point; level start looks up the named objects, once they exist, and hands
 * them to CreateSpring, which makes the spring or removes the entity. Later inputs change both the
 * stored setting and the live spring, and a teleport of a watched object moves its partner along.
 */
#include "server/physics/physspring.h"

#include <cmath>
#include <cstdio>

#include "game_shared/physics/physicssaverestore.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physconstraint.h"
#include "server/physics/physicshook.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"

REGISTER_ENTITY_FACTORY(phys_spring, CPhysicsSpring);

namespace
{
constexpr float kDefaultConstant = 150.0f;
constexpr float kDefaultLength = 0.0f;
constexpr float kDefaultDamping = 2.0f;

float FiniteOr(float value, float fallback)
{
	return std::isfinite(value) ? value : fallback;
}
} // namespace

BEGIN_DATADESC(CPhysicsSpring)
	DEFINE_CUSTOM_FIELD(m_pSpring, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSSPRING)),
	DEFINE_KEYFIELD(m_tempConstant, FIELD_FLOAT, "constant"),
	DEFINE_KEYFIELD(m_tempLength, FIELD_FLOAT, "length"),
	DEFINE_KEYFIELD(m_tempDamping, FIELD_FLOAT, "damping"),
	DEFINE_KEYFIELD(m_tempRelativeDamping, FIELD_FLOAT, "relativedamping"),
	DEFINE_KEYFIELD(m_nameAttachStart, FIELD_STRING, "attach1"),
	DEFINE_KEYFIELD(m_nameAttachEnd, FIELD_STRING, "attach2"),
	DEFINE_FIELD(m_start, FIELD_POSITION_VECTOR),
	DEFINE_KEYFIELD(m_end, FIELD_POSITION_VECTOR, "springaxis"),
	DEFINE_FIELD(m_isLocal, FIELD_BOOLEAN),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetSpringConstant", InputSetSpringConstant),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetSpringLength", InputSetSpringLength),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetSpringDamping", InputSetSpringDamping),
END_DATADESC()

bool PhysPointCloserToEnd(IPhysicsObject *object, const Vector &end, const Vector &start)
{
	Vector position;
	object->GetPosition(&position, nullptr);
	const Vector toEnd = position - end;
	const Vector toStart = position - start;
	// Squared lengths give the same order without a square root. A tie gives false, so
	// CreateSpring swaps its points then too.
	return DotProduct(toEnd, toEnd) < DotProduct(toStart, toStart);
}

CPhysicsSpring::~CPhysicsSpring()
{
	// The spring belongs to the environment, so it can only be destroyed while that still exists.
	if (m_pSpring && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroySpring(m_pSpring);
	m_pSpring = nullptr;
}

void CPhysicsSpring::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	// A map key that is not a number keeps the spring usable.
	m_tempConstant = FiniteOr(m_tempConstant, kDefaultConstant);
	m_tempLength = FiniteOr(m_tempLength, kDefaultLength);
	m_tempDamping = FiniteOr(m_tempDamping, kDefaultDamping);
	m_start = CurrentAbsOrigin();
	// Comes after the finite check, so a length that was not a number has become 0 and takes the
	// distance too: origin (0,0,0) and axis point (0,0,64) give 64.
	if (m_tempLength <= 0.0f)
		m_tempLength = (m_end - m_start).Length();
}

void CPhysicsSpring::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// The spring pointer is saved, so a restored spring is kept and not made twice.
	if (m_pSpring)
		return;

	IPhysicsObject *objectA = PhysicsFindNamedObject(m_nameAttachStart);
	IPhysicsObject *objectB = PhysicsFindNamedObject(m_nameAttachEnd);
	IPhysicsObject *start;
	IPhysicsObject *end;
	if (objectA && objectB)
	{
		// Both objects are watched so that OnSystemEvent hears of their teleports; a spring tied
		// to the world watches nothing.
		for (IPhysicsObject *object : {objectA, objectB})
		{
			auto *entity = static_cast<CBaseEntity *>(object->GetGameData());
			if (entity && g_pNotify)
				g_pNotify->AddEntity(this, entity);
		}
		start = objectA;
		end = objectB;
	}
	else if (objectA)
	{
		start = g_pWorldPhysicsObject;
		end = objectA;
	}
	else
	{
		// With neither name found, end is null and CreateSpring takes its failure path.
		start = g_pWorldPhysicsObject;
		end = objectB;
	}
	CreateSpring(start, end);
}

void CPhysicsSpring::CreateSpring(IPhysicsObject *start, IPhysicsObject *end)
{
	// Two names that lead to the same object fail here as well.
	if (start && end && start != end && g_pPhysicsEnvironment)
	{
		// The end point must lie by the end object. With origin x=0, axis point x=100 and the end
		// object at x=10, the points swap, so the end point becomes x=0.
		if (!PhysPointCloserToEnd(end, m_end, m_start))
		{
			const Vector swap = m_start;
			m_start = m_end;
			m_end = swap;
		}
		SpringParams params = {};
		params.constant = m_tempConstant;
		params.naturalLength = m_tempLength;
		params.damping = m_tempDamping;
		params.relativeDamping = m_tempRelativeDamping;
		params.startPosition = m_start;
		params.endPosition = m_end;
		params.useLocalPositions = false;
		params.onlyStretch = (m_spawnflags & SF_SPRING_ONLYSTRETCH) != 0;
		m_pSpring = g_pPhysicsEnvironment->CreateSpring(start, end, params);
		if (m_pSpring)
			return;
	}
	DevMsg("ERROR: Can't init spring %s from \"%s\" to \"%s\"\n", GetDebugLabel(this),
		m_nameAttachStart ? m_nameAttachStart : "", m_nameAttachEnd ? m_nameAttachEnd : "");
	UTIL_RemoveEntity(this);
}

void CPhysicsSpring::InputSetSpringConstant(inputdata_t &data)
{
	// Stored even without a spring, so a value that arrives before level start is used when the
	// spring is made.
	m_tempConstant = data.ValueAsFloat();
	if (m_pSpring)
		m_pSpring->SetSpringConstant(m_tempConstant);
}

void CPhysicsSpring::InputSetSpringLength(inputdata_t &data)
{
	// Taken as given: the distance that replaces a length of 0 is worked out only at spawn.
	m_tempLength = data.ValueAsFloat();
	if (m_pSpring)
		m_pSpring->SetSpringLength(m_tempLength);
}

void CPhysicsSpring::InputSetSpringDamping(inputdata_t &data)
{
	m_tempDamping = data.ValueAsFloat();
	if (m_pSpring)
		m_pSpring->SetSpringDamping(m_tempDamping);
}

void CPhysicsSpring::OnSystemEvent(CBaseEntity *watched, int eventType, void *params)
{
	if (eventType != 0 || !params || !m_pSpring || !gpGlobals)
		return;
	// If both ends teleport in one tick, only the first event moves the partner; a second would
	// shift an object that is already in place.
	if (m_lastTeleportTick == gpGlobals->m_nTickCount)
		return;
	m_lastTeleportTick = gpGlobals->m_nTickCount;
	const auto *teleport = static_cast<const TeleportEventParams_t *>(params);
	PhysicsTeleportConstrainedPartner(watched, m_pSpring->GetStartObject(), m_pSpring->GetEndObject(),
		teleport->prevOrigin, teleport->prevAngles, teleport->physicsRotate);
}

int CPhysicsSpring::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[64];
	snprintf(text, sizeof(text), "Constant: %3.2f", static_cast<double>(m_tempConstant));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "Length: %3.2f", static_cast<double>(m_tempLength));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "Damping: %3.2f", static_cast<double>(m_tempDamping));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	return line;
}

void CPhysicsSpring::DrawDebugShapes()
{
	if ((m_debugOverlays & OVERLAY_BBOX_BIT) && m_pSpring)
	{
		Vector start, end;
		m_pSpring->GetEndpoints(&start, &end);
		Vector direction = end - start;
		VectorNormalize(direction);
		// Blue shows the natural length and red the difference: length 50 with the ends 80 apart
		// draws 50 blue and 30 red. When compressed to 30, blue runs 20 past the end and red comes
		// back over it.
		const Vector natural = start + direction * m_tempLength;
		DebugDraw::Line(start, natural, 0, 0, 255, false, 0.0f);
		DebugDraw::Line(natural, end, 255, 0, 0, false, 0.0f);
	}
	BaseClass::DrawDebugShapes();
}
