// C_RopeKeyframe: the client half of the server's rope entities ("CRopeKeyframe",
// table "DT_RopeKeyframe") and the class of the client-only cables that a
// model's "Cables" key values ask for.
//
// A rope hangs between two endpoint entities (each with an optional
// attachment; a rope entity as an endpoint is taken at its origin). Only the
// endpoints, lengths, width, material, node count and flags arrive: every
// client lays the rope out and simulates its own shape, a chain of 2 to 10
// nodes under a fixed-step (0.02 s) Verlet integrator (game_shared/
// ropephysics.h). This class supplies the forces (gravity, map wind or
// random gusts, "rope_shake", the impulse the server or "ShakeRopes" gives)
// and the constraints after each link pass (a swept 4-unit box against the
// world pushing a node 2.2 units out of the plane it hit, locked endpoints,
// endpoint directions). A rope that has come to rest skips its simulation
// until an endpoint moves by more than 0.1, an impulse or new data arrives,
// or the wind can reach it.
//
// Drawing goes through the rope manager (client/world/ropemanager.h): a
// visible rope registers itself in the entity pass and the manager builds
// and draws every rope of one material pair in one mesh.
//
// Received values are held to what the rope can use: the node count to
// 2..10, the inserted points per span to 0..8; a negative link length
// becomes 0 (the rope collapses toward its endpoints). Engine thread only.
#pragma once

#include "client/core/entity/baseentity.h"
#include "game_shared/physics/ropeflags.h"
#include "game_shared/physics/ropephysics.h"
#include "tier1/vector.h"

class IMaterial;
class KeyValues;
class C_BaseAnimating;

struct RopeSegmentList;

