// The material-system stub scope: a frame with "mat_stub" draws its views
// through the stub and gets the real material system back, cleared, before
// its last step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/materialsystemstubscope.h"
#include "engine/imaterialsystemstub.h"
#include "fakeengineclient.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

// Has its effect when a scope is constructed, so a test sets it beforehand.
extern ConVar mat_stub;

namespace
{
// Records the calls the scope makes, in order.
class CRecordingMaterials : public IMaterialSystemStub
{
public:
	explicit CRecordingMaterials(std::vector<std::string> &calls, const char *name) : m_Calls(calls), m_Name(name) {}
	IMaterial *FindMaterial(const char *, const char *, bool, const char *) override { return nullptr; }
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	void SetInStubMode(bool stubbed) override { m_Calls.push_back(m_Name + (stubbed ? " stub on" : " stub off")); }
	void ClearBuffers(bool colour, bool depth, bool stencil) override
	{
		// The three digits are colour, depth and stencil, so "clear 110" means colour and depth
		// without stencil.
		m_Calls.push_back(m_Name + " clear " + std::to_string(colour) + std::to_string(depth) + std::to_string(stencil));
	}
	void SetRealMaterialSystem(IMaterialSystem *materials) override
	{
		// Notes just whether a system was given, not which one.
		m_Calls.push_back(m_Name + (materials ? " takes real" : " takes none"));
	}
	std::vector<std::string> &m_Calls;
	std::string m_Name;
};

class CDrawingEngine final : public IEngineClient
{
public:
	explicit CDrawingEngine(std::vector<std::string> &calls, IMaterialSystem *stub) : m_Calls(calls), m_pStub(stub) {}
	bool GetPlayerInfo(int, EnginePlayerInfo *) override { return false; }
	int Cmd_Argc() override { return 0; }
	const char *Cmd_Argv(int) override { return ""; }
	void ClientCmd(const char *) override {}
	void FireEvents() override {}
	void GetViewAngles(QAngle &) override {}
	void SetViewAngles(const QAngle &) override {}
	int GetLocalPlayer() override { return 0; }
	bool IsInGame() override { return false; }
	int GetTickCount() override { return 0; }
	void ServerCmd(const char *, bool) override {}
	void DrawThroughMaterialSystem(IMaterialSystem *materials) override
	{
		// A pointer other than the stub, null included, is logged as real.
		m_Calls.push_back(materials == m_pStub ? "engine draws through stub" : "engine draws through real");
	}
	std::vector<std::string> &m_Calls;
	IMaterialSystem *m_pStub;
};

class StubScopeTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedMaterials = g_pActiveMaterialSystem;
		m_pSavedStub = g_pMaterialStub;
		m_pSavedEngine = engine;
		g_pActiveMaterialSystem = &m_Real;
		g_pMaterialStub = &m_Stub;
		engine = &m_Engine;
	}
	void TearDown() override
	{
		// A test may end with the variable at 1, which would make later frames in the same run ask
		// for the stub as well.
		mat_stub.SetStringValue("0");
		g_pActiveMaterialSystem = m_pSavedMaterials;
		g_pMaterialStub = m_pSavedStub;
		engine = m_pSavedEngine;
	}
	// One list shared by both material systems and the engine, so the order of calls across the
	// three can be compared. It is declared first because the others bind a reference to it when
	// they are constructed.
	std::vector<std::string> m_Calls;
	CRecordingMaterials m_Real{m_Calls, "real"};
	CRecordingMaterials m_Stub{m_Calls, "stub"};
	CDrawingEngine m_Engine{m_Calls, &m_Stub};
	IMaterialSystem *m_pSavedMaterials = nullptr;
	IMaterialSystemStub *m_pSavedStub = nullptr;
	IEngineClient *m_pSavedEngine = nullptr;
};

TEST_F(StubScopeTest, WithoutMatStubAFrameChangesNothing)
{
	{
		// The inner block ends the scope before the list is checked, so calls from the destructor
		// would count too.
		CMaterialSystemStubScope scope;
		EXPECT_FALSE(scope.IsStubbing());
		EXPECT_EQ(g_pActiveMaterialSystem, &m_Real);
	}
	EXPECT_TRUE(m_Calls.empty());
	EXPECT_FALSE(IsMaterialSystemStubRequested());
}

TEST_F(StubScopeTest, AStubbedFrameSwapsInOrderAndRestoresOnceEvenIfTheSettingGoesOff)
{
	mat_stub.SetStringValue("1");
	{
		CMaterialSystemStubScope scope;
		EXPECT_EQ(g_pActiveMaterialSystem, &m_Stub);
		// The stub gets the real system first, then the real one enters stub mode, and the engine
		// is switched over last.
		EXPECT_EQ(m_Calls, (std::vector<std::string>{"stub takes real", "real stub on", "engine draws through stub"}));
		mat_stub.SetStringValue("0"); // does not prevent the restore
		// Emptied so that the next comparison holds the calls of End alone.
		m_Calls.clear();
		scope.End();
		EXPECT_EQ(g_pActiveMaterialSystem, &m_Real);
		// The real system leaves stub mode before the engine is handed back to it, and its colour
		// and depth are cleared last.
		EXPECT_EQ(m_Calls, (std::vector<std::string>{"real stub off", "engine draws through real", "real clear 110"}));
		m_Calls.clear();
	}
	EXPECT_TRUE(m_Calls.empty()) << "the destructor finds nothing left to restore";
}

TEST_F(StubScopeTest, WithoutAStubFromTheEngineTheRealSystemStays)
{
	mat_stub.SetStringValue("1");
	// The setting asks for a stub but there is none to use, so the scope must leave the active
	// system alone.
	g_pMaterialStub = nullptr;
	CMaterialSystemStubScope scope;
	EXPECT_FALSE(scope.IsStubbing());
	EXPECT_EQ(g_pActiveMaterialSystem, &m_Real);
	// Reports the setting, not the outcome: it stays true although IsStubbing is false.
	EXPECT_TRUE(IsMaterialSystemStubRequested());
	EXPECT_EQ(GetMaterialSystemStub(), nullptr);
}
} // namespace
