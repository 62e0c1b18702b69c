/*
 * Connecting asks a list of interface factories for each service by its version name and stores
 * the answers in file-level pointers, which plain accessors then hand to the panels. Disconnecting
 * sets those pointers back to null. Both steps advance one generation counter, so values saved
 * with an older number can be recognised as stale. Code that uses a service without a null check
 * relies on a successful connect having come first.
 */
#include "panels/controls.h"

#include <clocale>
#include <cstring>

#include "tier0/dbg.h"

namespace
{
// Static storage starts these at null, which is what the accessors return before a connect. They
// are borrowed: nothing here deletes a service.
vgui::IVGuiCore *s_pCore;
vgui::IPanelService *s_pPanelService;
vgui::ISurface *s_pSurface;
vgui::ISchemeManager *s_pSchemeManager;
vgui::ISystem *s_pSystem;
vgui::IInput *s_pInput;
vgui::ILocalize *s_pLocalize;
IFileSystem *s_pFileSystem;
char s_ModuleName[256];
// Goes up on each connect and each disconnect, even a connect that fails: connect, disconnect and
// connect again gives 1, 2, 3.
int s_Generation = 0;
} // namespace

int vgui::ControlsLibraryGeneration()
{
	return s_Generation;
}

// The first factory that knows the name wins, so the order of the array decides between two
// providers. A null array or a count of zero gives null.
void *vgui::FindServiceInFactories(const char *versionName, InterfaceFactory *factories, int factoryCount)
{
	if (!factories)
		return nullptr;
	for (int i = 0; i < factoryCount; ++i)
	{
		if (!factories[i])
			continue;
		if (void *service = factories[i](versionName, nullptr))
			return service;
	}
	return nullptr;
}

bool vgui::ConnectControlsLibrary(const char *moduleName, InterfaceFactory *factories, int factoryCount)
{
	if (MemOverrideLinked() != 1)
		Error("Must include memoverride in your project.");
	++s_Generation;

	const char *name = moduleName ? moduleName : "";
	// strncpy writes no terminator when the name fills the buffer, hence the next line: a name of
	// 300 characters keeps its first 255. For a shorter name it fills the rest with zeros, so
	// nothing of an earlier name remains.
	strncpy(s_ModuleName, name, sizeof(s_ModuleName));
	s_ModuleName[sizeof(s_ModuleName) - 1] = '\0';

	// The user's conventions for everything but numbers: number parsing and
	// printing keep the point as decimal separator.
	setlocale(LC_CTYPE, "");
	setlocale(LC_TIME, "");
	setlocale(LC_COLLATE, "");
	setlocale(LC_MONETARY, "");

	s_pCore = static_cast<IVGuiCore *>(FindServiceInFactories(VGUI_CORE_INTERFACE_VERSION, factories, factoryCount));
	s_pPanelService =
		static_cast<IPanelService *>(FindServiceInFactories(VGUI_PANEL_INTERFACE_VERSION, factories, factoryCount));
	s_pSurface = static_cast<ISurface *>(FindServiceInFactories(VGUI_SURFACE_INTERFACE_VERSION, factories, factoryCount));
	s_pSchemeManager =
		static_cast<ISchemeManager *>(FindServiceInFactories(VGUI_SCHEME_INTERFACE_VERSION, factories, factoryCount));
	s_pSystem = static_cast<ISystem *>(FindServiceInFactories(VGUI_SYSTEM_INTERFACE_VERSION, factories, factoryCount));
	s_pInput = static_cast<IInput *>(FindServiceInFactories(VGUI_INPUT_INTERFACE_VERSION, factories, factoryCount));
	s_pLocalize =
		static_cast<ILocalize *>(FindServiceInFactories(VGUI_LOCALIZE_INTERFACE_VERSION, factories, factoryCount));
	s_pFileSystem =
		static_cast<IFileSystem *>(FindServiceInFactories(FILESYSTEM_INTERFACE_VERSION, factories, factoryCount));

	// Services found before this return stay stored, so a false result does not mean that every
	// accessor gives null.
	if (!s_pCore)
		return false;
	// Runs before the other services are checked, so the core has been started even when the
	// result is false because, say, only the input service is absent.
	s_pCore->Start(factories, factoryCount);
	return s_pSchemeManager && s_pSurface && s_pSystem && s_pInput && s_pCore && s_pFileSystem && s_pLocalize &&
		   s_pPanelService;
}

void vgui::DisconnectControlsLibrary()
{
	// Makes generation numbers saved during the connection differ from the current one. The module
	// name is left as it was.
	++s_Generation;
	s_pCore = nullptr;
	s_pPanelService = nullptr;
	s_pSurface = nullptr;
	s_pSchemeManager = nullptr;
	s_pSystem = nullptr;
	s_pInput = nullptr;
	s_pLocalize = nullptr;
	s_pFileSystem = nullptr;
}

vgui::IVGuiCore *vgui::CoreService()
{
	return s_pCore;
}

vgui::IPanelService *vgui::PanelService()
{
	return s_pPanelService;
}

vgui::ISurface *vgui::SurfaceService()
{
	return s_pSurface;
}

vgui::ISchemeManager *vgui::SchemeService()
{
	return s_pSchemeManager;
}

vgui::ISystem *vgui::SystemService()
{
	return s_pSystem;
}

vgui::IInput *vgui::InputService()
{
	return s_pInput;
}

vgui::ILocalize *vgui::LocalizeService()
{
	return s_pLocalize;
}

IFileSystem *vgui::FileSystemService()
{
	return s_pFileSystem;
}

const char *vgui::ModuleNameBuffer()
{
	return s_ModuleName;
}
