/*
 * Gives HUD elements their memory, their clean-up and a creation order that does not depend on the
 * linker. Registration records collect on a pending list during static initialisation; the first
 * call of Head sorts them by the table and links them by depth into the list it returns. Records
 * made after that wait for the next call of Head.
 */
#include "client/hud/hudelement.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "client/hud/hud.h"

#include "client/core/engineinterfaces.h"
#include "game_shared/core/allocation.h"
#include "tier0/memalloc.h"

void *CHudElement::operator new(size_t size)
{
	return AllocZeroedOrError(size);
}

// A null result makes the new expression skip the constructor and yield null, which the factories
// pass on.
void *CHudElement::operator new(size_t size, const std::nothrow_t &) noexcept
{
	return AllocZeroed(size);
}

void CHudElement::operator delete(void *memory) noexcept
{
	g_pMemAlloc->Free(memory);
}

void CHudElement::operator delete(void *memory, const std::nothrow_t &) noexcept
{
	g_pMemAlloc->Free(memory);
}

CHudElement::CHudElement(const char *elementName) : m_pElementName(elementName)
{
}

CHudElement::~CHudElement()
{
	if (m_bRegistered)
		gHUD.DropElement(this);
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

bool CHudElement::WantsToDraw()
{
	return !gHUD.IsHudHidden(m_iHiddenBits);
}

HudElementRegistration *&HudElementRegistration::HeadRef()
{
	// A function-local static is ready whichever file's static initialisation asks for it first.
	static HudElementRegistration *s_pHead = nullptr;
	return s_pHead;
}

HudElementRegistration *&HudElementRegistration::PendingRef()
{
	static HudElementRegistration *s_pPending = nullptr;
	return s_pPending;
}

namespace
{
// The order the library's element classes register in.
const char *const kRegistrationOrder[] = {
	"CHudCommentary",
	"CHudGeiger",
	"CHudHistoryResource",
	"CHudAnimationInfo",
	"CHudCloseCaption",
	"CHudHintDisplay",
	"CPDumpPanel",
	"CHudVehicle",
	"CHudVoiceSelfStatus",
	"CHudVoiceStatus",
	"CHudMenu",
	"CHudMessage",
	"CHudTrain",
	"CHudDamageIndicator",
	"CHudGame",
	"CZHudHealthSection",
	"CZHudRoundTimer",
	"CHudScope",
	"CHudStarInfo",
	"CHudChat",
	"CHudCrosshair",
	"CHudDeathNotice",
	"CHudGameMessage",
	"CZHudRangeFinder",
	"CZyrHudTargetID",
	"CZHudWeapon",
	"CHudWeaponSelection",
};

size_t RegistrationRank(const char *className)
{
	const size_t count = sizeof(kRegistrationOrder) / sizeof(kRegistrationOrder[0]);
	for (size_t i = 0; className && i < count; ++i)
	{
		if (!strcmp(kRegistrationOrder[i], className))
			return i;
	}
	// Unknown and null names share the rank after the last entry.
	return count;
}
} // namespace

HudElementRegistration *HudElementRegistration::Head()
{
	if (HudElementRegistration *pending = PendingRef())
	{
		// The records were made in the linker's order, newest first.
		std::vector<HudElementRegistration *> records;
		// The records are gathered before any is linked, because Insert overwrites the m_pNext
		// that chains the pending list.
		for (; pending; pending = pending->m_pNext)
			records.push_back(pending);
		std::reverse(records.begin(), records.end());
		// The sort has to be stable: classes the table does not name compare equal and must keep
		// the order just restored.
		std::stable_sort(records.begin(), records.end(),
			[](const HudElementRegistration *a, const HudElementRegistration *b) {
				return RegistrationRank(a->m_pClassName) < RegistrationRank(b->m_pClassName);
			});
		PendingRef() = nullptr;
		for (HudElementRegistration *record : records)
		{
			record->m_pNext = nullptr;
			Insert(HeadRef(), record);
		}
	}
	return HeadRef();
}

HudElementRegistration::HudElementRegistration(Factory factory, int depth, const char *className)
	: m_pNext(PendingRef()), m_pFactory(factory), m_Depth(depth), m_pClassName(className)
{
	PendingRef() = this;
}

HudElementRegistration::HudElementRegistration(Factory factory, int depth, bool unlinked)
	: m_pFactory(factory), m_Depth(depth)
{
}

// Keeps the list in descending depth. Adding a record of depth 50 to 62, 50 stops at the first 50
// and gives 62, new 50, old 50.
void HudElementRegistration::Insert(HudElementRegistration *&head, HudElementRegistration *record)
{
	if (!head || record->m_Depth >= head->m_Depth)
	{
		record->m_pNext = head;
		head = record;
		return;
	}
	HudElementRegistration *walk = head;
	while (walk->m_pNext && record->m_Depth < walk->m_pNext->m_Depth)
		walk = walk->m_pNext;
	record->m_pNext = walk->m_pNext;
	walk->m_pNext = record;
}