class C_RopeKeyframe : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	// A rope (a rope chain's next point) stands at its origin.
	const Vector &GetWorldCentre() override { return GetAbsoluteOrigin(); }

	// The forces and constraints the rope adds to its node integrator.
	class CPhysicsDelegate : public CSimplePhysics::IHelper
	{
	public:
		void ComputeNodeAcceleration(SimplePhysicsNode *nodes, int index, Vector &acceleration) override;
		void SatisfyConstraints(SimplePhysicsNode *nodes, int count) override;

		C_RopeKeyframe *m_pKeyframe = nullptr;
	};

	C_RopeKeyframe();
	~C_RopeKeyframe() override;

	const char *GetDeclaredClassName() override { return "C_RopeKeyframe"; }
	const char *GetNetworkClassName() override { return "C_RopeKeyframe"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	// Three floats: the new impulse.
	void ReceiveEntityMessage(int classID, CBitReader &message) override;
	void RunClientThink() override;
	int DrawModelNow(int flags) override;
	bool WantsToBeDrawn() override;
	// 1: the first node, facing away from the second; 2: the last node,
	// facing away from the one before it. Nothing else.
	bool GetAttachmentPlacement(int number, Vector &origin, QAngle &angles) override;

	// A client-only rope (the caller owns it and removes it); null when it
	// cannot be made. A given start (end) entity locks the start (end).
	static C_RopeKeyframe *SpawnClientRope(C_BaseEntity *start, C_BaseEntity *end, int startAttachment,
		int endAttachment, float width, const char *materialName, int segments, int flags);
	// One block of a model's "Cables" section, hung between two attachments
	// of the entity; null when the rope cannot be made.
	static C_RopeKeyframe *SpawnFromCableKeys(C_BaseAnimating *entity, KeyValues *block);

	// Looks the materials up, sets the node count, the first box and the
	// every-frame think.
	void SetupMaterialsAndNodes(const char *materialName);
	// Lays the rope out once (only an active rope); whether it is laid out.
	bool EnsureRopeReady();
	// The cached placement of endpoint 0 (start) or 1 (end).
	bool GetEndpointPlacement(int endpoint, Vector &position, QAngle &angles);
	bool CalculateEndPointAttachment(C_BaseEntity *entity, int attachment, Vector &position, QAngle &angles);
	void UpdateRopeBounds();

	// (length + slack - 100) / (nodes - 1), in whole units.
	void ComputeSpringLength();
	void StepRopeSimulation(float frameTime);
	// True when the rope may skip this frame; windy says whether wind acts.
	bool IsRopeResting(bool &windy);
	bool LockedEndpointMoved(int endpoint);
	bool AnyNodeMoving();
	// After a step: the gust timers run and a new gust is drawn when due.
	void AdvanceGusts(float frameTime);

	// Drawing (client/world/ropemanager.cpp).
	void BuildRenderSegments(RopeSegmentList *list);
	// The spline parameters between two nodes; answers their count (0..8).
	int SubdivisionParams(const float **params) const;
	void UpdateRopeLighting();
	// Adds magnitude x (1 - distance / radius) to the impulse's z for each
	// node within the radius of the centre.
	void ApplyShake(const Vector &centre, float radius, float magnitude);

	IMaterial *GetRopeMaterial() const { return m_pRopeMaterial; }
	IMaterial *GetBackMaterial() const { return m_pBackMaterial; }
	int NodeCount() const { return m_NodeSimulation.NodeCount(); }
	const SimplePhysicsNode *Nodes() const { return m_NodeSimulation.GetNodes(); }
	SimplePhysicsNode *Nodes() { return m_NodeSimulation.GetNodes(); }
	float LinkLength() const { return m_NodeSimulation.SpringLength(); }
	bool IsRopeReady() const { return m_bRopeReady; }

	// The library-wide list of every constructed rope, oldest first.
	C_RopeKeyframe *m_pNextLiveRope = nullptr;
	C_RopeKeyframe *m_pPrevLiveRope = nullptr;

	// Networked.
	int m_iRopeMaterialModel = 0;
	CBaseHandle m_hStartPoint;
	CBaseHandle m_hEndPoint;
	short m_iStartAttachment = 0;
	short m_iEndAttachment = 0;
	int m_fLockedPoints = 0;
	int m_Slack = 0;
	int m_RopeLength = 0;
	int m_RopeFlags = 0;
	float m_TextureScale = 4.0f;
	int m_nSegments = 0;
	unsigned char m_Subdiv = 255;
	float m_Width = 0.0f;
	float m_flScrollSpeed = 0.0f;

	// Simulation.
	CRopePhysics<ROPE_MAX_SEGMENTS> m_NodeSimulation;
	CPhysicsDelegate m_PhysicsDelegate;
	uint32 m_TouchingNodeBits = 0;
	int m_nTouchingNodes = 0;
	bool m_bWindThisStep = false;
	int m_iLastLockedPoints = 0;
	int m_iForcedMotionFrames = 0;
	Vector m_vLastEndpointPos[2] = {Vector(0, 0, 0), Vector(0, 0, 0)};
	Vector m_vImpulse{0, 0, 0};
	Vector m_vLastImpulse{0, 0, 0};
	float m_flGustTimer = 0.0f;
	float m_flGustLifetime = 0.0f;
	float m_flTimeToNextGust = 0.0f;
	Vector m_vGustDirection{0, 0, 0};

	// Client state.
	IMaterial *m_pRopeMaterial = nullptr;
	IMaterial *m_pBackMaterial = nullptr;
	int m_iTextureHeight = 1;
	bool m_bNewDataThisFrame = false;
	bool m_bRopeReady = false;
	bool m_bEndpointCacheDirty = true;
	Vector m_vEndpointPos[2] = {Vector(0, 0, 0), Vector(0, 0, 0)};
	QAngle m_angEndpoint[2] = {QAngle(0, 0, 0), QAngle(0, 0, 0)};
	Vector m_NodeLight[ROPE_MAX_SEGMENTS];
	Vector m_vColourTint{1.0f, 1.0f, 1.0f};

private:
	void ClampSegments();
};

// The library-wide list of every constructed rope (client-only ropes too), in
// order of construction: a rope links itself at the tail when it is built and
// unlinks itself when it is destroyed.
struct LiveRopeList
{
	C_RopeKeyframe *m_pFirst = nullptr;
	C_RopeKeyframe *m_pLast = nullptr;
};

// The oldest live rope (walk on with m_pNextLiveRope).
C_RopeKeyframe *FirstLiveRope();
