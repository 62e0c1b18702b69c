// C_BaseAnimating: the client's animated models. So far it holds the
// library-wide bone access rights: whether bones of normal entities and of
// view models may be set up in the current phase. The client's entry points
// set them per phase; single operations (entity release, sound placement)
// bracket themselves with a push and a pop.
#pragma once

#include "client/core/entity/baseentity.h"

class C_BaseAnimating : public C_BaseEntity
{
public:
	// Empties the saved rights and sets both flags.
	static void SetBoneAccessRights(bool allowNormal, bool allowViewModels);
	// Saves the current pair and sets the new one.
	static void PushBoneAccessRights(bool allowNormal, bool allowViewModels);
	// Restores the last saved pair; nothing when none is saved.
	static void PopBoneAccessRights();
	static bool IsBoneAccessAllowed(bool viewModel);
};
