// Connection of the library-wide engine system pointers.
#include "tier1/appsystems.h"

#include "engine/icolorcorrection.h"
#include "engine/icvar.h"
#include "engine/idatamodel.h"
#include "engine/idebugtextureinfo.h"
#include "engine/ielementframework.h"
#include "engine/ifilesystem.h"
#include "engine/iinputsystem.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/inetworksystem.h"

#include <type_traits>

// Holds the interface pointers that the library shares and fills them by asking factories for each
// one by version name. Each connect function builds a table with one slot per pointer and hands it
// to ConnectSlots, which tries the factories in turn. The alias pointers have no slot and are
// copied afterwards. Nothing here locks, so connecting and disconnecting must not overlap with use
// of the pointers on another thread.
ICvar *g_pCVar = nullptr;
ICvar *g_pCVarAlias = nullptr;
IDataModel *g_pDataModel = nullptr;
IElementFramework *g_pElementFramework = nullptr;

IFileSystem *g_pFullFileSystem = nullptr;
IMaterialSystem *g_pActiveMaterialSystem = nullptr;
IMaterialSystem *g_pMaterialSystemAlias = nullptr;
IInputSystem *g_pInputSystem = nullptr;
INetworkSystem *g_pNetworkSystem = nullptr;
IMaterialSystemHardwareConfig *g_pMaterialSystemHardwareConfig = nullptr;
IDebugTextureInfo *g_pDebugTextureInfo = nullptr;
IColorCorrectionSystem *g_pColorCorrection = nullptr;
IColorCorrectionSystem *g_pColorCorrectionAlias = nullptr;

namespace
{
// One library-wide pointer with the version name it is asked for by.
struct InterfaceSlot
{
	const char *name;
	// Functions stand in for the pointer's address because each global has its own type, yet one
	// table must hold them all.
	bool (*isConnected)();
	void (*store)(void *object);
};

template <auto &Pointer> bool IsConnected()
{
	return Pointer != nullptr;
}

template <auto &Pointer> void Store(void *object)
{
	// This cast from void * checks nothing: the factory must answer with the address of exactly
	// the type Pointer is declared with.
	Pointer = static_cast<std::remove_reference_t<decltype(Pointer)>>(object);
}

template <auto &Pointer> constexpr InterfaceSlot Slot(const char *name)
{
	return {name, &IsConnected<Pointer>, &Store<Pointer>};
}

void ConnectSlots(InterfaceFactory *factories, int factoryCount, const InterfaceSlot *slots, int slotCount)
{
	if (!factories)
		return;
	for (int f = 0; f < factoryCount; ++f)
	{
		InterfaceFactory factory = factories[f];
		if (!factory)
			continue;
		for (int i = 0; i < slotCount; ++i)
		{
			// The test runs anew for each factory, so the first non-null answer wins. With three
			// slots, if the first factory fills only slot 0, the second is asked for slots 1 and
			// 2.
			if (!slots[i].isConnected())
				slots[i].store(factory(slots[i].name, nullptr));
		}
	}
}
} // namespace

void ConnectCoreInterfaces(InterfaceFactory *factories, int factoryCount)
{
	const InterfaceSlot slots[] = {
		Slot<g_pCVar>(CVAR_INTERFACE_VERSION),
		Slot<g_pDataModel>(DATAMODEL_INTERFACE_VERSION),
		Slot<g_pElementFramework>(ELEMENT_FRAMEWORK_INTERFACE_VERSION),
	};
	ConnectSlots(factories, factoryCount, slots, ARRAYSIZE(slots));
	// Copied only after the slots are filled; earlier, the alias would miss a newly connected
	// interface.
	g_pCVarAlias = g_pCVar;
}

void ConnectEngineSystems(InterfaceFactory *factories, int factoryCount)
{
	const InterfaceSlot slots[] = {
		Slot<g_pFullFileSystem>(FILESYSTEM_INTERFACE_VERSION),
		Slot<g_pActiveMaterialSystem>(MATERIAL_SYSTEM_INTERFACE_VERSION),
		Slot<g_pInputSystem>(INPUT_SYSTEM_INTERFACE_VERSION),
		Slot<g_pNetworkSystem>(NETWORK_SYSTEM_INTERFACE_VERSION),
		Slot<g_pMaterialSystemHardwareConfig>(MATERIAL_SYSTEM_HARDWARE_CONFIG_INTERFACE_VERSION),
		Slot<g_pDebugTextureInfo>(DEBUG_TEXTURE_INFO_INTERFACE_VERSION),
		Slot<g_pColorCorrection>(COLOR_CORRECTION_INTERFACE_VERSION),
	};
	ConnectSlots(factories, factoryCount, slots, ARRAYSIZE(slots));
	g_pMaterialSystemAlias = g_pActiveMaterialSystem;
	g_pColorCorrectionAlias = g_pColorCorrection;
}

// Clearing also makes a later connect work, since ConnectSlots passes over pointers that are not
// null.
void DisconnectEngineSystems()
{
	g_pFullFileSystem = nullptr;
	g_pActiveMaterialSystem = nullptr;
	g_pMaterialSystemAlias = nullptr;
	g_pInputSystem = nullptr;
	g_pNetworkSystem = nullptr;
	g_pMaterialSystemHardwareConfig = nullptr;
	g_pDebugTextureInfo = nullptr;
	g_pColorCorrection = nullptr;
	g_pColorCorrectionAlias = nullptr;
}

void DisconnectCoreInterfaces()
{
	g_pCVar = nullptr;
	g_pCVarAlias = nullptr;
	g_pDataModel = nullptr;
	g_pElementFramework = nullptr;
}
