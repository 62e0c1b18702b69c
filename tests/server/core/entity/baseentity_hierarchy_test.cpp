/*
 * Exercises the tree of parented entities: its links, the absolute values derived through it,
 * parenting with its side effects, teleports, and pushers that physics holds back. Links are made
 * either bare, with AttachChild and DetachChild, or through AttachToParent, which also deals with
 * names, solid kinds and physics. Absolute values are cached behind dirty flags, so several tests
 * set those flags by hand to force a fresh derivation from the local values. Probe entities and
 * fake physics objects record the calls they get, and the tests compare these records. The fixture
 * owns the physics objects, so entities must let go of them before they are removed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ivphysics.h"
#include "entitytest.h"
#include "nullphysicsobject.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "tier1/matrix3x4.h"

namespace
{
// Everything below z = 0 is water.
class CWaterEngine : public CFakeEngine
{
public:
	// The limit is strict: a point at exactly z = 0 is dry. The water level cases rely on this, as
	// one of them has its centre there.
	int GetPointContents(const Vector &point, IHandleEntity **entity) override
	{
		return point.z < 0.0f ? CONTENTS_WATER : 0;
	}
};

// One contact of a physics object: the object on the other side, the normal
// (from this object to the other) and the force along it.
struct FakeContact
{
	// The object pressed against, not owned. It may belong to no entity, as one of the blocker
	// cases shows.
	IPhysicsObject *other;
	Vector normal;
	float force;
};

// Walks a list of contacts.
class CFakeContactSnapshot final : public IPhysicsContactSnapshot
{
public:
	// Keeps a reference to the list and copies nothing, so the list must outlive the snapshot and
	// stay unchanged while it is open.
	explicit CFakeContactSnapshot(const std::vector<FakeContact> &contacts) : m_Contacts(contacts) {}
	// The getters index the list without a check, so they may be called only while this returns
	// true; an empty list is invalid from the start.
	bool IsValid() const override { return m_nIndex < m_Contacts.size(); }
	IPhysicsObject *GetOtherObject() const override { return m_Contacts[m_nIndex].other; }
	void GetContactPoint(Vector &point) const override { point.Init(); }
	void GetSurfaceNormal(Vector &normal) const override { normal = m_Contacts[m_nIndex].normal; }
	float GetNormalForce() const override { return m_Contacts[m_nIndex].force; }
	void NextContact() override { m_nIndex++; }

private:
	const std::vector<FakeContact> &m_Contacts;
	size_t m_nIndex = 0;
};

// A physics object that records what it is told.
class CFakePhysicsObject final : public CNullPhysicsObject, public IPhysicsShadowController
{
public:
	// Counts open snapshots. Tests expect the count to be back at 0 afterwards, which shows that
	// the code under test closes each one, whichever way it leaves its loop.
	IPhysicsContactSnapshot *CreateContactSnapshot() override
	{
		m_nOpenSnapshots++;
		return new CFakeContactSnapshot(m_Contacts);
	}
	void DestroyContactSnapshot(IPhysicsContactSnapshot *snapshot) override
	{
		m_nOpenSnapshots--;
		// The cast is right for snapshots made by CreateContactSnapshot above, so no other kind
		// may be passed in.
		delete static_cast<CFakeContactSnapshot *>(snapshot);
	}
	bool IsStatic() const override { return m_bStatic; }
	bool IsMoveable() const override { return !m_bStatic; }
	// This is how code that holds a physics object gets back to its entity; null means that the
	// object belongs to none.
	void *GetGameData() const override { return m_pOwner; }
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (origin)
			*origin = m_vecPosition;
		if (angles)
			*angles = m_angPosition;
	}
	// Nothing is simulated: the position is taken at once, and the teleport flag of the latest
	// call is kept for the tests.
	void SetPosition(const Vector &origin, const QAngle &angles, bool teleport) override
	{
		m_vecPosition = origin;
		m_angPosition = angles;
		m_bTeleported = teleport;
	}
	void SetVelocity(const Vector *velocity, const Vector *angularVelocity) override
	{
		if (velocity)
			m_vecVelocity = *velocity;
		// Records just whether an angular velocity was passed in the latest call, since a teleport
		// is expected to pass none.
		m_bAngularVelocitySet = angularVelocity != nullptr;
	}
	IPhysicsShadowController *GetShadowController() const override
	{
		// The object acts as its own shadow controller. The interface's method is const but
		// returns a mutable pointer, hence the const_cast.
		return m_bShadow ? const_cast<CFakePhysicsObject *>(this) : nullptr;
	}
	// Answers whether there is a shadow and writes neither output, so a caller finds in them what
	// it put there.
	bool GetShadowPosition(Vector *origin, QAngle *angles) const override { return m_bShadow; }
	bool GetContactPoint(Vector *point, IPhysicsObject **other) const override
	{
		*other = m_pContact;
		// Success follows from having a contact set. The other object is written in both cases,
		// the contact point in neither.
		return m_pContact != nullptr;
	}
	void RecheckCollisionFilter() override { m_nFilterChecks++; }
	// The angular part is the same constant whatever was set; the linear part is what SetVelocity
	// stored last.
	void GetVelocity(Vector *velocity, Vector *angularVelocity) const override
	{
		if (velocity)
			*velocity = m_vecVelocity;
		if (angularVelocity)
			angularVelocity->Init(7.0f, 8.0f, 9.0f);
	}
	// Where the shadow was told to go. The gap between this and the current position is how the
	// pusher tests express a shadow that was held back. Both pointers must be valid here.
	void GetTargetPosition(Vector *origin, QAngle *angles) override
	{
		*origin = m_vecTarget;
		*angles = m_angTarget;
	}

	// Set by GivePhysics. Not owned, and the entity points back at this object through
	// m_pPhysicsObject.
	CBaseEntity *m_pOwner = nullptr;
	bool m_bStatic = false;
	bool m_bShadow = false;
	Vector m_vecPosition = Vector(0.0f, 0.0f, 0.0f);
	QAngle m_angPosition = QAngle(0.0f, 0.0f, 0.0f);
	Vector m_vecTarget = Vector(0.0f, 0.0f, 0.0f);
	QAngle m_angTarget = QAngle(0.0f, 0.0f, 0.0f);
	Vector m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	bool m_bTeleported = false;
	bool m_bAngularVelocitySet = false;
	int m_nFilterChecks = 0;
	IPhysicsObject *m_pContact = nullptr;
	// Handed by reference to snapshots, so tests change it only between calls.
	std::vector<FakeContact> m_Contacts;
	int m_nOpenSnapshots = 0;
};

// An entity that records the events, blockers and shadow moves it gets. It can also pose as a
// player and start a second teleport from inside a notification.
class CProbe : public CBaseEntity
{
public:
	explicit CProbe(bool serverOnly = false) : CBaseEntity(serverOnly) {}

	bool IsPlayerClass() const override { return m_bPlayer; }
	// Records the event and still passes it on, so the base class behaves as it would without the
	// probe.
	void HandleEntityEvent(int event, int data) override
	{
		m_Events.push_back(event);
		CBaseEntity::HandleEntityEvent(event, data);
	}
	void OnSystemEvent(CBaseEntity *watched, int eventType, void *params) override
	{
		// Only teleports carry parameters; a watched entity's deletion (at
		// the test's end, in whatever order the entities go) carries none.
		if (!params)
			return;
		SystemEvent event;
		event.watched = watched;
		event.type = eventType;
		// Copied by value, so the record stays valid after the sender's structure is gone.
		event.params = *static_cast<TeleportEventParams_t *>(params);
		// Read during the notification, which lets a test prove that the entity was already at its
		// new place when its watcher heard of it.
		event.watchedAbsOrigin = watched->CurrentAbsOrigin();
		m_SystemEvents.push_back(event);
		// Comes last, so the event is recorded before the nested teleport is tried.
		if (m_pTeleportOnEvent)
			m_pTeleportOnEvent->TeleportTo(&m_vecTeleportOnEvent, nullptr, nullptr);
	}
	// Records the blocker and doesn't call the base class, so nothing else happens on a block.
	void HandleBlocked(CBaseEntity *blocker) override { m_Blockers.push_back(blocker); }
	void MoveShadowToCurrent(float timeStep) override { m_nShadowMoves++; }
	// Not virtual: it is reached through the pointer given to SetMoveDone.
	void MoveDone() { m_nMoveDones++; }

	struct SystemEvent
	{
		CBaseEntity *watched;
		int type;
		TeleportEventParams_t params;
		Vector watchedAbsOrigin;
	};

	// Read when a link is made or broken, so set it before attaching the probe.
	bool m_bPlayer = false;
	std::vector<int> m_Events;
	std::vector<SystemEvent> m_SystemEvents;
	std::vector<CBaseEntity *> m_Blockers;
	CBaseEntity *m_pTeleportOnEvent = nullptr;
	Vector m_vecTeleportOnEvent;
	int m_nShadowMoves = 0;
	int m_nMoveDones = 0;
};

// A one-bone model with two attachments on its root: 1 "hand" 10 units up,
// turned 90 degrees, and 2 "muzzle" 20 units ahead.
MdlModel HolderModel()
{
	// Attachments are numbered from 1 in the order they are added here. Index 0 stands for the
	// parent itself, as in AttachToParent(parent, 0).
	MdlModel model = testmodels::OneBoneModel("holder");
	MdlAttachment hand;
	hand.name = "hand";
	hand.origin = Vector(0, 0, 10);
	hand.angles = QAngle(0, 90, 0);
	model.attachments.push_back(hand);
	MdlAttachment muzzle;
	muzzle.name = "muzzle";
	muzzle.origin = Vector(20, 0, 0);
	model.attachments.push_back(muzzle);
	return model;
}

Matrix3x4 Transform(const QAngle &angles, const Vector &origin)
{
	Matrix3x4 matrix;
	AnglesOriginToMatrix3x4(angles, origin, matrix);
	return matrix;
}

void ExpectNear(const Vector &actual, const Vector &expected, float tolerance = 1e-3f)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
	EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Same orientation (angles may differ by whole turns).
void ExpectSameOrientation(const QAngle &actual, const QAngle &expected)
{
	// Compares rotation matrices because different angles can describe one orientation: yaw -270
	// and yaw 90 give the same matrix but unequal angles.
	Matrix3x4 a = Transform(actual, Vector(0, 0, 0));
	Matrix3x4 b = Transform(expected, Vector(0, 0, 0));
	for (int row = 0; row < 3; row++)
		for (int column = 0; column < 3; column++)
			EXPECT_NEAR(a[row][column], b[row][column], 1e-4f) << row << "," << column;
}

// Both dirty flags together: the cached absolute transform and the cached absolute velocity have
// to be derived again.
const int kStale = EFL_DIRTY_ABSTRANSFORM | EFL_DIRTY_ABSVELOCITY;

// Supplies probes, holders with attachments and fake physics objects, and keeps the physics
// objects alive until the entities are gone.
class HierarchyTest : public EntityTest<CWaterEngine>
{
protected:
	// The tests run outside the physics step unless they say otherwise: the
	// final-tick flag is the physics system's own state, true between steps.
	void SetUp() override
	{
		m_Models.Add("models/holder.mdl", HolderModel());
		PhysicsGameSystem()->SetFinalTick(false);
	}

	void TearDown() override
	{
		// Puts the shared flag back to its usual state, as the physics system outlives the
		// fixture.
		PhysicsGameSystem()->SetFinalTick(true);
		// The physics objects are the tests' own.
		m_Context.RemoveEntities([](CBaseEntity *entity) {
			// Watchers are dropped before the entities go, so that the list holds no entry for a
			// removed entity.
			g_pNotify->ClearEntity(entity);
			// The fixture's vector deletes the object later, so the entity must not reach for it
			// while it is being removed.
			entity->m_pPhysicsObject = nullptr;
		});
		ExpectNoLeftovers();
	}

	// Hides the fixture's own Make to return a probe. The entity has no parent yet, so the
	// absolute values given are its local ones too.
	CProbe *Make(const char *name = nullptr, const Vector &origin = Vector(0, 0, 0),
		const QAngle &angles = QAngle(0, 0, 0))
	{
		CProbe *entity = m_Context.Make<CProbe>("info_target", name);
		entity->SetAbsoluteOrigin(origin);
		entity->SetAbsoluteAngles(angles);
		return entity;
	}

	CFakePhysicsObject *GivePhysics(CBaseEntity *entity)
	{
		// The vector owns the object and the entity gets a plain pointer. Growth of the vector
		// moves the unique_ptrs but not the objects, so earlier pointers stay valid.
		m_Physics.emplace_back(new CFakePhysicsObject());
		CFakePhysicsObject *object = m_Physics.back().get();
		object->m_pOwner = entity;
		entity->m_pPhysicsObject = object;
		return object;
	}

	static std::vector<CBaseEntity *> Children(CBaseEntity *parent)
	{
		std::vector<CBaseEntity *> children;
		// Follows the links as they are stored: the first child, then each child's peer. The
		// result is therefore the list order and not the order of attaching.
		for (CBaseEntity *child = parent->FirstMoveChild(); child; child = child->NextMovePeer())
			children.push_back(child);
		return children;
	}

	static std::vector<CBaseEntity *> Listed(const CUtlVector<CBaseEntity *> &list)
	{
		return std::vector<CBaseEntity *>(list.Base(), list.Base() + list.Count());
	}

	// An animated entity holding the two-attachment model.
	CBaseAnimating *MakeHolder(const char *name, const Vector &origin, const QAngle &angles)
	{
		CBaseAnimating *holder = m_Context.Make<CBaseAnimating>("prop_dynamic", name);
		// The model brings the attachments "hand" (1) and "muzzle" (2) that the tests refer to by
		// number.
		holder->AssignModel("models/holder.mdl");
		holder->SetAbsoluteOrigin(origin);
		holder->SetAbsoluteAngles(angles);
		return holder;
	}

	std::vector<std::unique_ptr<CFakePhysicsObject>> m_Physics;
	CTestModels m_Models{m_Context.Engine()};
};
} // namespace

// ---------------------------------------------------------------------------
// Links of the tree

TEST_F(HierarchyTest, ChildListsKeepTheirOrderThroughAttachAndDetach)
{
	// Works on bare links and checks three things at each step: the parent's list, the child's own
	// handles and the event sent to the child.
	CProbe *parent = Make();
	CProbe *a = Make();
	CProbe *b = Make();
	CProbe *c = Make();
	CProbe *stranger = Make();
	for (CProbe *child : {a, b, c})
		AttachChild(parent, child);
	// A new child goes to the front of the list, so attaching a, b, c reads back as c, b, a.
	EXPECT_EQ(Children(parent), (std::vector<CBaseEntity *>{c, b, a}));
	EXPECT_EQ(b->MoveParentEntity(), parent);
	// Event 2 reaches the child once for each link change: one after the attach here, a second
	// after the detach below.
	EXPECT_EQ(b->m_Events, std::vector<int>{2});

	// Detaching an entity that isn't a child changes no list and sends no event.
	DetachChild(parent, stranger);
	EXPECT_EQ(Children(parent), (std::vector<CBaseEntity *>{c, b, a}));
	EXPECT_TRUE(stranger->m_Events.empty());

	DetachChild(parent, b);
	EXPECT_EQ(Children(parent), (std::vector<CBaseEntity *>{c, a}));
	EXPECT_EQ(b->MoveParentEntity(), nullptr);
	// The peer handle is cleared too; otherwise the detached child would still lead into its old
	// parent's list.
	EXPECT_FALSE(b->m_hMovePeer.IsValid());
	EXPECT_EQ(b->m_Events, (std::vector<int>{2, 2}));

	// Linking a child that is already linked moves it instead of corrupting
	// either list.
	AttachChild(parent, c);
	EXPECT_EQ(Children(parent), (std::vector<CBaseEntity *>{c, a}));
	// The child leaves its old parent's list before it joins the new one, so it never stands in
	// two lists.
	AttachChild(b, a);
	EXPECT_EQ(Children(parent), (std::vector<CBaseEntity *>{c}));
	EXPECT_EQ(Children(b), (std::vector<CBaseEntity *>{a}));

	EXPECT_TRUE(IsAncestorOf(b, a));
	// An entity doesn't count as its own ancestor. The last check is false because b, which now
	// holds a, was detached from the parent earlier.
	EXPECT_FALSE(IsAncestorOf(a, a));
	EXPECT_FALSE(IsAncestorOf(a, b));
	EXPECT_FALSE(IsAncestorOf(parent, a));
}

TEST_F(HierarchyTest, CollectsTheHierarchyDepthFirst)
{
	CProbe *entity = Make();
	CProbe *a = Make();
	CProbe *a1 = Make();
	CProbe *b = Make();
	CProbe *other = Make();
	AttachChild(entity, a);
	AttachChild(a, a1);
	AttachChild(entity, b);

	CUtlVector<CBaseEntity *> list;
	CollectHierarchy(entity, list);
	// The root comes first. b was attached last and so stands before a, and a1 follows directly
	// after its parent a.
	EXPECT_EQ(Listed(list), (std::vector<CBaseEntity *>{entity, b, a, a1}));

	CUtlVector<CBaseEntity *> descendants;
	// An entity already in the list shows that collecting appends and doesn't clear.
	descendants.AddToTail(other);
	// One entry from before and three descendants make 4; the root itself isn't added.
	EXPECT_EQ(CollectDescendants(entity, descendants), 4);  // counts what the list held before
	EXPECT_EQ(Listed(descendants), (std::vector<CBaseEntity *>{other, b, a, a1}));
	// Without a root the result is 0, although the list still holds its 4 entries.
	EXPECT_EQ(CollectDescendants(nullptr, descendants), 0);
	CollectHierarchy(nullptr, descendants);
	EXPECT_EQ(descendants.Count(), 4);
}

TEST_F(HierarchyTest, AnEntityCannotBecomeItsOwnAncestor)
{
	CProbe *top = Make("top", Vector(10, 0, 0));
	CProbe *middle = Make("middle", Vector(20, 0, 0));
	CProbe *bottom = Make("bottom", Vector(30, 0, 0));
	// Builds top > middle > bottom, so that making bottom the parent of top would close a circle.
	middle->AttachToParent(top, 0);
	bottom->AttachToParent(middle, 0);

	CSpewCapture capture;
	// Refused with one message. Neither the move link nor the named parent is set, and bottom gets
	// no child.
	top->AttachToParent(bottom, 0);
	EXPECT_EQ(capture.Text(),
		"Entity info_target(top) can't be parented to info_target(bottom): the parent chain would loop\n");
	EXPECT_EQ(top->MoveParentEntity(), nullptr);
	EXPECT_EQ(top->m_pParent.Get(), nullptr);
	EXPECT_EQ(Children(bottom), std::vector<CBaseEntity *>{});
	// The bare link refuses the same loop, and an entity as its own parent, so callers that skip
	// AttachToParent are covered as well.
	AttachChild(middle, top);
	AttachChild(top, top);
	EXPECT_EQ(top->MoveParentEntity(), nullptr);
	EXPECT_EQ(Children(top), std::vector<CBaseEntity *>{middle});

	// Parenting to itself means no parent.
	middle->AttachToParent(middle, 0);
	// This isn't refused as a loop: middle leaves its parent top and keeps its world place.
	EXPECT_EQ(middle->MoveParentEntity(), nullptr);
	EXPECT_EQ(middle->m_iParent, nullptr);
	ExpectNear(middle->CurrentAbsOrigin(), Vector(20, 0, 0));
}

TEST_F(HierarchyTest, LoopedLinksFromOutsideEndEveryWalk)
{
	// Links that loop can only come from stored handles (a saved game); the
	// walks still end.
	CProbe *a = Make();
	CProbe *b = Make();
	// Writes the handles directly, because the linking functions refuse such loops. Parents,
	// children and peers each form a ring of two.
	a->m_hMoveParent = b;
	a->m_hMoveChild = b;
	b->m_hMoveParent = a;
	b->m_hMoveChild = a;
	a->m_hMovePeer = b;
	b->m_hMovePeer = a;

	// The new entity is nowhere in the ring, so a climb that looked for nothing but a match or a
	// null parent would never return.
	EXPECT_FALSE(IsAncestorOf(Make(), a));
	EXPECT_NE(a->RootOfParentChain(), nullptr);
	CUtlVector<CBaseEntity *> list;
	// A ring never runs out of children, so the walk has to be cut off; the number of entity slots
	// is the upper limit accepted.
	EXPECT_LE(CollectDescendants(a, list), NUM_ENT_ENTRIES);
	a->InvalidatePhysicsRecursive(POSITION_CHANGED | ANGLES_CHANGED);
	a->UpdatePlayerChildFlag();
	a->CurrentAbsOrigin();
	b->CurrentAbsVelocity();
	DetachChild(a, Make());
	// The links are cleared again, so that teardown removes two ordinary entities.
	a->m_hMoveParent.Term();
	a->m_hMoveChild.Term();
	a->m_hMovePeer.Term();
	b->m_hMoveParent.Term();
	b->m_hMoveChild.Term();
	b->m_hMovePeer.Term();
}

TEST_F(HierarchyTest, MovingChildrenToAnotherParentKeepsTheirWorldState)
{
	CProbe *oldParent = Make(nullptr, Vector(100, 0, 0), QAngle(0, 90, 0));
	CProbe *newParent = Make(nullptr, Vector(-50, 20, 5), QAngle(10, -30, 0));
	oldParent->AssignLocalVelocity(Vector(5, 0, 0));
	newParent->AssignLocalVelocity(Vector(0, 0, 3));
	CProbe *a = Make(nullptr, Vector(110, 5, 0), QAngle(0, 45, 0));
	CProbe *b = Make(nullptr, Vector(90, -5, 10), QAngle(20, 0, 5));
	a->AttachToParent(oldParent, 0);
	b->AttachToParent(oldParent, 0);
	// Set after attaching, so the stored local velocity is derived against the old parent's turned
	// and moving frame.
	a->SetAbsoluteVelocity(Vector(1, 2, 3));

	struct State
	{
		Vector origin, velocity, localOrigin;
		QAngle angles;
	};
	std::vector<State> before;
	// Local origins are kept along with the world state, because the first must change while the
	// second must not.
	for (CProbe *child : {a, b})
		before.push_back({child->CurrentAbsOrigin(), child->CurrentAbsVelocity(), child->GetLocalOrigin(),
			child->CurrentAbsAngles()});

	MoveChildrenTo(oldParent, newParent);
	EXPECT_EQ(oldParent->FirstMoveChild(), nullptr);
	EXPECT_EQ(Children(newParent).size(), 2u);
	int i = 0;
	for (CProbe *child : {a, b})
	{
		EXPECT_EQ(child->MoveParentEntity(), newParent);
		// Without the dirty flags the getters could return the cached absolute values, and the
		// comparison would prove nothing about the new local ones.
		child->AddEngineFlags(kStale);  // read back through the new parent
		ExpectNear(child->CurrentAbsOrigin(), before[i].origin);
		ExpectNear(child->CurrentAbsVelocity(), before[i].velocity);
		ExpectSameOrientation(child->CurrentAbsAngles(), before[i].angles);
		// Guards against a pass by accident: with parents so far apart, keeping the world place
		// needs a clearly different local origin.
		EXPECT_GT((child->GetLocalOrigin() - before[i].localOrigin).Length(), 1.0f);
		i++;
	}
}

// Checks that breaking the link works out the water level immediately, for entities of different
// size and depth.
TEST_F(HierarchyTest, DetachedChildGetsItsOwnWaterLevelAtOnce)
{
	struct Case
	{
		Vector origin;
		Vector mins, maxs;
		int level;
	};
	// Water is below z = 0. With feet at -10 and a height of 20 the centre is at exactly 0, dry,
	// so level 1. At -30 the centre is at -10 but the eyes, 36 up, are at 6: level 2. At -100 the
	// eyes are at -64: level 3. A point-sized entity goes straight to 3, though its eyes at 26
	// would be dry.
	const Case cases[] = {
		{Vector(0, 0, 50), Vector(0, 0, 0), Vector(0, 0, 0), 0},           // dry
		{Vector(0, 0, -10), Vector(0, 0, 0), Vector(0, 0, 0), 3},          // point-sized, under water
		{Vector(0, 0, -10), Vector(-8, -8, 0), Vector(8, 8, 20), 1},       // feet only
		{Vector(0, 0, -30), Vector(-8, -8, 0), Vector(8, 8, 40), 2},       // up to the centre
		{Vector(0, 0, -100), Vector(-8, -8, 0), Vector(8, 8, 40), 3},      // eyes too
	};
	for (const Case &test : cases)
	{
		CProbe *parent = Make(nullptr, Vector(0, 0, 0));
		CProbe *child = Make(nullptr, test.origin);
		child->SetCollisionBounds(test.mins, test.maxs);
		child->AssignViewOffset(Vector(0, 0, 36));
		child->AttachToParent(parent, 0);
		// Planted values that differ from the expected ones in each case, in level or in type, so
		// a detach that left both alone would fail.
		child->m_nWaterLevel = 1;
		child->m_nWaterType = 2;
		DetachFromParentKeepPlace(child);
		EXPECT_EQ(child->MoveParentEntity(), nullptr);
		ExpectNear(child->CurrentAbsOrigin(), test.origin);
		EXPECT_EQ(child->m_nWaterLevel, test.level) << test.origin.z;
		EXPECT_EQ(child->m_nWaterType, test.level ? 1 : 0);
	}
}

// ---------------------------------------------------------------------------
// Absolute values

TEST_F(HierarchyTest, ChildrenFollowTheirParentLazily)
{
	CProbe *parent = Make(nullptr, Vector(100, 0, 0), QAngle(0, 90, 0));
	CProbe *child = Make(nullptr, Vector(100, 10, 5), QAngle(0, 90, 0));
	CProbe *grandchild = Make(nullptr, Vector(100, 20, 5));
	child->AttachToParent(parent, 0);
	grandchild->AttachToParent(child, 0);
	// Parenting keeps the world place.
	ExpectNear(child->CurrentAbsOrigin(), Vector(100, 10, 5));
	// The parent faces +y, so the child's world offset (0, 10, 5) is 10 units ahead and 5 up: (10,
	// 0, 5) in the parent's frame.
	ExpectNear(child->GetLocalOrigin(), Vector(10, 0, 5));
	ExpectNear(grandchild->CurrentAbsOrigin(), Vector(100, 20, 5));

	// A change marks the whole subtree stale and computes nothing yet.
	child->CurrentAbsVelocity();
	grandchild->CurrentAbsVelocity();
	EXPECT_EQ(child->GetEngineFlags() & kStale, 0);
	parent->AssignLocalOrigin(Vector(0, 0, 0));
	EXPECT_EQ(child->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM, EFL_DIRTY_ABSTRANSFORM);
	EXPECT_EQ(grandchild->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM, EFL_DIRTY_ABSTRANSFORM);
	EXPECT_EQ(grandchild->GetEngineFlags() & EFL_DIRTY_ABSVELOCITY, 0);  // a move changes no velocity
	// Reads the cached member directly: it still holds the old place. The getter on the next line
	// is what brings it up to date.
	ExpectNear(grandchild->m_vecAbsOrigin, Vector(100, 20, 5));
	ExpectNear(grandchild->CurrentAbsOrigin(), Vector(0, 20, 5));
	EXPECT_EQ(child->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM, 0);  // brought up to date on the way

	// A turn of the parent turns the children and their velocities.
	grandchild->AssignLocalVelocity(Vector(1, 0, 0));
	parent->AssignLocalAngles(QAngle(0, 180, 0));
	// A turn spoils both flags, unlike the move above, because a velocity given in the parent's
	// frame changes direction with it.
	EXPECT_EQ(grandchild->GetEngineFlags() & kStale, kStale);
	ExpectNear(child->CurrentAbsOrigin(), Vector(-10, 0, 5));
	// The child is 10 units ahead of the parent and the grandchild 10 ahead of the child, so at
	// yaw 180 they lie at x -10 and -20.
	ExpectNear(grandchild->CurrentAbsOrigin(), Vector(-20, 0, 5));
	ExpectNear(grandchild->CurrentAbsVelocity(), Vector(-1, 0, 0));
	Vector forward, right, up;
	child->GetDirectionVectors(&forward, &right, &up);
	ExpectNear(forward, Vector(-1, 0, 0));
	ExpectNear(right, Vector(0, 1, 0));
	ExpectNear(up, Vector(0, 0, 1));

	// Values that do not change mark nothing.
	child->CurrentAbsVelocity();
	grandchild->CurrentAbsVelocity();
	int childFlags = child->GetEngineFlags();
	// A new frame comes first, so the count of change records checked at the end belongs to the
	// setters below.
	m_Engine.BeginFrame();
	parent->SetAbsoluteOrigin(parent->CurrentAbsOrigin());
	parent->SetAbsoluteAngles(parent->CurrentAbsAngles());
	parent->SetAbsoluteVelocity(parent->CurrentAbsVelocity());
	parent->AssignLocalOrigin(parent->GetLocalOrigin());
	parent->AssignLocalAngles(parent->GetLocalAngles());
	parent->AssignLocalVelocity(parent->GetLocalVelocity());
	EXPECT_EQ(child->GetEngineFlags(), childFlags);
	EXPECT_EQ(parent->GetEngineFlags() & kStale, 0);
	// Setting an unchanged value must not even record a network change.
	EXPECT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 0);
}

TEST_F(HierarchyTest, ZeroLocalAnglesTakeTheParentsOrAttachmentsAngles)
{
	// Angles that don't survive a trip through a rotation matrix bit for bit, which makes the
	// exact comparison below meaningful.
	CBaseAnimating *parent = MakeHolder(nullptr, Vector(0, 0, 0), QAngle(33.3f, 71.7f, 12.9f));
	CProbe *plain = Make();
	CProbe *held = Make();
	plain->AttachToParent(parent, 0);
	held->AttachToParent(parent, 1);
	// With zero local angles nothing has to be combined, so the result can be copied exactly from
	// whatever the entity hangs on.
	plain->AssignLocalAngles(QAngle(0, 0, 0));
	held->AssignLocalAngles(QAngle(0, 0, 0));
	held->AssignLocalOrigin(Vector(0, 0, 0));

	// Exactly the parent's angles, not a round trip through a matrix.
	EXPECT_EQ(plain->CurrentAbsAngles(), parent->CurrentAbsAngles());
	Matrix3x4 hand;
	ASSERT_TRUE(parent->AttachmentToWorld(1, hand));
	QAngle handAngles;
	Matrix3x4ToAngles(hand, handAngles);
	// For an attachment there are no stored angles to copy, so the reference is what the
	// attachment's own matrix converts to.
	EXPECT_EQ(held->CurrentAbsAngles(), handAngles);
	Vector handOrigin;
	Matrix3x4ColumnToVector(hand, 3, handOrigin);
	ExpectNear(held->CurrentAbsOrigin(), handOrigin);
	Matrix3x4 parentToWorld;
	held->GetParentToWorldTransform(parentToWorld);
	for (int row = 0; row < 3; row++)
		for (int column = 0; column < 4; column++)
			EXPECT_FLOAT_EQ(parentToWorld[row][column], hand[row][column]);

	// An attachment the parent does not have falls back to its own frame.
	held->StoreParentAttachment(5);
	held->AddEngineFlags(EFL_DIRTY_ABSTRANSFORM);
	ExpectNear(held->CurrentAbsOrigin(), Vector(0, 0, 0));
	ExpectSameOrientation(held->CurrentAbsAngles(), parent->CurrentAbsAngles());
}

TEST_F(HierarchyTest, AbsoluteSettersDeriveLocalValuesAgainstTheParent)
{
	m_Engine.Globals().m_flCurTime = 12.5f;
	CProbe *parent = Make(nullptr, Vector(10, 20, 30), QAngle(0, 90, 0));
	parent->AssignLocalVelocity(Vector(0, 0, 4));
	CProbe *child = Make();
	child->AttachToParent(parent, 0);
	// Cleared so that the check below shows the origin setter stamping the current time, 12.5.
	child->m_flSimulationTime = 0.0f;

	child->SetAbsoluteOrigin(Vector(10, 25, 30));
	// The world offset is (0, 5, 0), and the parent faces +y, so the child is 5 units straight
	// ahead in the parent's frame.
	ExpectNear(child->GetLocalOrigin(), Vector(5, 0, 0));
	EXPECT_EQ(child->m_flSimulationTime, 12.5f);
	child->SetAbsoluteAngles(QAngle(0, 90, 0));
	// Exactly zero and not merely close, because zero local angles are what lets the absolute
	// angles be taken over unchanged.
	EXPECT_EQ(child->GetLocalAngles(), QAngle(0, 0, 0));  // equal to the parent's: exactly zero
	child->SetAbsoluteAngles(QAngle(0, 135, 0));
	ExpectSameOrientation(child->GetLocalAngles(), QAngle(0, 45, 0));
	child->SetAbsoluteVelocity(Vector(-3, 0, 4));
	// The parent's velocity is taken off first: (-3, 0, 4) - (0, 0, 4) = (-3, 0, 0). Seen from yaw
	// 90, world -x is to the left, which is local +y.
	ExpectNear(child->GetLocalVelocity(), Vector(0, 3, 0));

	// Forces the absolute values to be worked out from the local ones, closing the circle from
	// absolute to local and back.
	child->AddEngineFlags(kStale);
	ExpectNear(child->CurrentAbsOrigin(), Vector(10, 25, 30));
	ExpectSameOrientation(child->CurrentAbsAngles(), QAngle(0, 135, 0));
	ExpectNear(child->CurrentAbsVelocity(), Vector(-3, 0, 4));

	// Local origins that are not finite are ignored.
	const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
		-std::numeric_limits<float>::infinity()};
	for (float value : bad)
	{
		// One bad component rejects the whole vector: the 1s in x and z aren't taken over either,
		// and the local origin stays at (5, 0, 0).
		child->AssignLocalOrigin(Vector(1, value, 1));
		ExpectNear(child->GetLocalOrigin(), Vector(5, 0, 0));
	}
}

TEST_F(HierarchyTest, AnimationChangesReachOnlyWhatHangsOnAttachments)
{
	CProbe *parent = Make();
	CProbe *plain = Make();
	CProbe *held = Make();
	CProbe *underHeld = Make();
	plain->AttachToParent(parent, 0);
	// The parent has no model. For passing changes on, the stored attachment index alone decides,
	// so none is needed here.
	held->AttachToParent(parent, 2);
	underHeld->AttachToParent(held, 0);
	CProbe *all[] = {parent, plain, held, underHeld};

	struct Case
	{
		int change;
		bool plainStale, heldStale;
	};
	// An animation moves attachments but not the parent's own frame: it concerns held and not
	// plain. Combined with a position change it reaches both.
	const Case cases[] = {
		{ANIMATION_CHANGED, false, true},
		{ANIMATION_CHANGED | POSITION_CHANGED, true, true},
	};
	for (const Case &test : cases)
	{
		// Each case starts clean, so a flag left by the case before can't hide a missing one.
		for (CProbe *entity : all)
			entity->RemoveEngineFlags(kStale);
		parent->InvalidatePhysicsRecursive(test.change);
		EXPECT_EQ(plain->GetEngineFlags() & kStale, test.plainStale ? kStale : 0) << test.change;
		EXPECT_EQ(held->GetEngineFlags() & kStale, test.heldStale ? kStale : 0) << test.change;
		// Below an attachment child the change goes on as a full one (7).
		EXPECT_EQ(underHeld->GetEngineFlags() & kStale, kStale) << test.change;
	}
	// The velocity alone marks only velocities.
	for (CProbe *entity : all)
		entity->RemoveEngineFlags(kStale);
	// The attachment index makes no difference here: the transform flag stays clear all the way
	// down.
	parent->InvalidatePhysicsRecursive(VELOCITY_CHANGED);
	EXPECT_EQ(underHeld->GetEngineFlags() & kStale, EFL_DIRTY_ABSVELOCITY);
}

// ---------------------------------------------------------------------------
// Parenting

TEST_F(HierarchyTest, ParentingFollowsTheSolidKindOfTheRoot)
{
	CProbe *brushRoot = Make();
	brushRoot->CollisionProp()->SetSolidKind(SOLID_BSP);
	CProbe *boxRoot = Make();
	boxRoot->CollisionProp()->SetSolidKind(SOLID_BBOX);
	CProbe *middle = Make();
	// An entity in between shows that the root of the chain is what counts, not the direct parent.
	middle->AttachToParent(brushRoot, 0);

	CProbe *child = Make();
	child->CollisionProp()->SetSolidKind(SOLID_BBOX);
	child->AttachToParent(middle, 0);
	// A box under a brush root is marked as aligned to the root; moving it below a box root on the
	// next attach takes the mark away again.
	EXPECT_EQ(child->CollisionProp()->SolidFlagBits() & FSOLID_ROOT_PARENT_ALIGNED, FSOLID_ROOT_PARENT_ALIGNED);
	EXPECT_EQ(child->m_iParent, nullptr);  // the parent has no name

	child->AttachToParent(boxRoot, 0);
	EXPECT_EQ(child->CollisionProp()->SolidFlagBits() & FSOLID_ROOT_PARENT_ALIGNED, 0);
	EXPECT_EQ(child->CollisionProp()->SolidKind(), SOLID_BBOX);

	CProbe *brush = Make();
	brush->CollisionProp()->SetSolidKind(SOLID_BSP);
	// Named before the attach, because the child takes over the parent's name at that moment.
	boxRoot->m_iName = MakePooledString("crate");
	brush->AttachToParent(boxRoot, 0);
	// A brush under a root that isn't a brush can't stay SOLID_BSP and becomes SOLID_VPHYSICS.
	EXPECT_EQ(brush->CollisionProp()->SolidKind(), SOLID_VPHYSICS);
	EXPECT_STREQ(brush->m_iParent, "crate");
	EXPECT_EQ(brush->m_pParent.Get(), boxRoot);

	// Detaching keeps the attachment index (-1 keeps the current one).
	brush->StoreParentAttachment(3);
	brush->AttachToParent(nullptr, -1);
	EXPECT_EQ(brush->m_pParent.Get(), nullptr);
	EXPECT_EQ(brush->m_iParent, nullptr);
	EXPECT_EQ(brush->m_iParentAttachment, 3);
}

TEST_F(HierarchyTest, ParentingReplacesStaticPhysicsAndRecheckRules)
{
	CProbe *parent = Make();
	CProbe *crate = Make();
	CFakePhysicsObject *moving = GivePhysics(crate);
	crate->AttachToParent(parent, 0);
	EXPECT_EQ(crate->PhysicsObject(), moving);
	// A moveable object is kept, but the parent may change what it collides with, so its filter is
	// rechecked once.
	EXPECT_EQ(moving->m_nFilterChecks, 1);

	CProbe *wall = Make();
	CFakePhysicsObject *fixed = GivePhysics(wall);
	fixed->m_bStatic = true;
	wall->AttachToParent(parent, 0);
	// A static object can't follow a parent, so the entity gives it up. The fake itself is still
	// owned by the fixture.
	EXPECT_EQ(wall->PhysicsObject(), nullptr);
}

TEST_F(HierarchyTest, ServerOnlyEntitiesNameTheirParentWithoutLinking)
{
	CProbe *parent = Make("rail");
	// The entity is built with the server-only argument and then finished by the context, as Make
	// has no such option.
	CProbe *logic = m_Context.Finish(new CProbe(true), "logic_relay");
	logic->AttachToParent(parent, 0);
	// The named parent is recorded, but the move link isn't made on either side, so the entity
	// doesn't follow the parent's movement.
	EXPECT_EQ(logic->m_pParent.Get(), parent);
	EXPECT_STREQ(logic->m_iParent, "rail");
	EXPECT_EQ(logic->MoveParentEntity(), nullptr);
	EXPECT_EQ(parent->FirstMoveChild(), nullptr);
}

// An entity without an edict names its parent but gets no move link, so
// only the chain of named parents shows a loop through it: "SetParent" (a
// map's outputs may send it to any entity) refuses the link that would close
// one, which every climb of the named parents (capability flags, touch, use
// and blocked notifications) would otherwise follow for ever.
TEST_F(HierarchyTest, SetParentRefusesALoopThroughEntitiesWithoutEdicts)
{
	const struct
	{
		const char *name;
		// One flag for each entity of the chain; the third isn't used when the count is 2.
		bool serverOnly[3];
		int count;
	} cases[] = {
		{"two server-only entities naming each other", {true, true, false}, 2},
		{"a chain through one server-only entity", {false, true, false}, 3},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<CProbe *> chain;
		for (int i = 0; i < c.count; ++i)
		{
			// The first letter of the case and the index, as in "t0" or "a2". The letters differ
			// between the cases, so a lookup by name can't find an entity of the other one.
			const std::string name = std::string(c.name).substr(0, 1) + std::to_string(i);
			CProbe *entity = c.serverOnly[i] ? m_Context.Finish(new CProbe(true), "logic_relay", name.c_str())
											 : Make(name.c_str());
			chain.push_back(entity);
		}
		// Each names the next as its parent; the last names the first.
		CSpewCapture capture;
		for (int i = 0; i < c.count; ++i)
		{
			inputdata_t data = {};
			// The modulo closes the ring: with three entities 0 names 1, 1 names 2, and 2 names 0.
			// Only the last of these completes the loop.
			data.value.AssignString(chain[(i + 1) % c.count]->m_iName);
			chain[i]->InputSetParent(data);
		}
		CProbe *last = chain[c.count - 1];
		// The whole captured text is compared, so this also shows that the earlier links were
		// accepted without a message.
		EXPECT_EQ(capture.Text(), std::string("Entity ") + last->GetClassname() + "(" + last->GetEntityName() +
									  ") can't be parented to " + chain[0]->GetClassname() + "(" +
									  chain[0]->GetEntityName() + "): the parent chain would loop\n");
		EXPECT_EQ(last->m_pParent.Get(), nullptr);
		for (int i = 0; i + 1 < c.count; ++i)
			EXPECT_EQ(chain[i]->m_pParent.Get(), chain[i + 1]) << i;
		// This climbs the named parents; that it returns at all shows the chain has an end.
		EXPECT_EQ(chain[0]->GetCapabilityFlags(), FCAP_ACROSS_TRANSITION);
	}
}

TEST_F(HierarchyTest, SetParentAttachmentInputs)
{
	// Two possible parents with the same place and angles, one without a model and one with
	// attachments, so that each error can be reached in turn.
	Make("plaingun", Vector(0, 0, 0), QAngle(0, 90, 0));
	MakeHolder("gun", Vector(0, 0, 0), QAngle(0, 90, 0));
	CProbe *flash = Make("flash", Vector(0, 5, 0));
	CProbe *unnamed = Make();
	// Has no entity name, so the message prints the class name in the brackets instead.
	unnamed->SetClassnameText("env_sprite");

	inputdata_t data = {};
	data.value.AssignString(MakePooledString("muzzle"));
	CSpewCapture capture;
	flash->InputSetParentAttachment(data);
	unnamed->InputSetParentAttachmentMaintainOffset(data);
	EXPECT_EQ(capture.Text(), "ERROR: Tried to SetParentAttachment for entity info_target (flash), but it has no parent.\n"
							  "ERROR: Tried to SetParentAttachmentMaintainOffset for entity env_sprite (env_sprite), "
							  "but it has no parent.\n");

	flash->SetParentByName("plaingun");
	capture.Clear();
	flash->InputSetParentAttachment(data);
	EXPECT_EQ(capture.Text(),
		"ERROR: Tried to SetParentAttachment for entity info_target (flash), but its parent has no model.\n");

	flash->SetParentByName("gun");
	capture.Clear();
	inputdata_t wrong = {};
	wrong.value.AssignString(MakePooledString("barrel"));
	flash->InputSetParentAttachment(wrong);
	EXPECT_EQ(capture.Text(), "ERROR: Tried to SetParentAttachment for entity info_target (flash), but it has no "
							  "attachment named barrel.\n");
	// A name that isn't found leaves the attachment as it was.
	EXPECT_EQ(flash->m_iParentAttachment, 0);

	// Maintaining the offset keeps the world place; otherwise the entity sits
	// on the attachment. (The entity's absolute values are stale here and at
	// "SetParent" below: the place kept is still the one it had.)
	flash->m_MoveType = MOVETYPE_FLY;
	flash->InputSetParentAttachmentMaintainOffset(data);
	EXPECT_EQ(flash->m_iParentAttachment, 2);
	EXPECT_EQ(flash->m_MoveType, MOVETYPE_NONE);
	ExpectNear(flash->CurrentAbsOrigin(), Vector(0, 5, 0));
	// The gun faces +y, so its muzzle, 20 units ahead, is at (0, 20, 0). The flash at (0, 5, 0) is
	// 15 units behind that: local x is -15.
	ExpectNear(flash->GetLocalOrigin(), Vector(-15, 0, 0));
	flash->InputSetParentAttachment(data);
	EXPECT_EQ(flash->GetLocalOrigin(), Vector(0, 0, 0));
	EXPECT_EQ(flash->GetLocalAngles(), QAngle(0, 0, 0));
	ExpectNear(flash->CurrentAbsOrigin(), Vector(0, 20, 0));

	// "SetParent" drops the attachment.
	inputdata_t setParent = {};
	setParent.value.AssignString(MakePooledString("gun"));
	// The same parent again, but by the plain input: the index returns to 0 while the world place
	// at the muzzle is kept.
	flash->InputSetParent(setParent);
	EXPECT_EQ(flash->m_iParentAttachment, 0);
	ExpectNear(flash->CurrentAbsOrigin(), Vector(0, 20, 0));
}

TEST_F(HierarchyTest, StopFollowingDetaches)
{
	CProbe *parent = Make();
	CProbe *hat = Make();
	hat->AttachToParent(parent, 0);
	hat->AddEffectFlags(EF_BONEMERGE);
	hat->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	hat->SetMoveKind(MOVETYPE_FLY);
	// Attached and bone merged, but a movement type other than MOVETYPE_NONE means that the entity
	// isn't following.
	EXPECT_FALSE(hat->IsFollowingEntity());
	hat->StopFollowing();
	EXPECT_EQ(hat->MoveParentEntity(), parent);  // not following: nothing happens

	hat->SetMoveKind(MOVETYPE_NONE);
	EXPECT_TRUE(hat->IsFollowingEntity());
	EXPECT_EQ(hat->FollowedEntity(), parent);
	hat->StopFollowing();
	EXPECT_EQ(hat->MoveParentEntity(), nullptr);
	EXPECT_EQ(hat->FollowedEntity(), nullptr);
	// Ending the follow undoes its marks as well: without this the entity would remain merged to
	// bones it no longer has, and not solid.
	EXPECT_EQ(hat->m_fEffects & EF_BONEMERGE, 0);
	EXPECT_EQ(hat->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID, 0);
}

TEST_F(HierarchyTest, PlayerChildFlagFollowsTheLinks)
{
	CProbe *vehicle = Make();
	CProbe *seat = Make();
	CProbe *driver = Make();
	// Set before the links are made, as attaching is when the direct parent learns of a player.
	driver->m_bPlayer = true;
	AttachChild(vehicle, seat);
	AttachChild(seat, driver);
	EXPECT_EQ(seat->GetEngineFlags() & EFL_HAS_PLAYER_CHILD, EFL_HAS_PLAYER_CHILD);
	EXPECT_EQ(vehicle->GetEngineFlags() & EFL_HAS_PLAYER_CHILD, 0);  // only the direct parent is told
	// Looks down through the seat and finds the driver, so an entity further up is right only
	// after this call.
	vehicle->UpdatePlayerChildFlag();
	EXPECT_EQ(vehicle->GetEngineFlags() & EFL_HAS_PLAYER_CHILD, EFL_HAS_PLAYER_CHILD);
	DetachChild(seat, driver);
	EXPECT_EQ(seat->GetEngineFlags() & EFL_HAS_PLAYER_CHILD, 0);
}

// ---------------------------------------------------------------------------
// Teleports

TEST_F(HierarchyTest, TeleportsCarryTheHierarchyAndItsPhysics)
{
	CProbe *parent = Make(nullptr, Vector(0, 0, 0), QAngle(0, 0, 0));
	CProbe *a = Make(nullptr, Vector(10, 0, 0), QAngle(0, 30, 0));
	CProbe *b = Make(nullptr, Vector(0, 10, 0), QAngle(0, 60, 0));
	a->AttachToParent(parent, 0);
	b->AttachToParent(parent, 0);
	// b is a box and a isn't; that decides below whether the physics object is turned.
	b->CollisionProp()->SetSolidKind(SOLID_BBOX);
	a->CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	CFakePhysicsObject *physics[] = {GivePhysics(parent), GivePhysics(a), GivePhysics(b)};
	CProbe *watcher = Make();
	for (CProbe *entity : {parent, a, b})
		g_pNotify->AddEntity(watcher, entity);

	const Vector origin(100, 0, 0);
	const QAngle angles(0, 90, 0);
	const Vector velocity(0, 0, 50);
	parent->TeleportTo(&origin, &angles, &velocity);

	ExpectNear(parent->CurrentAbsOrigin(), origin);
	// With the parent at yaw 90 the local offset (10, 0, 0) becomes (0, 10, 0) in the world, and
	// b's (0, 10, 0) becomes (-10, 0, 0), which puts it at x 90.
	ExpectNear(a->CurrentAbsOrigin(), Vector(100, 10, 0));
	ExpectNear(b->CurrentAbsOrigin(), Vector(90, 0, 0));
	EXPECT_EQ(parent->m_fEffects & EF_NOINTERP, EF_NOINTERP);
	ExpectNear(parent->CurrentAbsVelocity(), velocity);
	CProbe *members[] = {parent, a, b};
	for (int i = 0; i < 3; i++)
	{
		ExpectNear(physics[i]->m_vecPosition, members[i]->CurrentAbsOrigin());
		EXPECT_TRUE(physics[i]->m_bTeleported);
		// Each member's object gets the velocity passed to the teleport, the children's as well as
		// the parent's.
		ExpectNear(physics[i]->m_vecVelocity, velocity);
		EXPECT_FALSE(physics[i]->m_bAngularVelocitySet);
		EXPECT_GE(physics[i]->m_nFilterChecks, 1);
	}
	// The child's own 30 degrees and the parent's 90 make 120.
	ExpectSameOrientation(physics[1]->m_angPosition, QAngle(0, 120, 0));
	EXPECT_EQ(physics[2]->m_angPosition, QAngle(0, 0, 0));  // a box gets zero angles
	// The solid flags are the same after the teleport as before it, trigger flag included.
	EXPECT_EQ(a->CollisionProp()->SolidFlagBits(), FSOLID_TRIGGER);
	EXPECT_EQ(b->CollisionProp()->SolidFlagBits(), 0);

	// Each member reports where it was, in hierarchy order, while it is
	// already at its new place.
	ASSERT_EQ(watcher->m_SystemEvents.size(), 3u);
	const Vector previous[] = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(0, 10, 0)};
	// Children are listed newest first, so b is reported before a. The previous origins are
	// rearranged to match.
	CProbe *order[] = {parent, b, a};
	const Vector previousInOrder[] = {previous[0], previous[2], previous[1]};
	for (int i = 0; i < 3; i++)
	{
		const CProbe::SystemEvent &event = watcher->m_SystemEvents[i];
		EXPECT_EQ(event.watched, order[i]);
		EXPECT_EQ(event.type, 0);
		ExpectNear(event.params.prevOrigin, previousInOrder[i]);
		ExpectNear(event.watchedAbsOrigin, order[i]->CurrentAbsOrigin());
		// False for the box alone, which agrees with the zero angles its physics object got.
		EXPECT_EQ(event.params.physicsRotate, order[i] != b);
	}
}

TEST_F(HierarchyTest, ATeleportWithAnglesTurnsAPlayersView)
{
	// The player needs a reserved edict before it is created.
	m_Context.ReserveEdict(1);
	CBasePlayer *player = m_Context.Make<CBasePlayer>("player");
	// Reset by hand, so that a later FIXANGLE_ABSOLUTE can have come from nothing but the
	// teleport.
	player->pl.fixangle = FIXANGLE_NONE;
	const QAngle angles(10, 90, 0);
	player->TeleportTo(nullptr, &angles, nullptr);
	EXPECT_EQ(player->pl.v_angle, angles);
	EXPECT_EQ(player->pl.fixangle, FIXANGLE_ABSOLUTE);

	// Without angles the view is left alone.
	player->pl.fixangle = FIXANGLE_NONE;
	const Vector origin(0, 0, 64);
	player->TeleportTo(&origin, nullptr, nullptr);
	EXPECT_EQ(player->pl.fixangle, FIXANGLE_NONE);
}

TEST_F(HierarchyTest, TeleportsDoNotReenter)
{
	CProbe *parent = Make();
	CProbe *child = Make(nullptr, Vector(5, 0, 0));
	child->AttachToParent(parent, 0);
	CProbe *watcher = Make();
	// Watches the child, so the notification arrives while the parent's teleport is still running.
	g_pNotify->AddEntity(watcher, child);
	// The listener teleports the parent again while it is being teleported.
	watcher->m_pTeleportOnEvent = parent;
	watcher->m_vecTeleportOnEvent = Vector(-500, 0, 0);

	const Vector origin(50, 0, 0);
	parent->TeleportTo(&origin, nullptr, nullptr);
	// The nested teleport to x -500 was ignored: the outer one finishes at its own target, and the
	// watcher hears of a single event.
	ExpectNear(parent->CurrentAbsOrigin(), origin);
	ASSERT_EQ(watcher->m_SystemEvents.size(), 1u);

	// Once it is over, the entity can be teleported again.
	watcher->m_pTeleportOnEvent = nullptr;
	child->TeleportTo(&origin, nullptr, nullptr);
	// For an entity with a parent the given origin is taken in the parent's frame: 50 + 50 = 100.
	ExpectNear(child->CurrentAbsOrigin(), Vector(100, 0, 0));  // a local origin
	// The same teleport that was ignored before now goes through, so the guard was released.
	parent->TeleportTo(&watcher->m_vecTeleportOnEvent, nullptr, nullptr);
	ExpectNear(parent->CurrentAbsOrigin(), Vector(-500, 0, 0));
}

// ---------------------------------------------------------------------------
// Pushers moved by physics

TEST_F(HierarchyTest, BlockedPusherIsMovedBack)
{
	// A pusher with no recorded push, held back through its rider: place and clock are wound back
	// from the velocity alone.
	CProbe *pusher = Make(nullptr, Vector(100, 0, 0));
	CProbe *rider = Make(nullptr, Vector(100, 0, 10));
	CProbe *wall = Make();
	rider->AttachToParent(pusher, 0);
	for (CProbe *entity : {pusher, rider})
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
	CFakePhysicsObject *pusherPhysics = GivePhysics(pusher);
	CFakePhysicsObject *riderPhysics = GivePhysics(rider);
	CFakePhysicsObject *wallPhysics = GivePhysics(wall);
	pusherPhysics->m_bShadow = true;
	riderPhysics->m_bShadow = true;
	// The pusher moved 20 units in the last 0.2 s; its shadow kept up, the
	// rider's lagged 10 units behind (half its move) short of its target.
	pusher->AssignLocalVelocity(Vector(100, 0, 0));
	pusher->m_flVPhysicsUpdateLocalTime = 1.0f;
	pusher->m_flLocalTime = 1.2f;
	pusherPhysics->m_vecPosition = pusherPhysics->m_vecTarget = Vector(100, 0, 0);
	riderPhysics->m_vecPosition = Vector(90, 0, 10);
	// The target is 10 units ahead of the shadow, half of the 20-unit move, so half of the time
	// has to be taken back.
	riderPhysics->m_vecTarget = Vector(100, 0, 10);
	riderPhysics->m_pContact = wallPhysics;
	wallPhysics->m_pOwner = wall;
	pusher->SetMoveDone(static_cast<BASEPTR>(&CProbe::MoveDone));
	// Before the local time of even the wound-back clock, so the move-done call is due.
	pusher->m_flMoveDoneTime = 0.5f;

	// Only inside the physics step.
	pusher->UpdatePushedHierarchy(pusherPhysics);
	EXPECT_FLOAT_EQ(pusher->m_flVPhysicsUpdateLocalTime, 1.0f);
	EXPECT_EQ(pusher->m_nMoveDones, 0);

	PhysicsGameSystem()->SetFinalTick(true);
	pusher->UpdatePushedHierarchy(pusherPhysics);
	// The clock goes back past the start of the step by the failed share of it: 1.0 - 0.5 * 0.2 =
	// 0.9.
	EXPECT_FLOAT_EQ(pusher->m_flLocalTime, 1.0f - 0.5f * 0.2f);
	EXPECT_FLOAT_EQ(pusher->m_flVPhysicsUpdateLocalTime, pusher->m_flLocalTime);
	ExpectNear(pusher->GetLocalOrigin(), Vector(70, 0, 0));  // back by velocity * (1.2 - 0.9)
	// The blocker is the owner of the object that the rider's shadow touches, although the pusher
	// is the one told.
	EXPECT_EQ(pusher->m_Blockers, std::vector<CBaseEntity *>{wall});
	EXPECT_EQ(pusher->m_nMoveDones, 1);
	// -1 marks that no call is pending, so the second update below doesn't fire it again.
	EXPECT_EQ(pusher->m_flMoveDoneTime, -1.0f);

	// A shadow that reached its target is moved to where the entity is.
	pusher->m_flLocalTime = 1.1f;
	riderPhysics->m_vecTarget = riderPhysics->m_vecPosition;
	pusher->UpdatePushedHierarchy(pusherPhysics);
	EXPECT_EQ(rider->m_nShadowMoves, 1);
	EXPECT_FLOAT_EQ(pusher->m_flLocalTime, 1.1f);
	EXPECT_EQ(pusher->m_Blockers.size(), 1u);
}

// Here a record of the push exists, so the pusher and what it pushed return to the recorded start
// instead of an estimate from the velocity.
TEST_F(HierarchyTest, BlockedPusherUndoesTheRecordedPush)
{
	// The data-object stores, for this test only.
	struct Stores
	{
		// Set up by a local object so that they shut down even when a fatal check leaves the test
		// early. Entities live until TearDown, so their records have to be gone before that.
		Stores() { g_DataObjectAccessSystem.InitSystem(); }
		~Stores() { g_DataObjectAccessSystem.ShutdownSystem(); }
	} stores;
	CProbe *pusher = Make(nullptr, Vector(120, 0, 0));
	CProbe *crate = Make(nullptr, Vector(150, 0, 0));
	CProbe *box = Make(nullptr, Vector(0, 50, 0));
	CProbe *wall = Make();
	CProbe *stranger = Make();
	CProbe *behind = Make();
	pusher->CollisionProp()->SetSolidKind(SOLID_BBOX);
	CFakePhysicsObject *pusherPhysics = GivePhysics(pusher);
	CFakePhysicsObject *others[] = {GivePhysics(crate), GivePhysics(wall), GivePhysics(stranger), GivePhysics(behind)};
	pusherPhysics->m_bShadow = true;
	pusher->AssignLocalVelocity(Vector(100, 0, 0));
	pusher->m_flVPhysicsUpdateLocalTime = 1.0f;
	pusher->m_flLocalTime = 1.2f;
	// The push began at x 105 and moved the crate and the box 20 units; the
	// pusher's shadow is 10 units short of the pusher and of its target:
	// two thirds of the recorded move (15 units) failed.
	physicspushlist_t *record =
		static_cast<physicspushlist_t *>(pusher->CreateAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST));
	ASSERT_NE(record, nullptr);
	record->localMoveTime = 1.0f;
	record->localOrigin = Vector(105, 0, 0);
	record->localAngles = QAngle(0, 0, 0);
	// The count says how many slots of the two arrays below are in use; entity and push vector
	// belong together by index.
	record->pushedCount = 2;
	record->pushedEnts[0] = crate;
	record->pushVec[0] = Vector(20, 0, 0);
	record->pushedEnts[1] = box;
	record->pushVec[1] = Vector(20, 0, 0);
	pusherPhysics->m_vecPosition = Vector(110, 0, 0);
	pusherPhysics->m_vecTarget = Vector(120, 0, 0);
	// What the pusher presses on: the crate it pushed (hardest, but recorded),
	// the wall ahead, and something behind it. The shadow's own contact
	// names a stranger.
	pusherPhysics->m_Contacts = {{others[0], Vector(1, 0, 0), 50.0f}, {others[1], Vector(1, 0, 0), 10.0f},
		{others[3], Vector(-1, 0, 0), 30.0f}};
	pusherPhysics->m_pContact = others[2];

	PhysicsGameSystem()->SetFinalTick(true);
	pusher->UpdatePushedHierarchy(pusherPhysics);
	// The whole push is undone, not two thirds of it: the pusher returns to 105, the crate goes
	// from 150 to 130 and the box from 0 to -20.
	ExpectNear(pusher->GetLocalOrigin(), Vector(105, 0, 0));
	ExpectNear(crate->CurrentAbsOrigin(), Vector(130, 0, 0));
	// The box has no physics object and is moved back all the same.
	ExpectNear(box->CurrentAbsOrigin(), Vector(-20, 50, 0));
	// The clock is set to the recorded start of the move, not to a share of the step.
	EXPECT_FLOAT_EQ(pusher->m_flLocalTime, 1.0f);
	EXPECT_FLOAT_EQ(pusher->m_flVPhysicsUpdateLocalTime, 1.0f);
	// The wall wins with a force of 10: the crate presses harder but was pushed, the entity behind
	// is on the wrong side, and the shadow's own contact isn't needed once the contact list gives
	// an answer.
	EXPECT_EQ(pusher->m_Blockers, std::vector<CBaseEntity *>{wall});
	EXPECT_EQ(pusherPhysics->m_nOpenSnapshots, 0);
	// The record is used up, so the same push can't be undone twice.
	EXPECT_FALSE(pusher->HasAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST));

	// A push that nothing stopped keeps its place and clock, and its record
	// goes too.
	ASSERT_NE(pusher->CreateAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST), nullptr);
	pusher->m_flLocalTime = 1.1f;
	// Puts the shadow where the entity is, so nothing was held back.
	pusherPhysics->m_vecPosition = pusher->CurrentAbsOrigin();
	pusher->UpdatePushedHierarchy(pusherPhysics);
	EXPECT_FLOAT_EQ(pusher->m_flLocalTime, 1.1f);
	ExpectNear(pusher->GetLocalOrigin(), Vector(105, 0, 0));
	EXPECT_EQ(pusher->m_Blockers.size(), 1u);
	// The record goes even when nothing was undone; one left behind would be taken for part of a
	// later push.
	EXPECT_FALSE(pusher->HasAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST));
}

// Gives the choice of blocker on its own, with one recorded entity and contacts in varying order,
// direction and force.
TEST_F(HierarchyTest, ContactBlockerIsTheHardestPressedUnpushedEntity)
{
	CProbe *a = Make();
	CProbe *b = Make();
	CProbe *c = Make();
	CFakePhysicsObject *object = GivePhysics(Make());
	CFakePhysicsObject *pa = GivePhysics(a);
	CFakePhysicsObject *pb = GivePhysics(b);
	CFakePhysicsObject *pc = GivePhysics(c);
	// Its owner is null, so a contact with it has no entity that could be named.
	CFakePhysicsObject loose;  // belongs to no entity
	physicspushlist_t list = {};
	// a is the entity that was already pushed; b and c were not.
	list.pushedCount = 1;
	list.pushedEnts[0] = a;
	const Vector ahead(1, 0, 0);
	const Vector forward(1, 0, 0);
	const Vector back(-1, 0, 0);

	struct Case
	{
		const char *what;
		std::vector<FakeContact> contacts;
		CBaseEntity *expected;
	};
	// A pushed entity is the answer only as long as nothing better turns up. An unpushed one ahead
	// replaces it even with force 1 against 50, but one behind doesn't. Among unpushed ones the
	// larger force wins, and an object without an entity is passed over whatever its force.
	const Case cases[] = {
		{"no contacts", {}, nullptr},
		{"only a pushed entity", {{pa, forward, 5.0f}}, a},
		{"a pushed entity, then one pressed ahead", {{pa, forward, 50.0f}, {pb, forward, 1.0f}}, b},
		{"a pushed entity, then one behind", {{pa, forward, 50.0f}, {pb, back, 1.0f}}, a},
		{"the harder of two unpushed", {{pb, forward, 2.0f}, {pc, forward, 3.0f}}, c},
		{"the first when the second presses less", {{pb, forward, 3.0f}, {pc, forward, 2.0f}}, b},
		{"no entity first", {{&loose, forward, 9.0f}, {pa, forward, 1.0f}}, a},
	};
	for (const Case &test : cases)
	{
		object->m_Contacts = test.contacts;
		EXPECT_EQ(FindPhysicsContactBlocker(object, &list, ahead), test.expected) << test.what;
	}
	// Each snapshot opened by the cases was closed again, including the one for the empty list.
	EXPECT_EQ(object->m_nOpenSnapshots, 0);
	// Without a physics object there are no contacts to look at, and the answer is null.
	EXPECT_EQ(FindPhysicsContactBlocker(nullptr, &list, ahead), nullptr);
}
