/*
 * Checks how the controls library binds its eight services from a list of factories, using fakes
 * that answer by name and note what they were asked. Each test points the two plain factory
 * functions at its own fake families, connects, and compares the service pointers with the
 * addresses of the fakes. The bound services are global state that outlives a test, so the fixture
 * disconnects after each one. Later tests cover a missing service, the stored module name and the
 * effect of the connect on number formatting.
 */
#include "panels/controls.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tier1/keyvalues.h"

namespace
{
// Two families of fake services: factory A answers every name with its own
// object (per name), factory B the same with other objects; a factory can
// leave one name out. The core records its start.
struct FakeCore final : vgui::IVGuiCore
{
	bool Start(InterfaceFactory *, int) override
	{
		++m_Starts;
		return true;
	}
	bool IsRunning() override { return m_Starts > 0; }
	vgui::EnginePanel AllocPanel() override { return 0; }
	void FreePanel(vgui::EnginePanel) override {}
	vgui::CorePanel CoreHandleOf(vgui::EnginePanel) override { return vgui::CORE_PANEL_NONE; }
	vgui::EnginePanel PanelOfCoreHandle(vgui::CorePanel) override { return 0; }
	void QueueForDeletion(vgui::EnginePanel) override {}
	void PostMessage(vgui::EnginePanel, KeyValues *, vgui::EnginePanel, float) override {}
	void DebugPrint(const char *, ...) override {}
	void AddTickSignal(vgui::EnginePanel, int) override {}
	void RunFrame() override {}
	void Shutdown() override {}
	vgui::InputContext CreateInputContext() override { return 0; }
	void DestroyInputContext(vgui::InputContext) override {}
	void AssociatePanelWithInputContext(vgui::InputContext, vgui::EnginePanel) override {}
	void ActivateInputContext(vgui::InputContext) override {}
	int m_Starts = 0;
};

// The order carries meaning twice: entry 0 is the core and entry i is answered with m_Others[i],
// and the whole array is also the lookup order that the first test expects.
const char *const kNames[] = {"VGUI_ivgui007", "VGUI_Panel009", "VGUI_Surface030", "VGUI_Scheme010", "VGUI_System010",
	"VGUI_Input005", "VGUI_Localize003", "VFileSystem017"};

struct FakeFamily
{
	FakeCore m_Core;
	// One byte per service, there to give each name an address of its own. No service object lies
	// behind them, so the tests compare these pointers and must not call through them.
	char m_Others[8] = {};
	const char *m_pOmit = nullptr;
	std::vector<std::string> m_Asked;

	void *Answer(const char *name)
	{
		// Noted before the omission check, so a name that is left out still counts as asked for.
		m_Asked.push_back(name);
		if (m_pOmit && strcmp(name, m_pOmit) == 0)
			return nullptr;
		// The cast comes before the conversion to void *, so that the address handed out is that
		// of the interface, which is what a receiver casts it back to.
		if (strcmp(name, kNames[0]) == 0)
			return static_cast<vgui::IVGuiCore *>(&m_Core);
		for (int i = 1; i < 8; ++i)
		{
			if (strcmp(name, kNames[i]) == 0)
				return &m_Others[i];
		}
		return nullptr;
	}
};

// A factory is a plain function pointer with no context argument, so these globals tell it which
// family to answer from. They point into the running fixture and are set anew by SetUp().
FakeFamily *s_pA;
FakeFamily *s_pB;
void *FactoryA(const char *name, int32 *)
{
	return s_pA->Answer(name);
}
void *FactoryB(const char *name, int32 *)
{
	return s_pB->Answer(name);
}

class ControlsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		s_pA = &m_A;
		s_pB = &m_B;
	}
	// The services the test connected are its fakes: later tests must not
	// reach them.
	void TearDown() override { vgui::DisconnectControlsLibrary(); }
	FakeFamily m_A, m_B;
};

TEST_F(ControlsTest, ANullFirstFactoryIsSkippedAndTheSecondBindsAllEight)
{
	InterfaceFactory factories[] = {nullptr, &FactoryA};
	ASSERT_TRUE(vgui::ConnectControlsLibrary("CLIENT", factories, 2));
	EXPECT_EQ(vgui::CoreService(), &m_A.m_Core);
	EXPECT_EQ(static_cast<void *>(vgui::PanelService()), &m_A.m_Others[1]);
	EXPECT_EQ(static_cast<void *>(vgui::SurfaceService()), &m_A.m_Others[2]);
	EXPECT_EQ(static_cast<void *>(vgui::SchemeService()), &m_A.m_Others[3]);
	EXPECT_EQ(static_cast<void *>(vgui::SystemService()), &m_A.m_Others[4]);
	EXPECT_EQ(static_cast<void *>(vgui::InputService()), &m_A.m_Others[5]);
	EXPECT_EQ(static_cast<void *>(vgui::LocalizeService()), &m_A.m_Others[6]);
	EXPECT_EQ(static_cast<void *>(vgui::FileSystemService()), &m_A.m_Others[7]);
	EXPECT_EQ(m_A.m_Core.m_Starts, 1);
	// Looked up in this order, the core first.
	EXPECT_EQ(m_A.m_Asked, std::vector<std::string>(std::begin(kNames), std::end(kNames)));
	EXPECT_STREQ(vgui::ModuleNameBuffer(), "CLIENT");
}

