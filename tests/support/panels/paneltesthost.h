// PanelTestHost: a gtest fixture that connects the controls library to the
// host's real panel system (a fresh CHostVGui per test: virtual clock at
// 0 ms, a 640 x 480 screen, the surface's draw journal) and an in-memory
// file system. Panels made in a test hang under Root() (the client root,
// kind 2); the fixture deletes what is left there at tear-down.
//
//   class MyTest : public PanelTestHost {};
//   TEST_F(MyTest, X) { auto *p = new vgui::Panel(Root(), "p"); RunFrame(); EXPECT_EQ(Journal().size(), 2u); }
#pragma once

#include <gtest/gtest.h>

#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "tier1/keyvalues.h"

class PanelTestHost : public testing::Test
{
protected:
	void SetUp() override
	{
		s_pSystem = &m_System;
		s_pFileSystem = &m_FileSystem;
		InterfaceFactory factories[] = {&Factory};
		ASSERT_TRUE(vgui::ConnectControlsLibrary("CLIENT", factories, 1));
		// Pages and scheme files are read through the test's files.
		m_System.Services().SetFileSystem(&m_FileSystem);
		m_pRoot = new vgui::Panel(nullptr, "root");
		m_pRoot->AttachToParentHandle(m_System.GetRootPanel(2));
		m_pRoot->PlaceAndResize(0, 0, 640, 480);
	}

	void TearDown() override
	{
		// Everything the test left under the client root goes, then the
		// queue; the system frees the messages still pending.
		vgui::IPanelService *panels = vgui::PanelService();
		vgui::EnginePanel clientRoot = m_System.GetRootPanel(2);
		while (panels->GetChildCount(clientRoot) > 0)
			panels->DeletePanel(panels->GetChild(clientRoot, 0));
		// Popups without a parent (message boxes, the shared tooltip, the
		// drag helper) go too.
		for (bool found = true; found;)
		{
			found = false;
			for (vgui::EnginePanel popup : m_System.Popups())
			{
				if (panels->GetParent(popup) == 0 && m_System.ClientOf(popup))
				{
					panels->DeletePanel(popup);
					found = true;
					break;
				}
			}
		}
		m_System.RunDeletions();
		// The controls library forgets this test's system: later tests in the
		// program must not reach it.
		InterfaceFactory none[] = {&NoService};
		vgui::ConnectControlsLibrary("CLIENT", none, 1);
		s_pSystem = nullptr;
	}
	static void *NoService(const char *, int32 *) { return nullptr; }

	static void *Factory(const char *name, int32 *status)
	{
		if (name && strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0)
			return static_cast<IFileSystem *>(s_pFileSystem);
		return s_pSystem ? s_pSystem->FindInterface(name) : nullptr;
	}

	vgui::Panel *Root() { return m_pRoot; }
	CHostVGui &System() { return m_System; }
	void RunFrame() { m_System.RunFrame(); }
	void AdvanceMs(uint32 ms) { m_System.SetTimeMillis(m_System.GetTimeMillis() + ms); }
	const std::vector<CHostVGuiSurface::DrawRecord> &Journal() { return m_System.Surface().Journal(); }
	// Holds a key (or mouse button) down or lets it go, as the engine's input does.
	void SetKeyDown(vgui::KeyCode code, bool down) { m_System.Services().SetKeyDown(code, down); }
	void SetMouseDown(vgui::MouseCode code, bool down) { m_System.Services().SetMouseDown(code, down); }
	void SetCursor(int x, int y) { m_System.Services().SetCursorPos(x, y); }
	// Delivers a message at once, as the engine does with input.
	void Send(vgui::Panel *target, KeyValues *message)
	{
		target->DispatchMessage(message, 0);
		message->Destroy();
	}

	CHostVGui m_System;
	CMemoryFileSystem m_FileSystem;
	vgui::Panel *m_pRoot = nullptr;

	static inline CHostVGui *s_pSystem = nullptr;
	static inline CMemoryFileSystem *s_pFileSystem = nullptr;
};
