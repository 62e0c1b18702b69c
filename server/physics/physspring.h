// phys_spring (CPhysicsSpring): a spring between the physics objects of the
// entities named "attach1" and "attach2" (or between the world and one of
// them), made when the level starts and simulated by the physics engine.
//
// Its points are its origin and "springaxis" (swapped when the end object
// is nearer the origin); "length" 0 or less is the distance between them;
// "constant", "length" and "damping" that are not finite take their
// defaults (150, 0, 2). Spawn flag 0x1: it only pulls. Without an object
// to attach to, it prints the developer message
// "ERROR: Can't init spring %s from \"%s\" to \"%s\"\n" and removes itself.
#pragma once

#include "engine/ivphysics.h"
#include "server/core/entity/baseentity.h"

#define SF_SPRING_ONLYSTRETCH 0x0001

class CPhysicsSpring : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	~CPhysicsSpring() override;   // destroys the engine's spring

	const char *GetDeclaredClassName() override { return "CPhysicsSpring"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void DrawDebugShapes() override;
	int DrawDebugText() override;
	void OnSystemEvent(CBaseEntity *watched, int eventType, void *params) override;

	void InputSetSpringConstant(inputdata_t &data);
	void InputSetSpringLength(inputdata_t &data);
	void InputSetSpringDamping(inputdata_t &data);

	IPhysicsSpring *m_pSpring = nullptr;
	float m_tempConstant = 150.0f;
	float m_tempLength = 0.0f;
	float m_tempDamping = 2.0f;
	float m_tempRelativeDamping = 0.01f;
	string_t m_nameAttachStart = nullptr;
	string_t m_nameAttachEnd = nullptr;
	Vector m_start{0.0f, 0.0f, 0.0f};
	Vector m_end{0.0f, 0.0f, 0.0f};
	bool m_isLocal = false;
	int m_lastTeleportTick = -1;

private:
	void CreateSpring(IPhysicsObject *start, IPhysicsObject *end);
};

// Whether the object is strictly nearer the end point than the start point.
bool PhysPointCloserToEnd(IPhysicsObject *object, const Vector &end, const Vector &start);
