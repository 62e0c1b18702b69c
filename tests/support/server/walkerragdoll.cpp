// The walker's ragdoll scene for tests and benchmarks.
#include "walkerragdoll.h"

#include "server/core/engineinterfaces.h"
#include "server/physics/physicshook.h"

// Game data points to a collision set's id. Only pairs sharing the same pointer, as the parts of
// one ragdoll do, are looked up in the set; other pairs collide, and so does a pair whose set is
// not found.
int CModelSetSolver::AllowCollision(IPhysicsObject *object0, IPhysicsObject *object1, void *gameData0,
	void *gameData1)
{
	if (!gameData0 || gameData0 != gameData1 || !g_pPhysicsEngine)
		return 1;
	IPhysicsCollisionSet *set = g_pPhysicsEngine->FindCollisionSet(*static_cast<unsigned int *>(gameData0));
	return !set || set->ShouldCollide(object0->GetGameIndex(), object1->GetGameIndex()) ? 1 : 0;
}

CWalkerRagdollScene::CWalkerRagdollScene(const char *modelPath)
	: m_pSavedModelInfo(modelinfo), m_pSavedCollision(g_pCollisionModels), m_pSavedPhysics(g_pPhysicsEngine)
{
	modelinfo = &m_Host.GetModelInfo();
	g_pCollisionModels = &m_Host.GetPhysicsCollision();
	g_pPhysicsEngine = &m_Physics;
	m_nModel = m_Host.GetEngineServer().PrecacheModel(modelPath, true);
	m_Walker.Attach(modelinfo->GetStudiomodel(modelinfo->GetModel(m_nModel)));
	m_nSetId = static_cast<unsigned int>(m_nModel);
	// Fills every slot first, so that those past the model's bones, or all of them when no model
	// loaded, still hold valid matrices.
	for (int i = 0; i < 32; ++i)
		SetIdentityMatrix3x4(m_Bones[i]);
	for (int i = 0; m_Walker.Header() && i < m_Walker.BoneCount() && i < 32; ++i)
	{
		// The stored matrix takes model space to bone space, so its inverse is the bone's rest
		// placement. Row 2, column 3 is its height.
		InvertRigidMatrix3x4(m_Walker.BoneAt(i)->m_PoseToBone, m_Bones[i]);
		m_Bones[i][2][3] += kHeight;
	}
}

// Ragdoll elements go before the environment that holds their objects. The environment is null if
// Build never got as far as creating one.
CWalkerRagdollScene::~CWalkerRagdollScene()
{
	DestroyRagdollElements(m_Ragdoll);
	if (m_pEnvironment)
		m_Physics.DestroyEnvironment(m_pEnvironment);
	m_Physics.DestroyAllCollisionSets();
	g_pPhysicsEngine = m_pSavedPhysics;
	g_pCollisionModels = m_pSavedCollision;
	modelinfo = m_pSavedModelInfo;
}

// Call it once per scene, since it creates a new environment. It is true only if the ragdoll has
// exactly the expected number of elements.
bool CWalkerRagdollScene::Build(int elements)
{
	if (!m_Walker.Header())
		return false;
	m_pEnvironment = static_cast<CPhysicsEnvironment *>(m_Physics.CreateEnvironment());
	m_pEnvironment->SetGravity(Vector(0.0f, 0.0f, -kGravity));
	m_pEnvironment->SetCollisionSolver(&m_Solver);
	PhysObjectParams params = {};
	params.mass = 1.0f;
	params.enableCollisions = true;
	m_pEnvironment->CreatePolyObjectStatic(&m_Floor, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
	RagdollParams ragdoll{};
	ragdoll.pGameData = &m_nSetId;
	ragdoll.pCollide = modelinfo->GetCollisionModelSet(m_nModel);
	ragdoll.pStudioHdr = &m_Walker;
	ragdoll.modelIndex = m_nModel;
	ragdoll.forceBoneIndex = -1;
	// Equal previous and current poses mean no bone movement over boneDt, so the ragdoll starts at
	// rest.
	ragdoll.pPrevBones = m_Bones;
	ragdoll.pCurrentBones = m_Bones;
	ragdoll.boneDt = 0.1f;
	if (!ragdoll.pCollide || !BuildRagdollFromModel(m_Ragdoll, ragdoll, m_pEnvironment))
		return false;
	ActivateRagdollElements(m_Ragdoll, ragdoll.pCollide, m_nModel, true);
	return m_Ragdoll.listCount == elements;
}

// Measures how far an element has drifted from the point where its parent holds it. With an
// unturned parent at height 50, an offset of 10 and the element at 58, the held point is 60 and
// the gap 2. An element without a parent or object gives 0.
float CWalkerRagdollScene::JointGap(int i) const
{
	const RagdollElement &element = m_Ragdoll.list[i];
	if (element.parentIndex < 0 || !element.pObject)
		return 0.0f;
	Vector origin, parentOrigin, held;
	QAngle angles, parentAngles;
	element.pObject->GetPosition(&origin, &angles);
	m_Ragdoll.list[element.parentIndex].pObject->GetPosition(&parentOrigin, &parentAngles);
	Matrix3x4 parent;
	AnglesToMatrix3x4(parentAngles, parent);
	VectorToMatrix3x4Column(parentOrigin, 3, parent);
	TransformPoint3x4(element.originParentSpace, parent, held);
	return (held - origin).Length();
}
