// The control factory registry: layout files name a control's class by text
// ("ControlName"), and each class that may appear there registers one
// record at load time with a function that makes a new, unparented
// control. Records are never removed; the list runs from the most recently
// registered record to the first. Names compare without regard to case; a
// second record of a name stops the process (only load-time code
// registers, so a duplicate is a build fault, not an input).
//
// Every record lives in one ordered table, panels/controlfactories.cpp.
#pragma once

#include "tier1/utlvector.h"

namespace vgui
{
class Panel;
}

class CBuildFactoryHelper
{
public:
	typedef vgui::Panel *(*CreateFunc)();

	CBuildFactoryHelper(const char *className, CreateFunc create);
	CBuildFactoryHelper(const CBuildFactoryHelper &) = delete;
	CBuildFactoryHelper &operator=(const CBuildFactoryHelper &) = delete;

	static bool Exists(const char *className);
	// A new control of the class; null for a name without a record.
	static vgui::Panel *CreateByName(const char *className);
	// Every registered name, most recently registered first.
	static void ListClassNames(CUtlVector<const char *> &names);

private:
	static CBuildFactoryHelper *&Head();
	static CBuildFactoryHelper *Find(const char *className);

	CBuildFactoryHelper *m_pNext;
	const char *m_pClassName;
	CreateFunc m_pCreate;
};
