// CHudElement: the HUD side of every HUD element, paired with a panel class
// in one object (the element part first). It carries the element's name
// (its class name, "CHudGeiger"; the panel's name drops the "C" and keys
// its block in "scripts/HudLayout.res"), its hide bits and its active flag,
// and the hooks the HUD manager calls.
//
// HudElementRegistration: one static record per element class, kept in a
// list sorted by descending depth; a new record goes in front of records
// of equal depth, so elements of equal depth are created in the reverse
// order of their registration. The library's classes register in one fixed
// order (the table in hudelement.cpp), whatever order the linker runs the
// files' static initialisation in: each record waits until the list is
// first read, then all are linked in that order (classes the table does not
// name follow, in the order their records were made). Declare one with
//   DECLARE_HUDELEMENT(CHudGeiger);            // depth 50
//   DECLARE_HUDELEMENT_DEPTH(CHudGame, 62);
#pragma once

#include <cstddef>
#include <new>

#include "engine/igameevents.h"

// Every element is a game-event listener: it subscribes in InitElement, and
// its destruction ends every subscription it holds.
class CHudElement : public IGameEventListener2
{
public:
	// Elements live in the engine allocator's memory, zero-filled before the
	// constructor runs. The registrations' factories allocate with nothrow:
	// a failed allocation gives null, which the HUD skips.
	static void *operator new(size_t size);
	static void *operator new(size_t size, const std::nothrow_t &) noexcept;
	static void operator delete(void *memory) noexcept;
	static void operator delete(void *memory, const std::nothrow_t &) noexcept;

	explicit CHudElement(const char *elementName);
	~CHudElement() override;
	CHudElement(const CHudElement &) = delete;
	CHudElement &operator=(const CHudElement &) = delete;

	virtual const char *ElementClassName() { return "CHudElement"; }
	// A game event the element subscribed to; nothing here.
	void FireGameEvent(IGameEvent *event) override {}
	// Once, after every element exists.
	virtual void InitElement() {}
	virtual void InitForVideoMode() {}
	virtual void HandleLevelStart() {}
	virtual void HandleLevelEnd() {}
	virtual void ResetElement() {}
	// Once a frame while the element is to draw.
	virtual void ProcessInputHook() {}
	virtual const char *ElementName() { return m_pElementName; }
	// True unless the HUD's hide state hides this element's bits.
	virtual bool WantsToDraw();
	virtual bool IsActiveElement() { return m_bActive; }
	virtual void SetActiveElement(bool state) { m_bActive = state; }
	virtual void SetHideFlags(int bits) { m_iHiddenBits = bits; }

	int HideFlags() const { return m_iHiddenBits; }
	void SetRegistered(bool state) { m_bRegistered = state; }

private:
	bool m_bActive = false;
	int m_iHiddenBits = 0;
	// Stored, not copied: every element passes a literal.
	const char *m_pElementName;
	bool m_bRegistered = false;
};

class HudElementRegistration
{
public:
	typedef CHudElement *(*Factory)();
	HudElementRegistration(Factory factory, int depth, const char *className);
	HudElementRegistration(const HudElementRegistration &) = delete;
	HudElementRegistration &operator=(const HudElementRegistration &) = delete;

	static HudElementRegistration *Head();
	HudElementRegistration *Next() const { return m_pNext; }
	Factory FactoryOf() const { return m_pFactory; }
	int Depth() const { return m_Depth; }

	// Links a record into a list with the given head (the process list
	// uses its own; tests may build lists of their own).
	static void Insert(HudElementRegistration *&head, HudElementRegistration *record);
	// A record left out of every list (for tests that build their own).
	HudElementRegistration(Factory factory, int depth, bool unlinked);

private:
	static HudElementRegistration *&HeadRef();
	static HudElementRegistration *&PendingRef();

	HudElementRegistration *m_pNext = nullptr;
	Factory m_pFactory;
	int m_Depth;
	const char *m_pClassName = nullptr;
};

#define DECLARE_HUDELEMENT_DEPTH(className, depth)                                                                   \
	static CHudElement *Create_##className() { return new (std::nothrow) className(#className); }                      \
	static HudElementRegistration s_##className##Registration(&Create_##className, depth, #className)
#define DECLARE_HUDELEMENT(className) DECLARE_HUDELEMENT_DEPTH(className, 50)
