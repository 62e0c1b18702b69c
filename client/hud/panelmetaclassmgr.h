// The panel meta-class manager: in-world panel types registered at load by
// name, and the screen definitions read from key-value files. It stands in
// for the in-world panel screens until they are built: it keeps the type
// names (lower-cased) and, per file, the names of the screens the file
// defines (the blocks inside its top block), and records each load in the
// call journal.
//
//   "VGUI_Screens"
//   {
//       "zyr_control_screen" { "type" "zyr_control_panel" }
//   }
//
// A missing file warns "Couldn't find metaclass definition file %s\n"; one
// that does not parse warns "Detected one or more errors parsing %s\n" and
// keeps the screens read before the error.
#pragma once

#include <string>
#include <vector>

class CPanelMetaClassMgrImp
{
public:
	// Forgets what an earlier load of the same path defined, then reads it.
	void LoadMetaClassFile(const char *path);
	void InstallPanelType(const char *name);
	bool HasPanelType(const char *name) const;
	// The screens a file defined (empty for a file not loaded).
	std::vector<std::string> ScreensOf(const char *path) const;

private:
	struct LoadedFile
	{
		std::string m_Path;
		std::vector<std::string> m_Screens;
	};
	std::vector<std::string> m_PanelTypes;
	std::vector<LoadedFile> m_Files;
};

CPanelMetaClassMgrImp *PanelMetaClassManagerInstance();

// Registers a panel type at load.
class CPanelTypeRegistration
{
public:
	explicit CPanelTypeRegistration(const char *name) { PanelMetaClassManagerInstance()->InstallPanelType(name); }
};