TEST_F(ControlsTest, WhenTwoFactoriesAnswerTheFirstOnesObjectIsKept)
{
	InterfaceFactory factories[] = {&FactoryA, &FactoryB};
	ASSERT_TRUE(vgui::ConnectControlsLibrary("CLIENT", factories, 2));
	EXPECT_EQ(vgui::CoreService(), &m_A.m_Core);
	EXPECT_EQ(static_cast<void *>(vgui::FileSystemService()), &m_A.m_Others[7]);
	// The first factory answered all eight names, so the second was not even asked.
	EXPECT_TRUE(m_B.m_Asked.empty());
	EXPECT_EQ(m_B.m_Core.m_Starts, 0);
}

TEST_F(ControlsTest, WithoutTheFileSystemItFailsYetKeepsTheOtherSevenAndStartsTheCore)
{
	m_A.m_pOmit = "VFileSystem017";
	InterfaceFactory factories[] = {&FactoryA};
	// A false result does not mean that nothing was bound: the services that were found stay
	// connected and the core has been started.
	EXPECT_FALSE(vgui::ConnectControlsLibrary("CLIENT", factories, 1));
	EXPECT_EQ(vgui::CoreService(), &m_A.m_Core);
	EXPECT_EQ(static_cast<void *>(vgui::LocalizeService()), &m_A.m_Others[6]);
	EXPECT_EQ(vgui::FileSystemService(), nullptr);
	EXPECT_EQ(m_A.m_Core.m_Starts, 1);
}

TEST_F(ControlsTest, WithoutTheCoreItFailsAndStartsNothing)
{
	m_A.m_pOmit = "VGUI_ivgui007";
	InterfaceFactory factories[] = {&FactoryA};
	EXPECT_FALSE(vgui::ConnectControlsLibrary("CLIENT", factories, 1));
	EXPECT_EQ(vgui::CoreService(), nullptr);
	EXPECT_EQ(m_A.m_Core.m_Starts, 0);
	// The others were looked up and stored all the same.
	EXPECT_EQ(static_cast<void *>(vgui::PanelService()), &m_A.m_Others[1]);
}

TEST_F(ControlsTest, AModuleNameOf300CharactersKeeps255)
{
	std::string name(300, 'm');
	// Index 254 is the 255th character, the last one kept. The marker there shows a cut that is
	// one too short or too long.
	name[254] = 'x';
	InterfaceFactory factories[] = {&FactoryA};
	vgui::ConnectControlsLibrary(name.c_str(), factories, 1);
	EXPECT_EQ(std::string(vgui::ModuleNameBuffer()), name.substr(0, 255));
	// A shorter name afterwards must replace the long one whole, with none of its characters left
	// behind.
	vgui::ConnectControlsLibrary("CLIENT", factories, 1);
	EXPECT_STREQ(vgui::ModuleNameBuffer(), "CLIENT");
}

// The connect switches the character, time, collation and monetary
// categories to the user's locale: numbers keep the point, and the
// foundation library's parsing and case folding stay ASCII.
TEST_F(ControlsTest, UnderACommaDecimalLocaleNumbersKeepThePoint)
{
	const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
	const char *found = nullptr;
	for (const char *candidate : candidates)
	{
		// setlocale() returns null for a locale that is not installed, so the first candidate that
		// can be set is taken.
		if (setlocale(LC_ALL, candidate))
		{
			found = candidate;
			break;
		}
	}
	// Back to "C" before connecting, so that any switch seen below is made by the connect itself
	// and not left over from the probe.
	setlocale(LC_ALL, "C");
	if (!found)
		GTEST_SKIP() << "no comma-decimal locale is installed";
	// The environment variable is how the connect learns the user's locale. It is removed right
	// after, so that later tests do not pick it up.
	setenv("LC_ALL", found, 1);
	InterfaceFactory factories[] = {&FactoryA};
	vgui::ConnectControlsLibrary("CLIENT", factories, 1);
	unsetenv("LC_ALL");

	char text[32];
	snprintf(text, sizeof(text), "%.2f", 1.5);
	// With the numeric category switched as well, this would read "1,50".
	EXPECT_STREQ(text, "1.50");
	KeyValues *kv = new KeyValues("x");
	ASSERT_TRUE(kv->LoadFromText("t", "\"x\" { \"f\" \"2.25\" \"Name\" \"v\" }"));
	EXPECT_FLOAT_EQ(kv->ReadFloat("f"), 2.25f);
	// Stored as "Name" and asked for as "NAME", so the lookup must fold ASCII case.
	EXPECT_STREQ(kv->ReadString("NAME"), "v");
	kv->Destroy();
	// The locale belongs to the whole process and would otherwise carry over into the next test.
	setlocale(LC_ALL, "C");
}
} // namespace
